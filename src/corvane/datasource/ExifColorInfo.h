// The colour part of a ColorInfo from a file's EXIF (DNG colour tags).
#pragma once

#include "corvane/color/ColorInfo.h"
#include "base/result.h"
#include "taglore/ExifData.h"

namespace corvane::ds {

// Leaves width, height, expansion_factor and reserved alone. Fails without
// touching `info` when there is no usable first matrix.
Result<void> decode_exif_color_info(const taglore::ExifData &exif, ColorInfo &info);

}  // namespace corvane::ds
