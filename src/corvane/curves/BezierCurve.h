// A cubic Bezier from (0, 0) to (1, 1) whose two inner control points are the curve's points.
#pragma once

#include "corvane/curves/Curve.h"

namespace corvane::curves {

class BezierCurve : public Curve {
 public:
  BezierCurve();

  std::function<float(float)> create_default_function() const override;
  std::function<float(float)> create_function() const override;
  void reset(bool to_neutral) override;

  float evaluate(float x) const;
  // The Bezier parameter in [0, 1] whose x equals the given x.
  static double solve_parameter(double x1, double x2, double x);
};

}  // namespace corvane::curves
