// A natural cubic spline through its control points, on the unit square by default.
#pragma once

#include "corvane/curves/Curve.h"

namespace corvane::curves {

class UnitCurve : public Curve {
 public:
  UnitCurve();

  std::function<float(float)> create_default_function() const override;
  std::function<float(float)> create_function() const override;
  void reset(bool to_neutral) override;
  void sample(float *values, size_t count) override;

  // Recomputes the second derivatives when the points changed.
  void update();
  float evaluate(float x);

  std::vector<float> m_second_derivatives;
  std::vector<Point> m_default_points;

 private:
  float segment_value(size_t i, float x) const;
};

}  // namespace corvane::curves
