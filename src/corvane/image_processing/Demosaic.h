// The demosaic driver: picks the demosaic pipeline and its scalars for a mosaic.
#pragma once

#include <string>

#include "base/result.h"
#include "corvane/image_processing/DemosaicTask.h"

namespace corvane::image_processing {

// `name` prefixes every message (normally the photo's path).
Result<void> demosaic_uint16(ds::DemosaicTask &task, const std::string &name);
Result<void> demosaic_bayer_bilinear_uint16(ds::DemosaicTask &task, const std::string &name);
Result<void> demosaic_xtrans_naive_uint16(ds::DemosaicTask &task, const std::string &name);
// Edge-adaptive Bayer demosaic; the default routing does not pick it.
Result<void> demosaic_bayer_nazari_uint16(ds::DemosaicTask &task, const std::string &name);

// 16 - ceil(log2(range)): the left shift that spreads a range of sensor
// values over 16 bits.
int bit_shift_for_range(int range);

}  // namespace corvane::image_processing
