// pelmora::Icon: the decoded application icon, RGBA8 pixels.
#pragma once

#include <cstdint>

namespace pelmora {

struct Icon {
  uint32_t width = 0;
  uint32_t height = 0;
  unsigned char *pixels = nullptr;  // width x height x RGBA8, rows without gaps; malloc'ed
};

}  // namespace pelmora
