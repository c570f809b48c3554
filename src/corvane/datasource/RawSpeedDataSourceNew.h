// The RawSpeed back-end: decode and demosaic steps over the raw-decoding layer.
#pragma once

#include <memory>

#include "base/result.h"
#include "corvane/datasource/LoadingByProduct.h"
#include "corvane/image_processing/CfaLayout.h"
#include "platform/rawspeed/ColorFilterArray.h"
#include "platform/rawspeed/RawImage.h"

namespace corvane::ds {

class DataSource;

// The decoded image, kept alive until the demosaic step is done with it.
class RawSpeedLBP_RawImage : public LoadingByProduct {
 public:
  explicit RawSpeedLBP_RawImage(rawspeed::RawImage raw_);

  rawspeed::RawImage raw;
};

Result<std::unique_ptr<LoadingByProduct>> step_rawspeed_decode(DataSource *ds, LoadingByProduct *mapped);
Result<std::unique_ptr<LoadingByProduct>> step_rawspeed_demosaic(DataSource *ds, LoadingByProduct *raw);

// Bayer patterns are read at (0, 0)..(2, 2) as given (they are relative to the
// crop); 6x6 patterns at the crop position (x0, y0).
CfaLayout find_cfa_layout(const rawspeed::ColorFilterArray &cfa, int x0, int y0);

}  // namespace corvane::ds
