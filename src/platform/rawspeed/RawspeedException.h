// The raw-decoding layer's exceptions: the only kinds it ever throws.
#pragma once

#include <stdexcept>
#include <string>

namespace rawspeed {

class RawspeedException : public std::runtime_error {
 public:
  explicit RawspeedException(const std::string &what) : std::runtime_error(what) {}
};

// The input cannot be read: too short, truncated, out of bounds.
class IOException : public RawspeedException {
 public:
  using RawspeedException::RawspeedException;
};

// The input was read but cannot be decoded, or the camera is not supported.
class RawDecoderException : public RawspeedException {
 public:
  using RawspeedException::RawspeedException;
};

// The camera database could not be read.
class CameraMetadataException : public RawspeedException {
 public:
  using RawspeedException::RawspeedException;
};

}  // namespace rawspeed
