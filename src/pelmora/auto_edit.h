// pelmora::AutoEdit: the automatic exposure, white level and white balance of an edit, and the
// parameters it learns from edits the user made by hand.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/ai/LearnedParameters.h"
#include "pelmora/ai/PhotoFeatures.h"
#include "pelmora/ai/PredictionSet.h"

namespace pelmora {

class Application;
namespace photo {
class Edit;
}

// The fraction `fraction` of channel `channel`'s counts reached, as bin / 1024; 1 when no bin
// reaches it.
float histogram_percentile(const std::vector<uint16_t> &histogram, int channel, float fraction);

// What an automatic edit writes, computed from the features and a learned table.
struct AutoEditResult {
  ai::PredictionSet prediction;
  float white_level = 0.0f;     // clamped into the model's range
  float base_exposure = 0.0f;   // likewise
  Eigen::Vector2d source_xy = Eigen::Vector2d::Zero();
  float confidence = 0.0f;      // certainty x e^agreeance
  bool usable = false;          // false when the prediction is not finite: nothing is written
};
AutoEditResult compute_auto_edit(const ai::PhotoFeatures &features, const ai::LearnedParameters &table,
                                 const corvane::AdjustmentsModel &model);
// Writes `result` into the model: the white level, the exposure, the source white as
// "auto_edit" with its xy, and marks the groups 0x38.
void apply_auto_edit(const AutoEditResult &result, corvane::AdjustmentsModel &model);

class AutoEdit {
 public:
  static constexpr corvane::AdjustmentGroups k_groups = 0x38;

  AutoEdit();

  // Job "auto_edit" on the main thread once the photo's features are ready: writes the edit,
  // replaces the photo's prediction and announces the edit adjusted (committed). An empty
  // edit does nothing. The jobs share the table, so they may outlive this object.
  void auto_edit(Application *app, const std::shared_ptr<photo::Edit> &edit);
  // Job "learn auto edit": adds what the edit teaches to the table. Its model is copied here,
  // on the main thread; the camera's white, when the edit has no explicit one, is written
  // into the edit on the main thread as well.
  void learn_auto_edit(Application *app, const std::shared_ptr<photo::Edit> &edit);
  // Every entry 0: each learning request starts from it.
  void clear_learned_params();
  ai::LearnedParameters learned_params() const;
  void add_learned_params(const ai::LearnedParameters &rows);

 private:
  struct Table {
    std::mutex mutex;
    ai::LearnedParameters params;
    ai::LearnedParameters get();
    void add(const ai::LearnedParameters &rows);
  };
  std::shared_ptr<Table> m_table;
};

}  // namespace pelmora
