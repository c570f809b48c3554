// LBP_NikonNEF: the mosaic the own NEF decoder hands to its demosaic step.
#pragma once

#include <cstdint>

#include "corvane/datasource/LoadingByProduct.h"
#include "corvane/image_processing/ImageBuffers.h"

namespace corvane::ds {

class LBP_NikonNEF : public LoadingByProduct {
 public:
  LBP_NikonNEF(int32_t width_, int32_t height_, MosaicU16 mosaic_)
      : width(width_), height(height_), mosaic(std::move(mosaic_)) {
    host_bytes = mosaic.host_bytes();
  }

  int32_t width;
  int32_t height;
  // width x height samples, rows `width` apart, in host memory.
  MosaicU16 mosaic;
};

}  // namespace corvane::ds
