// How each point list of the model becomes a curve: class, box, spacing and wrapping.
#pragma once

#include <memory>

#include <Eigen/Core>

#include "corvane/adjustments/AdjustmentsModelData.h"
#include "corvane/curves/Curve.h"

namespace corvane {

enum class PointList { SMART, HOMOMORPHIC, HUE_HUE, HUE_SAT, HUE_LUM };

struct PointListBox {
  curves::Point min;
  curves::Point max;
};

// The box that a list's points are read into and its curve is evaluated in.
PointListBox point_list_box(PointList list);
// A fresh curve configured for the list and loaded with its points.
std::unique_ptr<curves::Curve> make_point_list_curve(PointList list, const CurvePoints &points);

}  // namespace corvane
