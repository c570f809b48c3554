// pelmora::ai::PhotoFeatures: what the analysis knows about a photo, stored under "features" in its sidecar.
#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <nlohmann/json_fwd.hpp>

#include "corvane/common/memory_usage.h"
#include "pelmora/ai/DetectedObject.h"
#include "pelmora/ai/Face.h"

namespace pelmora {
struct ExifData;
}

namespace pelmora::ai {

struct PhotoFeatures {
  // Not stored: a record read from a sidecar predicts in the same cone space as a fresh one
  // (CIECAM02).
  int32_t cone_domain = 3;
  Eigen::Vector2d src_illum_camera_guess = Eigen::Vector2d::Zero();
  int32_t version_major = 0;
  int32_t version_minor = 0;
  float aspect = 1.5f;  // width / height of the upright image
  std::vector<DetectedObject> objects;
  std::vector<Face> faces;
  Eigen::Vector3d nonclipping_highlight_mean_color = Eigen::Vector3d::Zero();
  Eigen::Matrix3d nonclipping_highlight_covar_color = Eigen::Matrix3d::Zero();
  double nonclipping_fraction = 0.0;
  Eigen::Vector3d nonclipping_mean_color = Eigen::Vector3d::Zero();
  Eigen::Matrix3d nonclipping_covar_color = Eigen::Matrix3d::Zero();
  // 1024 bins x 4 channels (R, G, B, luminance), entry = bin * 4 + channel.
  std::vector<uint16_t> raw_histogram;
  float iso = 0.0f;
  float f_stop = 0.0f;         // not-a-number when the EXIF data has none
  float focal_length = 0.0f;   // likewise
  float exposure_time = 0.0f;  // likewise

  // Reads the object; true only for features of version 0.21 with 4096 histogram entries.
  bool load_checked(const nlohmann::json &value);
  bool version_at_least(int32_t major, int32_t minor) const {
    return version_major > major || (version_major == major && version_minor >= minor);
  }
  // How well exposed the usable pixels are once the ISO gain is taken out, times the
  // squared share of usable pixels: 0 to 1.
  float quality_score() const;
  // ISO (100 when absent) and the f-number, focal length and exposure time (NaN when absent).
  void set_exposure_info(const pelmora::ExifData &exif);

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
};

// Faces above 0.6 and objects above 0.5.
int count_confident_faces(const PhotoFeatures &features);
int count_confident_objects(const PhotoFeatures &features);

// Whether a "features" object names a version after the one this analysis writes: a later
// version may read what this one cannot.
bool from_a_newer_analysis(const nlohmann::json &value);

}  // namespace pelmora::ai

namespace corvane {
// The record itself as host memory; its lists are not counted.
inline MemoryUsage memory_usage(const pelmora::ai::PhotoFeatures &) { return {sizeof(pelmora::ai::PhotoFeatures), 0}; }
}  // namespace corvane
