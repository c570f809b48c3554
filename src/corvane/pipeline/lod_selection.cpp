#include "corvane/pipeline/lod_selection.h"

#include <algorithm>
#include <cmath>

namespace corvane::pipeline {

LodSelection select_lods(double zoom, int32_t data_frame_lod_level) {
  LodSelection s;
  const float wanted = -float(std::log2(zoom));
  s.lod_float = std::isnan(wanted) ? float(data_frame_lod_level) : std::max(wanted, float(data_frame_lod_level));
  // Decided before the conversion to an integer: a zoom of 0 gives an infinite level.
  if (!(s.lod_float < float(k_coarsest_render_lod))) {
    s.lods = {k_coarsest_render_lod, k_coarsest_render_lod, k_coarsest_render_lod};
    s.lod_fraction = 0.0f;
    return s;
  }
  const int32_t l0 = int32_t(s.lod_float);
  s.lods = {l0, l0 + 1, l0 + 2};
  s.lod_fraction = s.lod_float - float(l0);
  if (l0 == k_coarsest_render_lod - 1) s.lods[2] = k_coarsest_render_lod;
  return s;
}

}  // namespace corvane::pipeline
