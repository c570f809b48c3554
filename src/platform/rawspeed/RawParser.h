// RawParser: finds the decoder for a raw file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/rawspeed/CameraMetaData.h"
#include "platform/rawspeed/RawDecoder.h"

namespace rawspeed {

class RawParser {
 public:
  // The bytes must outlive the decoder and its image. The size is 64-bit so
  // that files of 4 GiB and more are not cut short.
  RawParser(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  // Throws IOException for input too short to be a raw file and
  // RawDecoderException for a format no decoder takes.
  std::unique_ptr<RawDecoder> getDecoder(const CameraMetaData *meta = nullptr);

 private:
  const uint8_t *data_;
  size_t size_;
};

}  // namespace rawspeed
