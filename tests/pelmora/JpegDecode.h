// Export tests' decoder: libjpeg-turbo as the reader of what an export wrote.
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <vector>

namespace pm_test {

// RGBX samples, rows top first; empty when the bytes are no JPEG libjpeg-turbo reads.
inline std::vector<uint8_t> decode_jpeg(const std::vector<uint8_t> &jpeg, int &width, int &height) {
  tjhandle tj = tjInitDecompress();
  int sub = 0, colorspace = 0;
  std::vector<uint8_t> rgbx;
  if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &width, &height, &sub, &colorspace) == 0) {
    rgbx.resize(size_t(width) * size_t(height) * 4);
    if (tjDecompress2(tj, jpeg.data(), jpeg.size(), rgbx.data(), width, 0, height, TJPF_RGBX, TJFLAG_ACCURATEDCT) != 0)
      rgbx.clear();
  }
  tjDestroy(tj);
  return rgbx;
}

}  // namespace pm_test
