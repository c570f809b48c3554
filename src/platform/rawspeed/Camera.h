// Camera: one entry of the camera database (names, crop, CFA, sensor levels, matrix).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/rawspeed/CameraSensorInfo.h"
#include "platform/rawspeed/ColorFilterArray.h"
#include "platform/rawspeed/Point2D.h"

namespace rawspeed {

// A rational with an integer numerator and denominator.
struct NotARational {
  int num = 0;
  int den = 1;
};

class Camera {
 public:
  enum class SupportStatus { SUPPORTED, UNSUPPORTED, NO_SAMPLES, UNKNOWN };

  std::string make;   // as the file names it
  std::string model;
  std::string mode;
  std::string canonical_make;  // normalised names
  std::string canonical_model;
  std::string canonical_id;    // full display name
  // Alternative file models and their normalised models, pairwise.
  std::vector<std::string> aliases;
  std::vector<std::string> canonical_aliases;
  SupportStatus supportStatus = SupportStatus::SUPPORTED;
  int decoderVersion = 0;

  iPoint2D cropPos;
  iPoint2D cropSize;  // 0 or below counts from the far edge
  ColorFilterArray cfa;
  std::vector<CameraSensorInfo> sensorInfo;
  std::map<std::string, std::string> hints;
  // Row-major, three per row, denominator 10000.
  std::vector<NotARational> color_matrix;

  // The entry for that ISO: one that names it, else the default one, else null.
  const CameraSensorInfo *getSensorInfo(int iso) const;
  bool supported() const { return supportStatus == SupportStatus::SUPPORTED; }
};

}  // namespace rawspeed
