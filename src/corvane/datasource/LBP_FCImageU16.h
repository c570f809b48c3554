// LBP_FCImageU16: a planar 16-bit full-colour image handed on by a demosaic step.
#pragma once

#include "corvane/datasource/LoadingByProduct.h"
#include "corvane/image_processing/ImageBuffers.h"

namespace corvane::ds {

// Host and device bytes of an image buffer, as the resource accounting counts them.
inline void account(LoadingByProduct &lbp, const ImageU16 &image) {
  const MemoryUsage usage = memory_usage(image);
  lbp.host_bytes += usage.host_bytes;
  lbp.device_bytes += usage.device_bytes;
}

class LBP_FCImageU16 : public LoadingByProduct {
 public:
  explicit LBP_FCImageU16(ImageU16 image_) : image(std::move(image_)) { account(*this, image); }

  ImageU16 image;
};

}  // namespace corvane::ds
