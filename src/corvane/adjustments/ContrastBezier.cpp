/*
 * Turns one contrast number into two control points of a Bezier curve; zero gives (0, 0) and (1,
 * 1).
 */
#include "corvane/adjustments/ContrastBezier.h"

#include <cmath>

namespace corvane {

void set_contrast_bezier(curves::BezierCurve &curve, float c) {
  if (c >= 0.0f)
    curve.m_points = {{0.4f * c, 0.05f * std::sqrt(c)}, {1.0f - 0.9f * c, 1.0f - 0.3f * c}};
  else
    curve.m_points = {{-0.3f * c, -0.5f * c}, {1.0f + 0.4f * c, 1.0f + 0.6f * c}};
  curve.m_dirty = true;
}

}  // namespace corvane
