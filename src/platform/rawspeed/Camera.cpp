/*
 * Chooses the sensor entry for an ISO: a lone entry is returned unchecked; otherwise a matching
 * non-default entry beats a matching default one, then any default.
 */
#include "platform/rawspeed/Camera.h"

namespace rawspeed {

const CameraSensorInfo *Camera::getSensorInfo(int iso) const {
  if (sensorInfo.empty()) return nullptr;
  if (sensorInfo.size() == 1) return &sensorInfo.front();
  const CameraSensorInfo *fallback = nullptr;
  for (const CameraSensorInfo &s : sensorInfo) {
    if (!s.isIsoWithin(iso)) continue;
    if (!s.isDefault()) return &s;
    if (!fallback) fallback = &s;
  }
  if (fallback) return fallback;
  for (const CameraSensorInfo &s : sensorInfo)
    if (s.isDefault()) return &s;
  return nullptr;
}

}  // namespace rawspeed
