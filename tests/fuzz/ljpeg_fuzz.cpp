// libFuzzer target: arbitrary bytes through the lossless JPEG decoder. What decodes must
// encode and decode again to the same samples. Any crash, hang or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ljpeg/lossless_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size copy, so that a read one byte past the end is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  const corvane::Result<ljpeg::FrameInfo> info = ljpeg::read_frame_info(bytes);
  if (!info) return 0;
  const ljpeg::FrameInfo &f = info.value();
  const size_t count = size_t(f.width) * size_t(f.height) * size_t(f.components);
  // Headers may promise 2^34 samples; a few million keep the target's memory small.
  if (count > (size_t(1) << 22)) return 0;
  std::vector<uint16_t> samples(count);
  if (!ljpeg::decode16(bytes, samples)) return 0;
  const corvane::Result<std::vector<uint8_t>> again = ljpeg::encode16(samples, f.width, f.height, f.components, f.predictor);
  if (!again) std::abort();
  std::vector<uint16_t> back(count);
  if (!ljpeg::decode16(again.value(), back) || back != samples) std::abort();
  return 0;
}
