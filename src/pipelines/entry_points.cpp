/*
 * Defines entry points for the resizers, rotations, layout copies, colour conversions and the
 * bilinear Bayer and X-Trans demosaics, each forwarding to the variant its slot yields. The slots
 * are constant-initialised and so are ready before any dynamic initialiser runs. The error handler
 * is installed by such an initialiser, so a pipeline called earlier during start-up may run
 * without it.
 */
#include "pipelines/entry_points.h"

#include "pipelines/generated_variants.h"
#include "pipelines/runtime_error.h"
#include "pipelines/entry_point_macros.h"

// Halving a side puts each output pixel midway between two samples, with weights 0.5 and 0.5, so
// the samples 1, 1, 2, 2 average to 1.5 and round up to 2. At equal size the weights are 1 and 0
// and the image is copied.
PM_SLOT(corvane_bilinear_resizer_u16, All, PM_ALL);
// Same interpolation, but 65535 maps to about 1.0 and nothing is rounded.
PM_SLOT(corvane_bilinear_resizer_u16_to_f32, All, PM_ALL);
PM_SLOT(corvane_rotate_cw, All, PM_ALL);
PM_SLOT(corvane_rotate_ccw, All, PM_ALL);
PM_SLOT(corvane_rotate_ud, All, PM_ALL);
// PM_CPU_SLOT takes the function type from the baseline variant, because PM_SLOT would name an
// OpenCL symbol even for a processor-only pipeline.
PM_CPU_SLOT(corvane_copy_u16_3d_from_interleaved_cpu);
// The three processor places stay null so that OpenCL and CUDA keep their positions in the table.
PM_SLOT(corvane_copy_u16_3d_from_interleaved_gpu, GpuOnly, PM_GPU);
PM_CPU_SLOT(corvane_copy_u16_3d_to_interleaved_cpu);
PM_SLOT(corvane_convert_RGB16_to_Y16CoCg8, All, PM_ALL);
PM_SLOT(corvane_convert_RGB16_to_Y12CoCg10, All, PM_ALL);
PM_SLOT(corvane_interleave_rgb16_insert_alpha, All, PM_ALL);
// This pipeline also takes scalars, so its entry point is written out below instead of using
// PM_BUFFER_PAIR.
PM_SLOT(corvane_demosaic_xtrans_naive_uint16, All, PM_ALL);

// Each line expands to a whole function and takes no semicolon. It finds its slot by name, so a
// new pipeline needs a line in both lists.
PM_BUFFER_PAIR(corvane_bilinear_resizer_u16)
PM_BUFFER_PAIR(corvane_bilinear_resizer_u16_to_f32)
PM_BUFFER_PAIR(corvane_rotate_cw)
PM_BUFFER_PAIR(corvane_rotate_ccw)
PM_BUFFER_PAIR(corvane_rotate_ud)
PM_BUFFER_PAIR(corvane_copy_u16_3d_from_interleaved_cpu)
PM_BUFFER_PAIR(corvane_copy_u16_3d_from_interleaved_gpu)
PM_BUFFER_PAIR(corvane_copy_u16_3d_to_interleaved_cpu)
PM_BUFFER_PAIR(corvane_convert_RGB16_to_Y16CoCg8)
PM_BUFFER_PAIR(corvane_convert_RGB16_to_Y12CoCg10)
PM_BUFFER_PAIR(corvane_interleave_rgb16_insert_alpha)

#define PM_BAYER(phase, k)                                                                             \
  PM_SLOT(corvane_demosaic_bilinear_##phase##_uint16_##k##_bit_extra, All, PM_ALL);                    \
  extern "C" int corvane_demosaic_bilinear_##phase##_uint16_##k##_bit_extra(                           \
      uint16_t bit_shift, uint16_t black_levels_0, uint16_t black_levels_1, uint16_t black_levels_2,   \
      uint16_t black_levels_3, halide_buffer_t *raw_buffer, halide_buffer_t *output) {                 \
    return corvane_demosaic_bilinear_##phase##_uint16_##k##_bit_extra_slot.get()(                      \
        bit_shift, black_levels_0, black_levels_1, black_levels_2, black_levels_3, raw_buffer, output); \
  }
#define PM_BAYER_PHASES(k) PM_BAYER(RGGB, k) PM_BAYER(GRBG, k) PM_BAYER(GBRG, k) PM_BAYER(BGGR, k)
PM_BAYER_PHASES(2)
PM_BAYER_PHASES(1)
PM_BAYER_PHASES(0)

extern "C" int corvane_demosaic_xtrans_naive_uint16(halide_buffer_t *cfa_image, float normalize,
                                                    uint16_t black_levels_0, uint16_t black_levels_1,
                                                    uint16_t black_levels_2, uint16_t black_levels_3,
                                                    int32_t offset_x, int32_t offset_y, halide_buffer_t *rgb) {
  return corvane_demosaic_xtrans_naive_uint16_slot.get()(cfa_image, normalize, black_levels_0, black_levels_1,
                                                         black_levels_2, black_levels_3, offset_x, offset_y, rgb);
}

namespace {
// The runtime's own handler ends the process; until the engine installs its
// hook, a failing call logs and returns its code.
[[maybe_unused]] const bool error_handler_installed =
    (corvane::pipelines::install_runtime_error_handler(), true);
}  // namespace
