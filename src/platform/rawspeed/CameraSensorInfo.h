// CameraSensorInfo: black and white levels of a camera for a range of ISO speeds.
#pragma once

#include <algorithm>
#include <vector>

namespace rawspeed {

struct CameraSensorInfo {
  int blackLevel = 0;
  int whiteLevel = 0;
  int minIso = 0;
  int maxIso = 0;  // 0: no upper bound
  std::vector<int> isoList;
  // Per CFA position, in memory order; empty when the camera has one level.
  std::vector<int> blackLevelSeparate;

  bool isDefault() const { return minIso == 0 && maxIso == 0 && isoList.empty(); }
  bool isIsoWithin(int iso) const {
    if (!isoList.empty()) return std::find(isoList.begin(), isoList.end(), iso) != isoList.end();
    return iso >= minIso && (maxIso == 0 || iso <= maxIso);
  }
};

}  // namespace rawspeed
