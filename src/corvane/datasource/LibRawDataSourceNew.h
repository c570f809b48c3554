// The LibRaw back-end: decode and demosaic steps and the image taker over LibRaw.
#pragma once

#include <memory>

#include "base/result.h"
#include "corvane/datasource/LibRawProcessor.h"
#include "corvane/datasource/LoadingByProduct.h"
#include "corvane/image_processing/CfaLayout.h"
#include "corvane/image_processing/ImageBuffers.h"

namespace corvane::ds {

class DataSource;

class LibRaw_LBP : public LoadingByProduct {
 public:
  std::unique_ptr<LibRawProcessor> processor;
  ImageU16 image;  // empty after decoding, the planar result after demosaicing
};

Result<std::unique_ptr<LoadingByProduct>> step_libraw_decode(DataSource *ds, LoadingByProduct *mapped);
Result<std::unique_ptr<LoadingByProduct>> step_libraw_demosaic(DataSource *ds, LoadingByProduct *decoded);
Result<ImageU16> take_libraw_image(DataSource *ds, LoadingByProduct *last);

CfaLayout libraw_cfa_layout(LibRaw &processor);

}  // namespace corvane::ds
