// What one render spends on colour and curves: the camera matrix for a white
// (three temperature searches) and the five point-list tables plus contrast.
#include <vector>

#include <benchmark/benchmark.h>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "corvane/adjustments/ContrastBezier.h"
#include "corvane/adjustments/PointListCurves.h"
#include "corvane/color/ColorInfo.h"
#include "corvane/color/Temperature.h"

namespace {

// The xy point is computed once, before the loop, so the timing covers only the inverse search
// from that fixed point.
void BM_xyToCctTint(benchmark::State &state) {
  const Eigen::Vector2d xy = color::cctTintToXy(4300, 0.05);
  for (auto _ : state) benchmark::DoNotOptimize(color::xyToCctTint(xy));
}
BENCHMARK(BM_xyToCctTint);

// The colour info is filled in before the loop; an iteration pays only for deriving the matrix for
// one fixed white.
void BM_CameraToXyzMatrix(benchmark::State &state) {
  corvane::ds::ColorInfo info;
  info.color_matrix_1 = corvane::ColorMatrix::Identity(3, 3);
  info.color_matrix_2 = corvane::ColorMatrix::Identity(3, 3) * 1.1f;
  info.calibration_illuminant_1 = 17;
  info.calibration_illuminant_2 = 21;
  for (auto _ : state) benchmark::DoNotOptimize(info.camera_to_xyz_matrix({0.36, 0.36}));
}
BENCHMARK(BM_CameraToXyzMatrix);

// The default model's lists feed all five curves, and one 256-entry table is reused, so its
// allocation stays out of the timing.
void BM_RenderCurveTables(benchmark::State &state) {
  const corvane::AdjustmentsModel m;
  std::vector<float> table(256);
  for (auto _ : state) {
    // The element type is deduced from the first entry alone, so the other braces must convert to
    // that same pair type.
    for (auto [list, points] : {std::pair{corvane::PointList::SMART, &m.smart_curve},
                                {corvane::PointList::HOMOMORPHIC, &m.homomorphic_curve},
                                {corvane::PointList::HUE_HUE, &m.hsl_hh_curve},
                                {corvane::PointList::HUE_SAT, &m.hsl_hs_curve},
                                {corvane::PointList::HUE_LUM, &m.hsl_hl_curve}}) {
      // The curve is built anew on each pass, so construction counts as well as sampling.
      corvane::make_point_list_curve(list, *points)->sample(table.data(), table.size());
      // The next sample overwrites this table, so its address is handed out here to keep the
      // writes from being dropped.
      benchmark::DoNotOptimize(table.data());
    }
    corvane::curves::BezierCurve contrast;
    corvane::set_contrast_bezier(contrast, 0.7f);
    contrast.sample(table.data(), table.size());
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_RenderCurveTables);

}  // namespace
