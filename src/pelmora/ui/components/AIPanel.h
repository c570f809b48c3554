// pelmora::ui::components::AIPanel: two round badges rating the shown photo ("Image Quality")
// and the confidence of its automatic suggestions ("Edit Quality").
#pragma once

#include "pelmora/ai/PhotoFeatures.h"
#include "pelmora/ai/PredictionSet.h"
#include "vunt/Container.h"
#include "vunt/Statistic.h"

namespace pelmora::ui::components {

class AIPanel : public vunt::Container {
 public:
  AIPanel();
  ~AIPanel() override;

  // Borrowed: the panel keeps the pointers and never frees them.
  void set_photo_features(const ai::PhotoFeatures *features);
  void clear_photo_features();
  void set_predictions(const ai::PredictionSet *predictions);
  void clear_predictions();

  vunt::Statistic *m_image_quality = nullptr;
  vunt::Statistic *m_edit_quality = nullptr;
  const ai::PhotoFeatures *m_features = nullptr;
  const ai::PredictionSet *m_predictions = nullptr;
};

}  // namespace pelmora::ui::components
