// The crop and geometry record an edit's settings give the renderer.
#pragma once

#include <cmath>

#include <Eigen/Core>

namespace corvane {

struct CropGeometry {
  Eigen::Vector2d translate = Eigen::Vector2d::Zero();
  double rotation = 0.0;
  Eigen::Vector2d skew = Eigen::Vector2d::Zero();
  Eigen::Vector2d perspective = Eigen::Vector2d::Zero();
  // Width / height when positive; -1 the image's own aspect, -2 that aspect turned.
  double aspect_ratio = -1.0;
  double scale = 1.0;

  CropGeometry() = default;
  CropGeometry(const Eigen::Vector2d &translate_, double rotation_, const Eigen::Vector2d &skew_,
               const Eigen::Vector2d &perspective_, double aspect_ratio_, double scale_)
      : translate(translate_), rotation(rotation_), skew(skew_), perspective(perspective_),
        aspect_ratio(aspect_ratio_ > 0.0 || std::isnan(aspect_ratio_) || aspect_ratio_ == -2.0
                         ? aspect_ratio_
                         : -1.0),
        scale(scale_) {}
};

}  // namespace corvane
