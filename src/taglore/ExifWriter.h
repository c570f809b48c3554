// taglore::write_exif_app1: the EXIF segment of an exported JPEG, from a record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "taglore/ExifData.h"

namespace taglore {

struct App1Options {
  std::string_view software;                  // IFD0 Software, when not empty
  uint32_t pixel_width = 0, pixel_height = 0;  // PixelX/YDimension, when not 0
  bool rgb_components = false;                // the JPEG holds R, G, B rather than Y, Cb, Cr
};

// The payload of a JPEG APP1 segment: "Exif\0\0" and a little-endian TIFF with
// IFD0 (Make, Model, Orientation, Software, DateTime, Artist) and the EXIF IFD
// (ExposureTime, FNumber, ISO, the two capture dates, FocalLength, the pixel
// size, LensMake, LensModel), each only when known, and the tags every baseline
// EXIF has (X/YResolution 72 dpi with their unit, YCbCrPositioning centred,
// ExifVersion 2.32, ComponentsConfiguration, FlashpixVersion 1.0, ColorSpace
// sRGB). Orientation is always 1: the exported pixels are already upright.
// LensModel is the record's, else the one name its maker note resolves to. No
// maker note: its offsets point into the original file. At most 65533 bytes,
// what one segment can hold.
std::vector<uint8_t> write_exif_app1(const ExifData &exif, const App1Options &options = {});

// The JPEG with an APP1 segment of `payload` after its start marker and any
// APP0 (JFIF) segment; the JPEG unchanged when it does not start with one or
// the payload is larger than a segment holds.
std::vector<uint8_t> insert_app1(std::span<const uint8_t> jpeg, std::span<const uint8_t> payload);

}  // namespace taglore
