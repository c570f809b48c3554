// The toolbar: its children and columns, the rating filter's mask rule, the filter controls
// with and without an open sequence, the re-render indicator, and the icon's mip chain.
#include "pelmora/ui/components/Toolbar.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pelmora/logging.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/ui/components/IconMipChain.h"
#include "support/log_capture.h"
#include "vunt/Button.h"
#include "vunt/GridLayout.h"
#include "vunt/Image.h"
#include "vunt/Label.h"
#include "vunt/Rating.h"
#include "vunt/RerenderIndicator.h"
#include "window_fixture.h"

namespace {

using pelmora::ui::components::rating_mask_after_star_click;
using pelmora_test::WindowFixture;

TEST(Toolbar, SevenChildrenWithTheirTextsAndTwoWideLabels) {
  // The capture starts before the fixture because the toolbar is built together with the window.
  // Started afterwards, it would miss the line about the number of grid children.
  pm_test::LogCapture log(pelmora::log::pm());
  WindowFixture f;
  pelmora::ui::components::Toolbar &t = *f.window->toolbar;
  EXPECT_EQ(t.name, "Toolbar");
  ASSERT_EQ(t.children.size(), 7u);
  EXPECT_EQ(t.grid->n_cols, 7);
  bool logged = false;
  for (const auto &line : log.lines()) logged |= line.text == "Grid children: 7";
  EXPECT_TRUE(logged);
  // Children are addressed by position here and the cast is unchecked, so reordering the toolbar's
  // children means updating these indices as well.
  EXPECT_EQ(static_cast<vunt::Label *>(t.children[1].get())->text(), "Pelmora");
  EXPECT_EQ(t.grid_tab->text_layout.text, "Grid");
  EXPECT_EQ(t.develop_tab->text_layout.text, "Develop");
  EXPECT_EQ(t.configuration_tab->text_layout.text, "Config");
  EXPECT_EQ(t.tips_button->text_layout.text, "Tips");
  EXPECT_EQ(t.children[6].get(), t.tips_button);
  EXPECT_EQ(t.children[4].get(), t.status_label);
  EXPECT_EQ(t.children[5].get(), t.message_label);
  EXPECT_FALSE(t.rerender_indicator_shown());
  EXPECT_EQ(t.rating_filter->rating, -1);
  EXPECT_TRUE(t.rejected_toggle->selected);
  EXPECT_TRUE(t.not_rejected_toggle->selected);
}

// Bit n of the mask stands for rating n, from 0 for unrated to 5. Clicking star s keeps bits s to
// 5: for star 4, 0x3F << 4 is 0x3F0, and its low six bits are 0x30. If the low bits already have
// that value, the click brings all six back.
TEST(Toolbar, RatingMaskAfterAStarClick) {
  struct Case {
    uint32_t mask;
    int star;
    uint32_t after;
  };
  // In the row with 0x1C0 the mask starts as 0x1FF. Star 3 turns the low six bits from 0x3F into
  // 0x38 while 0x1C0 stays, which gives 0x1F8.
  const Case cases[] = {
      {0x3F, 4, 0x30},          // ratings 4 and 5
      {0x30, 4, 0x3F},          // the same star again: every rating
      {0x30, 2, 0x3C},          // ratings 2 to 5
      {0x3F, 1, 0x3E},          // hides the unrated only
      {0x3F, 5, 0x20},
      {0x1C0 | 0x3F, 3, 0x1C0 | 0x38},  // bits above the low six are kept
      {0x100 | 0x38, 3, 0x100 | 0x3F},
  };
  for (const Case &c : cases)
    EXPECT_EQ(rating_mask_after_star_click(c.mask, c.star), c.after) << std::hex << c.mask << " star " << c.star;
}

TEST(Toolbar, WithoutASequenceTheFilterOnlyFlipsItsLook) {
  WindowFixture f;
  pelmora::ui::components::Toolbar &t = *f.window->toolbar;
  t.rejected_toggle->click();
  EXPECT_FALSE(t.rejected_toggle->selected);
  // Calls the handler directly, as a click on star 3 would. With no sequence there is no mask to
  // change, so the shown rating stays at -1 and no filter change is announced.
  t.rating_filter->on_rate(3);
  EXPECT_EQ(t.rating_filter->rating, -1);
  EXPECT_EQ(f.recorder.filter_changes, 0);
}

TEST(Toolbar, WithASequenceTheFilterChangesItAndAnnouncesIt) {
  WindowFixture f;
  pelmora::photo::EditSequence seq(std::filesystem::temp_directory_path(), false, false, {});
  // The application gets a plain pointer to a local object, which therefore has to be cleared
  // again before the test ends.
  f.test_app.sequence = &seq;
  pelmora::ui::components::Toolbar &t = *f.window->toolbar;

  t.rating_filter->on_rate(4);
  EXPECT_EQ(seq.filter_rating_mask, 0x30u);
  t.rating_filter->on_rate(4);
  EXPECT_EQ(seq.filter_rating_mask, 0x3Fu);
  // From 0x3F, star 4 gives 0x30. Star 2 is a different star, so it sets its own range, 0x3C,
  // instead of restoring every rating.
  t.rating_filter->on_rate(4);
  t.rating_filter->on_rate(2);
  EXPECT_EQ(seq.filter_rating_mask, 0x3Cu);
  EXPECT_EQ(t.rating_filter->rating, -1);  // the plugin shows the sequence's filter, not the click
  EXPECT_EQ(f.recorder.filter_changes, 4);

  // The two toggles own separate bits of filter_flags. Turning this one off leaves 0x1, the bit of
  // the rejected toggle, which the next two clicks clear and set again.
  t.not_rejected_toggle->click();  // only rejected photos
  EXPECT_EQ(seq.filter_flags, 0x1);
  t.rejected_toggle->click();  // nothing
  EXPECT_EQ(seq.filter_flags, 0x0);
  t.rejected_toggle->click();
  EXPECT_EQ(seq.filter_flags, 0x1);
  // Four star clicks and three toggle clicks make seven announcements, including the click that
  // leaves nothing selected.
  EXPECT_EQ(f.recorder.filter_changes, 7);
  // The sequence is declared after the fixture and so is destroyed first. Without this line the
  // application would hold a dangling pointer while the fixture is torn down.
  f.test_app.sequence = nullptr;
}

TEST(Toolbar, RerenderIndicatorComesAndGoesWithItsColumn) {
  WindowFixture f;
  pelmora::ui::components::Toolbar &t = *f.window->toolbar;
  // The pointer is taken while the indicator is still hidden, so the later comparisons prove that
  // the same object is shown and then put away.
  vunt::RerenderIndicator *indicator = t.rerender_indicator;
  // The return value tells whether anything changed, which is why an identical second call returns
  // false and adds no second child.
  EXPECT_TRUE(t.show_rerender_indicator(true));
  EXPECT_FALSE(t.show_rerender_indicator(true));  // already shown
  ASSERT_EQ(t.children.size(), 8u);
  EXPECT_EQ(t.children.back().get(), indicator);
  EXPECT_EQ(t.grid->n_cols, 8);
  // Runs a frame with the eighth column in place; the last line does the same after its removal,
  // so both layouts are exercised.
  f.frame();
  EXPECT_TRUE(t.show_rerender_indicator(false));
  EXPECT_EQ(t.children.size(), 7u);
  EXPECT_EQ(t.grid->n_cols, 7);
  EXPECT_EQ(t.rerender_indicator, indicator);  // held, not destroyed
  f.frame();
}

TEST(Toolbar, IndicatorShownFromTheStartWhenTheSettingIsOn) {
  WindowFixture f;
  f.test_app.settings.debug_rerender_indicator.set(true);
  // The fixture's own toolbar was built before the setting changed, so a second one is constructed
  // to see the setting at construction.
  pelmora::ui::components::Toolbar t(f.app(), f.window.get());
  EXPECT_EQ(t.children.size(), 8u);
  EXPECT_EQ(t.grid->n_cols, 8);
  // This count leaves out the indicator: it stays 7 although the toolbar already has 8 children.
  EXPECT_EQ(t.children_at_construction, 7);
}

TEST(IconMipChain, EveryLevelAveragesItsFourParents) {
  // 512 is 2 to the 9th, and halving down to 1 x 1 gives 10 levels. Together they hold 349525
  // pixels, or 1398100 bytes at 4 bytes a pixel.
  EXPECT_EQ(pelmora::ui::components::icon_mip_levels(512, 512), 10);
  std::vector<uint8_t> big(512 * 512 * 4, 200);
  EXPECT_EQ(pelmora::ui::components::build_icon_mip_chain(big.data(), 512, 512).size(), 1398100u);

  // 4 x 4: level 1 from 2 x 2 blocks, rounded down; level 2 from level 1.
  std::vector<uint8_t> px(4 * 4 * 4);
  // The pattern varies from byte to byte, so mixing up channels or neighbouring pixels would
  // change the averages.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) % 251);
  const std::vector<uint8_t> chain = pelmora::ui::components::build_icon_mip_chain(px.data(), 4, 4);
  // Levels lie back to back: 16 pixels fill bytes 0 to 63, level 1 starts at 64 and the single
  // pixel of level 2 at 80.
  ASSERT_EQ(chain.size(), size_t((16 + 4 + 1) * 4));
  auto at = [&](size_t x, size_t y, size_t c) { return uint32_t(px[(y * 4 + x) * 4 + c]); };
  for (size_t y = 0; y < 2; ++y)
    for (size_t x = 0; x < 2; ++x)
      for (size_t c = 0; c < 4; ++c) {
        // The sum is formed in 32 bits so that four bytes cannot overflow, and the shift rounds
        // down. Channel 1 of the first block has 37, 185, 127 and 24, which add up to 373 and give
        // 93.
        const uint32_t want = (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                               at(2 * x + 1, 2 * y + 1, c)) >> 2;
        EXPECT_EQ(chain[64 + (y * 2 + x) * 4 + c], want);
      }
  for (size_t c = 0; c < 4; ++c) {
    // Level 2 is computed from the already rounded bytes of level 1, not from the 16 source
    // pixels, so the rounding carries over.
    const uint8_t *l1 = chain.data() + 64;
    EXPECT_EQ(chain[80 + c], (uint32_t(l1[c]) + l1[4 + c] + l1[8 + c] + l1[12 + c]) >> 2);
  }
}

TEST(IconMipChain, OnlySquarePowersOfTwo) {
  struct Case {
    uint32_t w, h;
    uint8_t levels;
  };
  // Zero levels means the size is refused. 100 x 100 is square but no power of two, 512 x 256 has
  // powers of two but is not square, and 128 is 2 to the 7th, hence 8 levels.
  const Case cases[] = {{1, 1, 1}, {2, 2, 2}, {128, 128, 8}, {100, 100, 0}, {512, 256, 0}, {0, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(pelmora::ui::components::icon_mip_levels(c.w, c.h), c.levels) << c.w << "x" << c.h;
    // The 4 extra bytes keep the vector non-empty, so data() points at real storage even for 0 x
    // 0. The cast widens the product before it can overflow 32 bits.
    std::vector<uint8_t> px(size_t(c.w) * c.h * 4 + 4);
    EXPECT_EQ(pelmora::ui::components::build_icon_mip_chain(px.data(), c.w, c.h).empty(), c.levels == 0);
  }
}

TEST(Toolbar, AnIconOfAnotherSizeShowsNoneAndWarnsOnce) {
  pm_test::LogCapture log(pelmora::log::pm());
  WindowFixture f;
  std::vector<uint8_t> px(100 * 60 * 4, 255);
  f.window->toolbar->set_icon(px.data(), 100, 60);
  // 0xFFFF is the handle value that stands for no icon.
  EXPECT_EQ(f.window->toolbar->icon_handle, 0xFFFF);
  int warnings = 0;
  for (const auto &line : log.lines())
    warnings += line.level == spdlog::level::warn && line.text.find("Logo is 100 x 60") != std::string::npos;
  // The capture also covers the window's construction, so a size warning raised there with the
  // same text would be counted as well.
  EXPECT_EQ(warnings, 1);
}

}  // namespace
