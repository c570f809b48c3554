/*
 * Halves a square icon repeatedly inside one preallocated buffer, making each level from the one
 * written just before it. The builder relies on the size check of the level count, so a refused
 * size or null pixels give an empty vector.
 */
#include "pelmora/ui/components/IconMipChain.h"

#include <cstring>

namespace pelmora::ui::components {

uint8_t icon_mip_levels(uint32_t width, uint32_t height) {
  // A power of two has a single bit set, so 8 & 7 is 0 and passes, while 12 & 11 is 8 and is
  // refused.
  if (width != height || width == 0 || (width & (width - 1)) != 0) return 0;
  uint8_t levels = 1;
  for (uint32_t s = width; s > 1; s >>= 1) ++levels;
  return levels;
}

std::vector<uint8_t> build_icon_mip_chain(const uint8_t *rgba, uint32_t width, uint32_t height) {
  if (rgba == nullptr || icon_mip_levels(width, height) == 0) return {};
  size_t total = 0;
  for (uint32_t s = width; s >= 1; s >>= 1) total += size_t(s) * s * 4;
  std::vector<uint8_t> out(total);
  std::memcpy(out.data(), rgba, size_t(width) * width * 4);
  // Both pointers walk through `out`, which must not grow from here on.
  const uint8_t *src = out.data();
  uint8_t *dst = out.data() + size_t(width) * width * 4;
  for (uint32_t s = width / 2; s >= 1; s >>= 1) {
    const uint32_t parent = s * 2;
    for (uint32_t y = 0; y < s; ++y)
      for (uint32_t x = 0; x < s; ++x)
        for (uint32_t c = 0; c < 4; ++c) {
          const uint8_t *p = src + (size_t(2 * y) * parent + 2 * x) * 4 + c;
          const uint32_t sum = uint32_t(p[0]) + p[4] + p[parent * 4] + p[parent * 4 + 4];
          dst[(size_t(y) * s + x) * 4 + c] = uint8_t(sum >> 2);
        }
    src = dst;
    dst += size_t(s) * s * 4;
  }
  return out;
}

}  // namespace pelmora::ui::components
