/*
 * Converts between domain names and values, supplies each domain's XYZ-to-cone matrix, and builds
 * the adaptation between two whites from such a matrix. A caller picks a domain, fetches its
 * matrix and passes it on with both whites in XYZ.
 */
#include "corvane/color/ChromaticAdaptation.h"

#include <stdexcept>

#include "corvane/color/MatrixInverse.h"

namespace color {
namespace {

Eigen::Matrix3d rows(double a, double b, double c, double d, double e, double f, double g,
                     double h, double i) {
  Eigen::Matrix3d m;
  // Eigen's comma initialiser fills row by row whatever the storage order, so the coefficients
  // read as printed.
  m << a, b, c, d, e, f, g, h, i;
  return m;
}

}  // namespace

std::string responseDomainName(ResponseDomain domain) {
  switch (domain) {
    case XYZ: return "XYZ";
    case VON_KRIES: return "VonKries";
    case BRADFORD: return "Bradford";
    case CIECAM02: return "CIECAM02";
    case CIECAM16: return "CIECAM16";
  }
  // The enumeration has a fixed underlying type, so a cast integer can hold a value no case
  // matches.
  throw std::invalid_argument("response domain");
}

ResponseDomain responseDomainFromName(std::string_view name) {
  if (name == "XYZ") return XYZ;
  if (name == "VonKries") return VON_KRIES;
  if (name == "Bradford") return BRADFORD;
  if (name == "CIECAM16") return CIECAM16;
  // Also the result for the name "CIECAM02" itself, so names from responseDomainName convert back
  // to their domain.
  return CIECAM02;
}

Eigen::Matrix3d vonKriesMatrix() {
  return rows(0.40024, 0.7076, -0.08081, -0.2263, 1.16532, 0.0457, 0, 0, 0.91822);
}

Eigen::Matrix3d coneResponseMatrix(ResponseDomain domain) {
  switch (domain) {
    // With the identity, adaptation scales X, Y and Z directly.
    case XYZ: return Eigen::Matrix3d::Identity();
    case VON_KRIES: return vonKriesMatrix();
    case BRADFORD:
      return rows(0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296);
    case CIECAM02:
      return rows(0.7328, 0.4296, -0.1624, -0.7036, 1.6975, 0.0061, 0.003, 0.0136, 0.9834);
    case CIECAM16:
      return rows(0.401288, 0.650173, -0.051461, -0.250268, 1.204414, 0.045854, -0.002079,
                  0.048952, 0.953127);
  }
  throw std::invalid_argument("response domain");
}

Eigen::Matrix3d chromaticAdaptationMatrix(const Eigen::Matrix3d &cone, const Eigen::Vector3d &src_XYZ,
                                          const Eigen::Vector3d &dst_XYZ) {
  // One gain per cone channel, destination over source: responses of 0.8 and 1.0 give 1.25. No
  // cone response of the source white may be zero, since it is a divisor.
  const Eigen::Vector3d gain = (cone * dst_XYZ).cwiseQuotient(cone * src_XYZ);
  // Read from the right: to cone responses, scale, back to XYZ. src_XYZ therefore comes out as
  // dst_XYZ, and cone must be invertible.
  return inverse3x3(cone) * gain.asDiagonal() * cone;
}

}  // namespace color
