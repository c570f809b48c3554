/*
 * Supplies reference whites, primaries and RGB-to-XYZ matrices. The sRGB matrix is a set of
 * literals, while rgbToXYZMatrix derives one from primaries and a white.
 */
#include "corvane/color/Constants.h"

#include "corvane/color/Conversions.h"
#include "corvane/color/MatrixInverse.h"

namespace color {

Eigen::Vector3d whitepointD65XYZ() { return {0.95047, 1.0, 1.08883}; }

Eigen::Vector2d whitepointD65xy() { return XYZToXy(whitepointD65XYZ()); }

Primaries primariesSRGB() { return {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}; }

Primaries primariesProPhoto() {
  return {{{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}};
}

Eigen::Matrix3d sRGBToXYZMatrix() {
  Eigen::Matrix3d m;
  m << 0.4124564390896922, 0.357576077643909, 0.18043748326639894,  //
      0.21267285140562253, 0.715152155287818, 0.07217499330655958,  //
      0.0193338955823293, 0.11919202588130297, 0.9503040785363679;
  return m;
}

Eigen::Matrix3d rgbToXYZMatrix(const Primaries &primaries, const Eigen::Vector3d &white_XYZ) {
  Eigen::Matrix3d p;
  for (int i = 0; i < 3; ++i) {
    const Eigen::Vector2d &xy = primaries[i];
    // Needs a nonzero y. Red of sRGB, (0.64, 0.33), becomes about (1.939, 1, 0.091).
    p.col(i) = Eigen::Vector3d(xy.x() / xy.y(), 1.0, (1.0 - xy.x() - xy.y()) / xy.y());
  }
  // Solves p * s = white, so the scaled columns add up to the white.
  const Eigen::Vector3d s = inverse3x3(p) * white_XYZ;
  return p * s.asDiagonal();
}

}  // namespace color
