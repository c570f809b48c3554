// corvane::RenderGeometry: how an edit's crop settings and the photo's orientation map the
// stored image onto a render, with the sizes, culling and block regions derived from it.
#pragma once

#include <cstdint>
#include <utility>

#include <Eigen/Core>

#include "corvane/adjustments/CropGeometry.h"

namespace corvane {

// Column by column; a point (x, y) is multiplied as (x, y, 0, 1) and divided by w.
using Matrix4d = Eigen::Matrix4d;

// View space from crop space: scaled by zoom, shifted by -pan.
struct ViewTransform {
  Matrix4d matrix = Matrix4d::Zero();

  ViewTransform() = default;
  ViewTransform(double zoom, double pan_x, double pan_y);
};

struct RenderGeometry {
  int32_t width = 0;  // stored image at full resolution
  int32_t height = 0;
  double zoom = 0.0;  // view pixels per crop-space pixel; 0: not set
  Eigen::Vector2d pan = Eigen::Vector2d::Zero();
  CropGeometry crop;
  uint8_t crop_flag = 1;     // carried for the renderer
  float crop_value = 0.5f;   // the crop value the shaders get
  int32_t oriented_width = 0;
  int32_t oriented_height = 0;
  ViewTransform view;
  Matrix4d crop_transform = Matrix4d::Zero();
  Matrix4d orient = Matrix4d::Zero();
  Eigen::Vector2d crop_min = Eigen::Vector2d::Zero();  // crop rectangle in crop space
  Eigen::Vector2d crop_max = Eigen::Vector2d::Zero();
  Eigen::Vector2d source_min = Eigen::Vector2d::Zero();  // what the render block reads, in [-1, 1]
  Eigen::Vector2d source_max = Eigen::Vector2d::Zero();
};

struct OutputSizeRequest {
  const RenderGeometry *geometry = nullptr;
  int32_t width = 0;  // full-resolution image
  int32_t height = 0;
  uint8_t level = 0;  // each level halves the size
  int32_t orientation = 1;
  int32_t max_width = 0;  // 0: no limit
  int32_t max_height = 0;
};

struct ResolvedOutputSize {
  RenderGeometry geometry;
  Eigen::Vector2f cropped_size = Eigen::Vector2f::Zero();  // crop in pixels of the level
  Eigen::Vector2f render_size = Eigen::Vector2f::Zero();   // cropped_size x fit_factor
  float fit_factor = 1.0f;                                 // at most 1
};

// EXIF orientation 1..8 as a 2 x 2 matrix; 0 (not set) is 1; any other value is logged and is 1.
Eigen::Matrix2d orientation_matrix(int32_t orientation);
// diag(W'/2, H'/2) x O.
Eigen::Matrix2d oriented_half_size_matrix(int32_t orientation, int32_t width, int32_t height);

// Fills the sizes, the three matrices and the crop rectangle from zoom, pan and crop.
void compute_crop_geometry(RenderGeometry &geometry, int32_t width, int32_t height, int32_t orientation);
// The largest centred rectangle of the wanted aspect inside the transformed image.
std::pair<Eigen::Vector2d, Eigen::Vector2d> solve_geometry_transform(const RenderGeometry &geometry);
ResolvedOutputSize resolve_output_size(const OutputSizeRequest &request);

// Whether a rectangle of the stored image, given as fractions, overlaps a view of that size.
bool rect_visible_in_view(const RenderGeometry &geometry, double view_width, double view_height, double x,
                          double y, double width, double height);
// The inverse of view x crop_transform x orient.
Matrix4d view_to_image_transform(const Matrix4d &view, const Matrix4d &crop_transform, const Matrix4d &orient);
// The region of normalised image space that a block of that size reads, clamped to [-1, 1].
std::pair<Eigen::Vector2d, Eigen::Vector2d> compute_block_transform(const RenderGeometry &geometry, double width,
                                                                    double height);

}  // namespace corvane
