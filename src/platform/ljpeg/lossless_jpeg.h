// Lossless JPEG (ITU-T T.81 process 14, SOF3) of 16-bit images with interleaved components.
//
// The encoder writes 16-bit precision, 1 to 4 components in one interleaved scan, a chosen
// predictor (1 to 7, point transform 0) and a Huffman table per component optimised for the
// image. The decoder reads any such stream of precision 2 to 16 with predictors 1 to 7 and
// any point transform, checking every length, count, code and sample against the data.
//
// Not supported (refused with an Error): the DCT processes, hierarchical and arithmetic
// coding, subsampled components (sampling factors other than 1x1), more than one scan or a
// scan of fewer components than the frame, restart intervals, a height given by DNL.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace ljpeg {

inline constexpr int32_t k_max_components = 4;

struct FrameInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  int32_t precision = 0;        // bits per sample, 2 to 16
  int32_t predictor = 0;        // selection value of the scan, 1 to 7
  int32_t point_transform = 0;  // samples are shifted left by this on output
};

// `samples`: width x height pixels of `components` interleaved 16-bit values, row-major.
corvane::Result<std::vector<uint8_t>> encode16(std::span<const uint16_t> samples, int32_t width, int32_t height,
                                               int32_t components, int32_t predictor = 1);

// The frame and scan headers, without decoding the samples.
corvane::Result<FrameInfo> read_frame_info(std::span<const uint8_t> jpeg);

// Decodes into `out`, which must hold exactly width x height x components values.
corvane::Result<void> decode16(std::span<const uint8_t> jpeg, std::span<uint16_t> out);

}  // namespace ljpeg
