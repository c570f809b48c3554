// DemosaicTask: what a back-end hands to the demosaic driver.
#pragma once

#include <cstdint>

#include "corvane/image_processing/CfaLayout.h"
#include "corvane/image_processing/ImageBuffers.h"

namespace corvane::ds {

struct DemosaicTask {
  // (0, 0) is the first pixel to produce; the buffer may reach beyond (negative x minimum).
  MosaicU16 cfa_image;
  CfaLayout cfa;
  // Red, green (of the rows with red), blue, second green (of the rows with
  // blue); each site has its own level subtracted.
  uint16_t black_levels[4] = {0, 0, 0, 0};
  uint16_t white_point = 0;
  // Planar width x height x 3, allocated by the caller.
  ImageU16 output;
};

}  // namespace corvane::ds
