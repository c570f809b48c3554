/*
 * Computes the left pseudo-inverse through the normal equations, for matrices of run-time size and
 * for camera matrices.
 */
#include "corvane/color/PseudoInverse.h"

#include <Eigen/LU>

namespace corvane {

Eigen::MatrixXf pseudo_inverse(const Eigen::MatrixXf &a) {
  const Eigen::MatrixXd ad = a.cast<double>();
  // Invertible only if the columns of a are independent, which takes at least as many rows as
  // columns.
  const Eigen::MatrixXd ata = ad.transpose() * ad;
  return (ata.inverse() * ad.transpose()).cast<float>();
}

CameraToXYZMatrix pseudo_inverse(const ColorMatrix &a) {
  return pseudo_inverse(Eigen::MatrixXf(a));
}

}  // namespace corvane
