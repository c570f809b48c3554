// The export panel: its preview of destination names, the job count, what it reads into the
// export settings, and counter values typed beyond their fields.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/ui/components/ExportPanel.h"
#include "vunt/Button.h"
#include "vunt/Checkbox.h"
#include "vunt/Combobox.h"
#include "vunt/Label.h"
#include "vunt/Slider.h"
#include "vunt/TextField.h"
#include "vunt/Popup.h"
#include "vunt/vunt_test_support.h"

namespace pelmora::ui::components {
namespace {

// Drives an ExportPanel directly, with no window for most cases: photos feed edits into it,
// controls are set by hand or through their callbacks, and the results are read from the preview
// labels, the queue button and read_settings(). Preview text changes only when something triggers
// a rebuild, so the order of setting and notifying matters throughout. The last test instead puts
// a panel in a popup and checks the sizes that a frame gives it.
class ExportPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 12; ++i) {
      auto p = std::make_shared<photo::Photo>("/photos/IMG_" + std::to_string(100 + i) + ".nef");
      p->edits.push_back(std::make_shared<photo::Edit>(p));
      photos.push_back(p);
    }
    panel.m_path->set_text("/out");
  }
  void TearDown() override {
    // Each edit was built from the photo that lists it, so the lists are emptied here to undo that
    // mutual link. The panel, declared after the photos, is destroyed before them.
    for (auto &p : photos) p->edits.clear();
  }
  void add(int n) {
    // Indexing by the panel's own count makes successive calls continue where the last stopped:
    // add(2) then add(1) hands over photos 0, 1 and 2. This holds only while the panel still
    // accepts edits, since the count stops at ten.
    for (int i = 0; i < n; ++i) panel.add_edit(photos[panel.m_edit_count]->edits[0]);
  }
  std::vector<std::string> preview() const {
    std::vector<std::string> out;
    for (vunt::Label *l : panel.m_preview_paths) out.push_back(l->text());
    return out;
  }
  void type_into(vunt::TextField &f, const std::string &text) {
    f.text = text;  // as typed: no clamping
    // Assigning the text does not run the callback, so it is called by hand as typing would.
    if (f.on_edit) f.on_edit();
  }

  std::vector<std::shared_ptr<photo::Photo>> photos;
  ExportPanel panel;
};

TEST_F(ExportPanelTest, PreviewsTheFirstThreeNames) {
  panel.update_preview();
  EXPECT_EQ(preview(), (std::vector<std::string>{"", "", ""}));
  panel.set_job_count(0);
  EXPECT_EQ(panel.m_queue_button->text_layout.text, "Queue 0 Export Jobs");

  add(2);
  panel.update_preview();
  EXPECT_EQ(preview(), (std::vector<std::string>{"/out/0000.jpg", "/out/0001.jpg", ""}));

  add(1);
  // No explicit update follows the third edit: the edit callbacks of the two text fields rebuild
  // the preview.
  type_into(*panel.m_prefix, "trip_");
  type_into(*panel.m_suffix, "_web");
  panel.m_digits->set_integer(3);
  panel.m_start->set_integer(7);
  panel.m_step->set_integer(5);
  EXPECT_EQ(preview()[0], "/out/trip_0000_web.jpg") << "integer fields refresh on submit only";
  // One submit picks up all three integer fields: start 7, step 5 and three digits give 007, 012
  // and 017.
  panel.m_step->on_submit();
  EXPECT_EQ(preview(), (std::vector<std::string>{"/out/trip_007_web.jpg", "/out/trip_012_web.jpg",
                                                 "/out/trip_017_web.jpg"}));
  // The state is set before the callback because calling on_change directly does not tick the box.
  // The original stem then replaces prefix, counter and suffix alike.
  panel.m_use_original_name->checked = true;
  panel.m_use_original_name->on_change(true);
  EXPECT_EQ(preview(), (std::vector<std::string>{"/out/IMG_100.jpg", "/out/IMG_101.jpg", "/out/IMG_102.jpg"}));
}

TEST_F(ExportPanelTest, HoldsTenEditsAndCountsAll) {
  int counted = 0;
  for (auto &p : photos) {
    panel.add_edit(p->edits[0]);
    ++counted;
  }
  // The job count is passed in separately from the edits held, so the button can say 12 while the
  // panel keeps ten.
  panel.set_job_count(counted);
  EXPECT_EQ(panel.m_edit_count, 10);
  EXPECT_EQ(panel.m_queue_button->text_layout.text, "Queue 12 Export Jobs");
  panel.update_preview();
  EXPECT_EQ(preview()[2], "/out/0002.jpg");
}

TEST_F(ExportPanelTest, ReadsTheControlsIntoTheSettings) {
  ExportSettings s = panel.read_settings();
  EXPECT_EQ(s.bit_depth, 8);
  EXPECT_EQ(s.quality, 85);
  EXPECT_TRUE(s.save_exif);
  EXPECT_EQ(s.digits, 4);
  EXPECT_EQ(s.start, 0);
  EXPECT_EQ(s.step, 1);
  EXPECT_EQ(s.directory, "/out");
  panel.m_bit_depth->set_selected_id(4);
  // The fraction is dropped, not rounded: 92.7 must read as 92, where rounding would give 93.
  panel.m_quality->value = 92.7f;
  panel.m_save_exif->checked = false;
  s = panel.read_settings();
  EXPECT_EQ(s.bit_depth, 12);
  EXPECT_EQ(s.quality, 92);
  EXPECT_FALSE(s.save_exif);
}

TEST_F(ExportPanelTest, CounterValuesTypedOutOfRangeAreClampedAndMarked) {
  struct Case {
    vunt::TextField *field;
    std::string typed;
    int expected;
  };
  // The rows show the limits: digits 1 to 6, start at most 65535, step 1 to 1000. A start of 70000
  // cut to 16 bits would come out as 4464, which the clamped 65535 rules out.
  const Case cases[] = {
      {panel.m_digits, "300", 6}, {panel.m_digits, "0", 1},   {panel.m_start, "100000", 65535},
      {panel.m_start, "70000", 65535}, {panel.m_step, "0", 1}, {panel.m_step, "5000", 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    c.field->text = c.typed;
    // Starts true so that only a write by read_settings() can make it false.
    bool in_range = true;
    const ExportSettings s = panel.read_settings(&in_range);
    const int got = c.field == panel.m_digits ? s.digits : c.field == panel.m_start ? s.start : s.step;
    EXPECT_EQ(got, c.expected) << "nothing wraps";
    EXPECT_FALSE(in_range);
    EXPECT_TRUE(c.field->flags & vunt::Component::INVALID);
    c.field->set_integer(c.expected);
    // The flag still holds false from the first read, so this also proves that a read in range
    // writes true and clears the field's mark.
    panel.read_settings(&in_range);
    EXPECT_TRUE(in_range);
    EXPECT_FALSE(c.field->flags & vunt::Component::INVALID);
  }
}

}  // namespace
}  // namespace pelmora::ui::components

namespace pelmora::ui::components {
namespace {

TEST(ExportPanelLayoutTest, LaysOutWholeInAPopup) {
  vunt_test::WidgetFixture f;
  f.gui.set_root_size({1200, 800});
  auto popup = std::make_unique<vunt::Popup>();
  popup->placement.target_x = popup->placement.target_y = 50;
  auto *panel = static_cast<ExportPanel *>(popup->add(std::make_unique<ExportPanel>()));
  panel->m_path->set_text("/out/export_album");
  panel->set_job_count(3);
  // The move leaves the local pointer null, so the popup is reached through the returned one; the
  // raw panel pointer stays usable because the popup owns the panel.
  vunt::Popup *p = f.gui.add_popup(std::move(popup));
  f.frame();
  EXPECT_GT(p->size.x, 400);
  EXPECT_GT(p->size.y, 300);
  EXPECT_GT(panel->m_queue_button->size.x, 50);
  EXPECT_GT(panel->m_preview_paths[0]->size.y, 5);
  EXPECT_GT(panel->m_path->size.x, 200);
  for (auto &c : panel->children) EXPECT_GT(c->size.x, 0) << c->name;
}

}  // namespace
}  // namespace pelmora::ui::components
