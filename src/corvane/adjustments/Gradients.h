// Gradient masks (linear and elliptical) and the adjustments applied inside them.
#pragma once

#include <array>

#include <Eigen/Core>

namespace corvane {

struct GradientDelta {
  float exposure = 0.0f;
  float contrast = 0.0f;
  float contrast_locality = 0.0f;
  float contrast_turning_point = 0.0f;
  float temperature = 0.0f;
  float tint = 0.0f;
  float saturation = 0.0f;
  float texture_boost = 0.0f;
  float quick_denoise = 0.0f;
  float sharpening = 0.0f;
  float chroma_denoising = 0.0f;
};

struct LinearGradient {
  Eigen::Vector2f p0 = Eigen::Vector2f::Zero();
  Eigen::Vector2f p1 = Eigen::Vector2f::Zero();
  GradientDelta delta;
};

struct EllipticalGradient {
  Eigen::Vector2f center = Eigen::Vector2f::Zero();
  Eigen::Vector2f control_vec_0 = Eigen::Vector2f::Zero();
  Eigen::Vector2f control_vec_1 = Eigen::Vector2f::Zero();
  float feather = 0.0f;
  bool outside = false;  // the mask applies outside the ellipse
  GradientDelta delta;
};

// Inverse of C = u uᵀ + v vᵀ (u, v the control vectors), row by row: the
// shader's ellipse test. A new, zero-size or flat ellipse (singular C) gets a
// tiny regularised C instead, so the inverse stays finite and the mask covers
// next to nothing, as the shrinking ellipse would.
std::array<float, 4> elliptical_gradient_inverse_shape(const EllipticalGradient &gradient);

}  // namespace corvane
