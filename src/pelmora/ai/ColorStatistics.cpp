/*
 * Reduces a planar 16-bit image to mean colours and covariances, over the usable pixels or over
 * one box. Both functions bring the pixels to the host, walk them row by row through a PlanarView
 * and add up a weight, the weighted colour and its weighted outer product. The sums stay in camera
 * space; the matrix is applied once to the finished mean and covariance, which its linearity
 * allows. Nothing is kept between calls.
 */
#include "pelmora/ai/ColorStatistics.h"

#include <algorithm>
#include <cmath>

namespace pelmora::ai {
namespace {

// Borrows the image's memory, so it must not outlive the image. Strides count elements, and at()
// counts from data: with sx = 1 and sy = 100, at(3, 2) is data + 203.
struct PlanarView {
  const uint16_t *data;
  int64_t sx, sy, sc;
  int32_t x0, y0, width, height;

  explicit PlanarView(const corvane::HalideBuffer<uint16_t, 3> &image)
      : data(image.data()),
        sx(image.dim[0].stride),
        sy(image.dim[1].stride),
        sc(image.dim[2].stride),
        x0(image.dim[0].min),
        y0(image.dim[1].min),
        width(image.dim[0].extent),
        height(image.dim[1].extent) {}
  const uint16_t *at(int32_t x, int32_t y) const { return data + int64_t(x) * sx + int64_t(y) * sy; }
};

void ensure_host(const corvane::HalideBuffer<uint16_t, 3> &image) {
  // The statistics read the host copy; a device-side image is brought over first.
  auto &mutable_image = const_cast<corvane::HalideBuffer<uint16_t, 3> &>(image);
  if (mutable_image.device_dirty()) (void)mutable_image.copy_to_host(nullptr);
}

}  // namespace

void extract_nonclipping_statistics(PhotoFeatures &f, const corvane::HalideBuffer<uint16_t, 3> &image,
                                    const Eigen::Matrix3d &t, const Eigen::Vector3d &y_weights) {
  ensure_host(image);
  // Taken after ensure_host, because every read below goes through the host pointer.
  const PlanarView v(image);
  uint64_t n = 0;
  Eigen::Vector3d sum = Eigen::Vector3d::Zero(), h_sum_c = Eigen::Vector3d::Zero();
  Eigen::Matrix3d sum_cc = Eigen::Matrix3d::Zero(), h_sum_cc = Eigen::Matrix3d::Zero();
  double h_sum = 0.0;
  if (v.data != nullptr) {
    for (int32_t y = 0; y < v.height; ++y) {
      // Per row in doubles, folded into the totals once: fewer dependent additions per pixel.
      Eigen::Vector3d row_sum = Eigen::Vector3d::Zero(), row_h_c = Eigen::Vector3d::Zero();
      Eigen::Matrix3d row_cc = Eigen::Matrix3d::Zero(), row_h_cc = Eigen::Matrix3d::Zero();
      double row_h = 0.0;
      const uint16_t *p = v.at(0, y);
      for (int32_t x = 0; x < v.width; ++x, p += v.sx) {
        const uint16_t r = p[0], g = p[v.sc], b = p[2 * v.sc];
        // One sample out of range drops the whole pixel: 49151 still passes, 49152 (0.75 of full
        // scale) does not.
        if (std::max({r, g, b}) > k_nonclipping_max || std::min({r, g, b}) < k_nonclipping_min) continue;
        const Eigen::Vector3d c(r / 65536.0, g / 65536.0, b / 65536.0);
        const double lum = y_weights.dot(c);
        // Squared luminance is the highlight weight: a pixel at 0.5 counts 0.25, one at 0.1 only
        // 0.01.
        const double h = lum * lum;
        ++n;
        row_sum += c;
        row_cc.noalias() += c * c.transpose();
        row_h += h;
        row_h_c += h * c;
        row_h_cc.noalias() += h * (c * c.transpose());
      }
      sum += row_sum;
      sum_cc += row_cc;
      h_sum += row_h;
      h_sum_c += row_h_c;
      h_sum_cc += row_h_cc;
    }
  }
  // The fraction is taken over all pixels, dropped ones included: 6 usable ones of a 4x2 image
  // give 0.75. Multiplying as doubles avoids integer overflow.
  const double pixels = double(v.width) * double(v.height);
  f.nonclipping_fraction = pixels > 0 ? double(n) / pixels : 0.0;
  if (n == 0) {
    f.nonclipping_mean_color.setZero();
    f.nonclipping_covar_color.setZero();
    f.nonclipping_highlight_mean_color.setZero();
    f.nonclipping_highlight_covar_color.setZero();
    return;
  }
  const Eigen::Vector3d m = sum / double(n);
  // Mean of the products minus product of the means, divided by n: red values 0.2 and 0.4 give 0.1
  // - 0.09 = 0.01. A single pixel gives zero.
  const Eigen::Matrix3d s = sum_cc / double(n) - m * m.transpose();
  f.nonclipping_mean_color = t * m;
  f.nonclipping_covar_color = t * s * t.transpose();
  if (h_sum > 0.0) {
    const Eigen::Vector3d mh = h_sum_c / h_sum;
    const Eigen::Matrix3d sh = h_sum_cc / h_sum - mh * mh.transpose();
    f.nonclipping_highlight_mean_color = t * mh;
    f.nonclipping_highlight_covar_color = t * sh * t.transpose();
  } else {
    // Only pixels of zero luminance: the highlights say nothing.
    f.nonclipping_highlight_mean_color.setZero();
    f.nonclipping_highlight_covar_color.setZero();
  }
}

void extract_region_color(DetectedObject &box, float k, const corvane::HalideBuffer<uint16_t, 3> &image,
                          const Eigen::Matrix3f &camera_to_xyz) {
  ensure_host(image);
  const PlanarView v(image);
  const float w_f = float(v.width), h_f = float(v.height);
  const float cx = box.center.x(), cy = box.center.y(), ex = box.extent.x(), ey = box.extent.y();
  // Edges are cut to the image and form half-open ranges: centre 0.5 and extent 0.25 on a width of
  // 100 give columns 25 to 74. A box wholly outside gives an empty range.
  const int32_t x_begin = std::clamp(int32_t(std::max(0.0f, cx - ex) * w_f), 0, v.width);
  const int32_t x_end = std::clamp(int32_t(std::min(1.0f, cx + ex) * w_f), 0, v.width);
  const int32_t y_begin = std::clamp(int32_t(std::max(0.0f, cy - ey) * h_f), 0, v.height);
  const int32_t y_end = std::clamp(int32_t(std::min(1.0f, cy + ey) * h_f), 0, v.height);
  double w_sum = 0.0;
  Eigen::Vector3d wc = Eigen::Vector3d::Zero();
  Eigen::Matrix3d wcc = Eigen::Matrix3d::Zero();
  // The extents divide below, so a box without width or height must not enter the loop.
  if (v.data != nullptr && ex > 0.0f && ey > 0.0f) {
    for (int32_t i = y_begin; i < y_end; ++i) {
      const float dv = (float(i) / h_f - cy) / ey;
      const uint16_t *p = v.at(x_begin, i);
      for (int32_t j = x_begin; j < x_end; ++j, p += v.sx) {
        const float du = (float(j) / w_f - cx) / ex;
        // du and dv are 0 at the centre and about 1 in size at the box edges, so the weight falls
        // from 1 to exp(-k) at the middle of an edge and exp(-2k) in a corner.
        const double w = double(std::exp(-k * (du * du + dv * dv)));
        const Eigen::Vector3d c(p[0] / 65536.0, p[v.sc] / 65536.0, p[2 * v.sc] / 65536.0);
        w_sum += w;
        wc += w * c;
        wcc.noalias() += w * (c * c.transpose());
      }
    }
  }
  Eigen::Vector3d m = Eigen::Vector3d::Zero();
  Eigen::Matrix3d s = Eigen::Matrix3d::Zero();
  if (w_sum > 0.0) {
    m = wc / w_sum;
    s = wcc / w_sum - m * m.transpose();
  }
  // Added in camera space, before the transform, so a box of one flat colour still has some
  // spread. With no pixels the result is 0.00001 * t * t^T.
  s.diagonal().array() += 0.00001;
  const Eigen::Matrix3d t = camera_to_xyz.cast<double>();
  box.mean_color = t * m;
  box.covar_color = t * s * t.transpose();
}

}  // namespace pelmora::ai
