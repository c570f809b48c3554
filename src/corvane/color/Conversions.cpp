/*
 * Converts colours between XYZ and its chromaticity, CIELAB and OKLab forms, with XYZ as the hub.
 * The chromaticity functions return zeros where their divisor is too small. Both OKLab directions
 * share one pair of forward matrices, whose inverses are computed on first use and then kept.
 */
#include "corvane/color/Conversions.h"

#include <cmath>

#include <Eigen/Core>

#include "corvane/color/MatrixInverse.h"

namespace color {
namespace {

const Eigen::Matrix3d &oklab_m1() {
  static const Eigen::Matrix3d m = [] {
    Eigen::Matrix3d r;
    r << 0.8189330101, 0.3618667424, -0.1288597137,  //
        0.0329845436, 0.9293118715, 0.0361456387,    //
        0.0482003018, 0.2643662691, 0.633851707;
    return r;
  }();
  return m;
}

const Eigen::Matrix3d &oklab_m2() {
  static const Eigen::Matrix3d m = [] {
    Eigen::Matrix3d r;
    r << 0.2104542553, 0.793617785, -0.0040720468,  //
        1.9779984951, -2.428592205, 0.4505937099,   //
        0.0259040371, 0.7827717662, -0.808675766;
    return r;
  }();
  return m;
}

// Derived from the forward matrices, so an edit to those carries over to OKLabToXYZ without a
// second set of literals.
struct OKLabInverses {
  Eigen::Matrix3d m1_inv = inverse3x3(oklab_m1());
  Eigen::Matrix3d m2_inv = inverse3x3(oklab_m2());
};

const OKLabInverses &oklab_inverses() {
  static const OKLabInverses inv;
  return inv;
}

double lab_f_inv(double t) {
  constexpr double delta = 6.0 / 29.0;
  // The cube and the straight line meet at delta, where both give delta cubed, about 0.008856.
  return t > delta ? t * t * t : 3.0 * delta * delta * (t - 4.0 / 29.0);
}

}  // namespace

Eigen::Vector3d xyToXYZ(const Eigen::Vector2d &xy, double Y) {
  if (xy.y() < 1e-5) return Eigen::Vector3d::Zero();
  return {xy.x() * Y / xy.y(), Y, (1.0 - xy.x() - xy.y()) * Y / xy.y()};
}

Eigen::Vector2d XYZToXy(const Eigen::Vector3d &XYZ) {
  const double s = XYZ.x() + XYZ.y() + XYZ.z();
  if (s < 1e-5) return Eigen::Vector2d::Zero();
  return {XYZ.x() / s, XYZ.y() / s};
}

Eigen::Vector3d XYZToXyY(const Eigen::Vector3d &XYZ) {
  const double s = XYZ.x() + XYZ.y() + XYZ.z();
  // Near-black loses its Y as well, so a round trip through xyY returns exact zero.
  if (s < 1e-5) return Eigen::Vector3d::Zero();
  return {XYZ.x() / s, XYZ.y() / s, XYZ.y()};
}

Eigen::Vector3d xyYToXYZ(const Eigen::Vector3d &xyY) { return xyToXYZ(xyY.head<2>(), xyY.z()); }

Eigen::Vector3d LabToXYZ(const Eigen::Vector3d &Lab, const Eigen::Vector3d &white_XYZ) {
  // With L scaled to [0, 1], 16/116 becomes 0.16/1.16, and a/500 and b/200 become factors 0.2 and
  // 0.5. L = 1 with a = b = 0 gives fx = fy = fz = 1, the white itself.
  const double fy = (Lab.x() + 0.16) / 1.16;
  const double fx = fy + 0.2 * Lab.y();
  const double fz = fy - 0.5 * Lab.z();
  return {white_XYZ.x() * lab_f_inv(fx), white_XYZ.y() * lab_f_inv(fy),
          white_XYZ.z() * lab_f_inv(fz)};
}

Eigen::Vector3d XYZToOKLab(const Eigen::Vector3d &XYZ) {
  const Eigen::Vector3d lms = oklab_m1() * XYZ;
  // cbrt keeps the sign of a negative cone response, where pow with a fractional exponent would
  // give NaN.
  const Eigen::Vector3d lms_ = lms.unaryExpr([](double v) { return std::cbrt(v); });
  return oklab_m2() * lms_;
}

Eigen::Vector3d OKLabToXYZ(const Eigen::Vector3d &Lab) {
  const OKLabInverses &inv = oklab_inverses();
  const Eigen::Vector3d lms_ = inv.m2_inv * Lab;
  const Eigen::Vector3d lms = lms_.unaryExpr([](double v) { return v * v * v; });
  return inv.m1_inv * lms;
}

}  // namespace color
