// The AI panel on its own: its two badges, their truncated numbers and colour modes, and
// what clearing one leaves of the other.
#include "pelmora/ui/components/AIPanel.h"

#include <cmath>

#include <gtest/gtest.h>

#include "vunt/GridLayout.h"
#include "vunt/Label.h"

namespace pelmora::ui::components {
namespace {

// Features whose quality score is `score` (ISO 100, every pixel usable).
ai::PhotoFeatures scored(float score) {
  ai::PhotoFeatures f;
  f.iso = 100;
  f.nonclipping_fraction = 1.0;
  // ln(Y x 2^-1 + 1e-8) = 8 score - 12; a full score from a bright Y, so it is exactly 1.
  const double y = score >= 1.0f ? 1.0 : 2.0 * (std::exp(double(score) * 8.0 - 12.0) - 1e-8);
  // At a score of 0.73 the exponent is -6.16 and y is about 0.0042. A y of 1 gives (ln 0.5 + 12) /
  // 8, about 1.41, so the full score relies on the upper clamp.
  f.nonclipping_mean_color = {0, y, 0};
  return f;
}

// The edit badge shows certainty times exp(agreeance), so these two fields are enough here; the
// rest of the set keeps its defaults.
ai::PredictionSet predicted(double certainty, double agreeance) {
  ai::PredictionSet p;
  p.merged_b.certainty = certainty;
  p.merged_b.agreeance = agreeance;
  return p;
}

TEST(AIPanel, IsTwoRingBadgesWithTheirLabels) {
  AIPanel panel;
  EXPECT_EQ(panel.name, "AIPanel");
  ASSERT_EQ(panel.children.size(), 1u);
  auto *outer = dynamic_cast<vunt::GridLayout *>(panel.layout_object.get());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->n_cols, 1);
  EXPECT_FLOAT_EQ(outer->padding_left, 5);
  auto *rows = dynamic_cast<vunt::Container *>(panel.children[0].get());
  ASSERT_NE(rows, nullptr);
  auto *inner = dynamic_cast<vunt::GridLayout *>(rows->layout_object.get());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->n_cols, 2);
  EXPECT_EQ(inner->n_rows, 2);
  EXPECT_FLOAT_EQ(inner->padding_top, 12);
  EXPECT_FLOAT_EQ(inner->col_gap, 6);
  // The size has to hold before the fixed indices below are used. The order is badge, label,
  // badge, label.
  ASSERT_EQ(rows->children.size(), 4u);
  EXPECT_EQ(rows->children[0].get(), panel.m_image_quality);
  EXPECT_EQ(dynamic_cast<vunt::Label *>(rows->children[1].get())->text(), "Image Quality");
  EXPECT_EQ(rows->children[2].get(), panel.m_edit_quality);
  EXPECT_EQ(dynamic_cast<vunt::Label *>(rows->children[3].get())->text(), "Edit Quality");
  for (vunt::Statistic *s : {panel.m_image_quality, panel.m_edit_quality}) {
    EXPECT_EQ(s->glyph, vunt::Statistic::RING);
    EXPECT_FLOAT_EQ(s->glyph_size, 21);
    EXPECT_EQ(s->text, "-");
    EXPECT_FLOAT_EQ(s->fraction, 0);
  }
}

TEST(AIPanel, ImageQualityIsTheScoreInTruncatedTwentieths) {
  // The text is the score times 20, cut down: 0.73 gives 14.6 and so 14, and 0.999 gives 19.98 and
  // so 19. Of these cases only the full score reaches 20, which is why scored() has to hit 1
  // exactly.
  const struct {
    float score;
    const char *text;
  } cases[] = {{0.73f, "14"}, {1.0f, "20"}, {0.999f, "19"}, {0.0f, "0"}};
  for (const auto &c : cases) {
    AIPanel panel;
    const ai::PhotoFeatures f = scored(c.score);
    // Checks the helper's inverse formula first, so that a failure further down points at the
    // panel.
    ASSERT_NEAR(f.quality_score(), c.score, 1e-4) << c.score;
    // A leftover width from an earlier text. Setting features changes the text, so the panel must
    // put this back to -1.
    panel.m_image_quality->cached_text_width = 33;
    panel.set_photo_features(&f);
    EXPECT_EQ(panel.m_features, &f);
    EXPECT_EQ(panel.m_image_quality->text, c.text) << c.score;
    // The ring keeps the untruncated score: 0.73, not 14 / 20 = 0.7.
    EXPECT_NEAR(panel.m_image_quality->fraction, c.score, 1e-4);
    EXPECT_EQ(panel.m_image_quality->color_mode, vunt::Statistic::RED_TO_GREEN);
    EXPECT_FLOAT_EQ(panel.m_image_quality->cached_text_width, -1);
  }
}

TEST(AIPanel, EditQualityIsCertaintyTimesTheExponentOfAgreement) {
  // 1 x exp(-1) is about 0.36788, and 20 times that is 7.36, cut to 7. An agreeance of 0 leaves
  // the certainty unchanged.
  const struct {
    double certainty, agreeance;
    float value;
    const char *text;
  } cases[] = {{0.5, 0, 0.5f, "10"}, {1, -1, 0.36788f, "7"}, {1, 0, 1.0f, "20"}};
  for (const auto &c : cases) {
    AIPanel panel;
    const ai::PredictionSet p = predicted(c.certainty, c.agreeance);
    panel.set_predictions(&p);
    EXPECT_EQ(panel.m_predictions, &p);
    EXPECT_NEAR(panel.m_edit_quality->fraction, c.value, 1e-5);
    EXPECT_EQ(panel.m_edit_quality->text, c.text);
    EXPECT_EQ(panel.m_edit_quality->color_mode, vunt::Statistic::BLUE_TO_VIOLET);
  }
}

TEST(AIPanel, ClearingOneBadgeLeavesTheOther) {
  AIPanel panel;
  const ai::PhotoFeatures f = scored(0.73f);
  const ai::PredictionSet p = predicted(0.5, 0);
  panel.set_photo_features(&f);
  panel.set_predictions(&p);
  // Both badges are filled before the first is cleared, so a clear that reset the whole panel
  // would show up in the edit text below.
  panel.clear_photo_features();
  EXPECT_EQ(panel.m_features, nullptr);
  EXPECT_EQ(panel.m_image_quality->text, "-");
  EXPECT_FLOAT_EQ(panel.m_image_quality->fraction, 0);
  EXPECT_EQ(panel.m_image_quality->color_mode, vunt::Statistic::RED_TO_GREEN);  // kept
  EXPECT_EQ(panel.m_edit_quality->text, "10");
  panel.clear_predictions();
  EXPECT_EQ(panel.m_predictions, nullptr);
  EXPECT_EQ(panel.m_edit_quality->text, "-");
  EXPECT_FLOAT_EQ(panel.m_edit_quality->fraction, 0);
}

}  // namespace
}  // namespace pelmora::ui::components
