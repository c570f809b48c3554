// Cone-response domains and the chromatic adaptation between two whites.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <Eigen/Core>

namespace color {

enum ResponseDomain : uint32_t {
  XYZ = 0,
  VON_KRIES = 1,
  BRADFORD = 2,
  CIECAM02 = 3,
  CIECAM16 = 4,
};

// Throws std::invalid_argument("response domain") for a value outside the enumeration.
std::string responseDomainName(ResponseDomain domain);
// Unknown names, including a wrong case, give CIECAM02.
ResponseDomain responseDomainFromName(std::string_view name);
// XYZ to the domain's cone responses; throws like responseDomainName.
Eigen::Matrix3d coneResponseMatrix(ResponseDomain domain);
Eigen::Matrix3d vonKriesMatrix();
// Maps colours seen under the source white to the destination white.
Eigen::Matrix3d chromaticAdaptationMatrix(const Eigen::Matrix3d &cone, const Eigen::Vector3d &src_XYZ,
                                          const Eigen::Vector3d &dst_XYZ);

}  // namespace color
