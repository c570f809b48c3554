#include "pelmora/ui/components/AIPanel.h"

#include <cmath>
#include <string>

#include "vunt/GridLayout.h"
#include "vunt/Label.h"

namespace pelmora::ui::components {

namespace {

constexpr float k_badge_diameter = 21;

std::unique_ptr<vunt::GridLayout> grid(int cols, int rows, float padding) {
  auto g = std::make_unique<vunt::GridLayout>(cols, rows);
  g->padding_top = g->padding_right = g->padding_bottom = g->padding_left = padding;
  g->col_gap = g->row_gap = 6;
  return g;
}

vunt::Statistic *badge(vunt::Container &into) {
  auto *s = into.emplace<vunt::Statistic>("-", int(vunt::Statistic::RING));
  s->glyph_size = k_badge_diameter;
  return s;
}

// The value shown as an arc and as a whole number of twentieths, truncated.
void show(vunt::Statistic &s, float value, int32_t color_mode) {
  s.fraction = value;
  s.text = std::to_string(int(std::trunc(value * 20.0f)));
  s.color_mode = color_mode;
  s.cached_text_width = -1;
}

void blank(vunt::Statistic &s) {
  s.fraction = 0;
  s.text = "-";
  s.cached_text_width = -1;
}

}  // namespace

AIPanel::AIPanel() {
  name = "AIPanel";
  layout_object = grid(1, 1, 5);
  auto *rows = emplace<vunt::Container>();
  rows->layout_object = grid(2, 2, 12);
  m_image_quality = badge(*rows);
  rows->add_label("Image Quality");
  m_edit_quality = badge(*rows);
  rows->add_label("Edit Quality");
}

AIPanel::~AIPanel() = default;

void AIPanel::set_photo_features(const ai::PhotoFeatures *features) {
  m_features = features;
  if (features == nullptr) return clear_photo_features();
  show(*m_image_quality, features->quality_score(), vunt::Statistic::RED_TO_GREEN);
}

void AIPanel::clear_photo_features() {
  m_features = nullptr;
  blank(*m_image_quality);
}

void AIPanel::set_predictions(const ai::PredictionSet *predictions) {
  m_predictions = predictions;
  if (predictions == nullptr) return clear_predictions();
  // certainty x e^agreement, in double precision
  show(*m_edit_quality, float(predictions->confidence()), vunt::Statistic::BLUE_TO_VIOLET);
}

void AIPanel::clear_predictions() {
  blank(*m_edit_quality);
  m_predictions = nullptr;
}

}  // namespace pelmora::ui::components
