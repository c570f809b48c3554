// The "JPEG Compress / EXIF" step of an export: an image read back from the GPU as a JPEG file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "pelmora/photo/Image.h"

namespace pelmora {

// Baseline JPEG of an 8-bit RGBA image (alpha dropped), 4:4:4, accurate DCT; `quality` is
// clamped to 1..100. Errors (category "export") for an empty, 16-bit or oversized image.
corvane::Result<std::vector<uint8_t>> encode_jpeg_8bit(const Image &image, int quality);

// Lossless JPEG (SOF3, 16-bit, three components) of a 16-bit RGBA image, alpha dropped: the
// distribution's TurboJPEG has no 16-bit or lossless calls.
corvane::Result<std::vector<uint8_t>> encode_lossless_16bit(const Image &image);

// The image's JPEG: 8 bits through TurboJPEG, 16 bits lossless (quality does not apply); with an APP1 segment of
// `app1_payload` ("Exif\0\0" and the TIFF) right after the start marker and any JFIF
// segment when it is not empty.
corvane::Result<std::vector<uint8_t>> encode_export(const Image &image, int quality,
                                                    std::span<const uint8_t> app1_payload);

}  // namespace pelmora
