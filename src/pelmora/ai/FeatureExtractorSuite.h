// pelmora::ai::FeatureExtractorSuite: the two detectors and the statistics that turn a decoded photo into its features.
#pragma once

#include <memory>
#include <string>

#include "corvane/color/ColorInfo.h"
#include "corvane/common/timer_suite.h"
#include "corvane/engine_data_frame_lod.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/ai/DarknetObjectDetection.h"
#include "pelmora/ai/LibfacedetctionFaceDetection.h"
#include "pelmora/ai/PhotoFeatures.h"

namespace pelmora::ai {

// Faces are sought on a level at least this wide (a face of 1/30 of the width then has 50 px).
inline constexpr int k_face_level_min_width = 1500;

class FeatureExtractorSuite {
 public:
  virtual ~FeatureExtractorSuite() = default;
  // Fills a record below version 0.21 from `lod` (statistics, histogram, objects) and
  // `face_lod` (faces; `lod` when null), both in camera values, turned by `orientation`.
  virtual void extract(PhotoFeatures &features, const corvane::ds::ColorInfo &color_info, corvane::TimerSuite &timers,
                       const corvane::EngineDataFrameLOD &lod, int orientation,
                       const corvane::EngineDataFrameLOD *face_lod = nullptr) const = 0;
};

using DarknetRef = corvane::jrs::ResRef<std::unique_ptr<DarknetObjectDetection>>;
using FaceDetectionRef = corvane::jrs::ResRef<std::unique_ptr<LibfacedetctionFaceDetection>>;
using SuiteRef = corvane::jrs::ResRef<std::unique_ptr<FeatureExtractorSuite>>;

class FeatureExtractorSuite_Impl : public FeatureExtractorSuite {
 public:
  FeatureExtractorSuite_Impl(DarknetRef darknet, FaceDetectionRef face_detection);
  ~FeatureExtractorSuite_Impl() override;
  void extract(PhotoFeatures &features, const corvane::ds::ColorInfo &color_info, corvane::TimerSuite &timers,
               const corvane::EngineDataFrameLOD &lod, int orientation,
               const corvane::EngineDataFrameLOD *face_lod = nullptr) const override;

 private:
  corvane::jrs::WeakResRef<std::unique_ptr<DarknetObjectDetection>> m_darknet_weak;
  DarknetRef m_darknet;
  corvane::jrs::WeakResRef<std::unique_ptr<LibfacedetctionFaceDetection>> m_face_weak;
  FaceDetectionRef m_face;
};

struct FeatureExtractorPaths {
  std::string darknet_folder = "res/pelmora/darknet/";
  std::string face_model = k_face_model_path;
};

// "Load Darknet", "Load LibFacedetection" and "FeatureExtractorSuite": the suite resource is
// ready once both detectors were tried; without an object detector it still is.
SuiteRef make_feature_extractors(corvane::jrs::JobSystem &job_system, int compute_api,
                                 const FeatureExtractorPaths &paths = {});

}  // namespace pelmora::ai
