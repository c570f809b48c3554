// RawDecoder: decodes one raw file into a RawImage and fills its camera data.
// The raw-decoding layer runs over LibRaw. What it does not support (each refused with a
// RawDecoderException, never decoded half-way):
// - Formats LibRaw cannot open, and files the input check refuses before LibRaw sees them.
// - Rotated sensor layouts, four-component full-colour raw data, samples that are not
//   16-bit integers (no floating-point raws: RawImageType::F32 is never produced).
// - Colour filter arrays other than 2 x 2 Bayer and 6 x 6 X-Trans: the CFA is left empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/rawspeed/CameraMetaData.h"
#include "platform/rawspeed/RawImage.h"

namespace rawspeed {

namespace detail {
class LibRawInstance;
}

class RawDecoder {
 public:
  // Made by RawParser over an opened file.
  explicit RawDecoder(std::unique_ptr<detail::LibRawInstance> processor);
  ~RawDecoder();
  RawDecoder(const RawDecoder &) = delete;
  RawDecoder &operator=(const RawDecoder &) = delete;

  // Throws RawDecoderException when the database marks the camera unsupported.
  void checkSupport(const CameraMetaData *meta);
  // Unpacks the samples; throws IOException or RawDecoderException.
  RawImage decodeRaw();
  // Crop, levels, white balance, colour matrix and names; call after decodeRaw.
  void decodeMetaData(const CameraMetaData *meta);

  RawImage mRaw;

 private:
  const Camera *find_camera(const CameraMetaData *meta) const;

  std::unique_ptr<detail::LibRawInstance> processor_;
  // The processor moves into the image's owner once unpacked.
  detail::LibRawInstance *view_ = nullptr;
};

}  // namespace rawspeed
