/*
 * Gives each layout pipeline a slot line and a buffer-pair line under the same name; the pair
 * covers functions taking just an input and an output buffer. The second macro argument and the
 * PM_ALL or PM_GPU list state which variants exist, and they have to agree, since a variant the
 * slot chooses but lacks would be null.
 */
#include "pipelines/layout_entry_points.h"

#include "pipelines/generated_variants.h"
#include "pipelines/entry_point_macros.h"

PM_SLOT(corvane_bilinear_resizer_u16, All, PM_ALL);
PM_SLOT(corvane_bilinear_resizer_u16_to_f32, All, PM_ALL);
PM_SLOT(corvane_rotate_cw, All, PM_ALL);
PM_SLOT(corvane_rotate_ccw, All, PM_ALL);
PM_SLOT(corvane_rotate_ud, All, PM_ALL);
PM_CPU_SLOT(corvane_copy_u16_3d_from_interleaved_cpu);
PM_SLOT(corvane_copy_u16_3d_from_interleaved_gpu, GpuOnly, PM_GPU);
PM_CPU_SLOT(corvane_copy_u16_3d_to_interleaved_cpu);
PM_SLOT(corvane_convert_RGB16_to_Y16CoCg8, All, PM_ALL);
PM_SLOT(corvane_convert_RGB16_to_Y12CoCg10, All, PM_ALL);
PM_SLOT(corvane_interleave_rgb16_insert_alpha, All, PM_ALL);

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
