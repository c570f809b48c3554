// The combo box: selection rules, opening and choosing through the Gui (the popup closes from
// inside its own dispatch), the closing click that must not reopen it, the setters' errors,
// entries removed while listed, and the grid builder.
#include <gtest/gtest.h>

#include <stdexcept>

#include "vunt/Combobox.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"
#include "vunt/Popup.h"
#include "vunt/Scroller.h"
#include "vunt/TextField.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Exercises the combo box mostly as a user does: clicks sent to the Gui open the popup, pick an
// entry and close it, while on_change records the ids reported. A popup needs a frame after it
// opens before its entries have positions, which is why open draws one and entry_centre relies on
// it. Other tests call the setters, the removal functions and the popup builder directly. The last
// two cover the lending of an entry between mirrors that share it, and the grid builder on its
// own.
struct BoxFixture : WidgetFixture {
  Combobox *box;
  std::vector<int32_t> changes;
  BoxFixture() {
    box = place<Combobox>(*root, 20, 20, 120, 24);
    box->on_change = [this](int32_t id) { changes.push_back(id); };
  }
  void fill(int n) {
    // User ids start at 100 while the box numbers its entries from 0, so a mix-up of the two shows
    // in the results.
    for (int i = 0; i < n; ++i) box->add_item("Entry " + std::to_string(i), "", uint64_t(100 + i));
  }
  void click_at(vec2 p) {
    send(button(true, p.x, p.y));
    send(button(false, p.x, p.y));
  }
  void open() {
    click_at({50, 30});
    frame();  // places the popup
  }
  // The centre of the popup's i-th entry, in Gui coordinates.
  vec2 entry_centre(int i) {
    // Takes the newest popup and walks down to its list: the popup's first child is the scroller,
    // whose content holds one child per entry. The casts are unchecked, so a popup must be open
    // and i must be below the number of entries.
    Popup *p = gui.popups.back().get();
    auto *scroller = static_cast<Scroller *>(p->children[0].get());
    auto *list = static_cast<Container *>(scroller->content());
    Component *m = list->children[size_t(i)].get();
    return m->get_absolute_position() + m->size * 0.5f;
  }
};

TEST(Combobox, FirstEntryIsSelectedAndTheLabelsAreComposed) {
  BoxFixture f;
  EXPECT_EQ(f.box->selected, -1);
  // Ids count up from 0, and the first entry added becomes the selection without a setter call.
  const int32_t a = f.box->add_item("Text", "\U000F0026", 7);
  f.box->add_item("", "\U000F0026", 8);
  f.box->add_item("Only text", "", 9);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(f.box->selected, 0);
  auto label = [&](int32_t id) { return static_cast<Label *>(f.box->item_by_id(id).children[0].get())->text(); };
  // Icon and text are joined by one blank; when either is empty the blank goes too, as the next
  // two labels show.
  EXPECT_EQ(label(0), "\U000F0026 Text");
  EXPECT_EQ(label(1), "\U000F0026");
  EXPECT_EQ(label(2), "Only text");
  EXPECT_EQ(f.box->item_by_user_id(8).id, 1);
}

TEST(Combobox, AReleaseOnAnEmptyBoxOpensNothing) {
  BoxFixture f;
  f.send(button(true, 50, 30));
  // The release counts as handled and asks for a redraw even though there is nothing to list.
  EXPECT_TRUE(f.send(button(false, 50, 30)));
  EXPECT_TRUE(f.gui.popups.empty());
  EXPECT_TRUE(f.gui.redraw_pending);
}

TEST(Combobox, ChoosingInThePopupSelectsReportsAndCloses) {
  BoxFixture f;
  f.fill(3);
  f.open();
  ASSERT_EQ(f.gui.popups.size(), 1u);
  // This pointer is good only until the choice below, which closes the popup and takes it out of
  // the Gui's list.
  Popup *p = f.gui.popups[0].get();
  EXPECT_EQ(p->pos, (vec2{20, 44}));  // under the box's bottom-left corner
  EXPECT_GE(p->size.x, 120);
  f.click_at(f.entry_centre(2));
  EXPECT_TRUE(f.gui.popups.empty());
  EXPECT_EQ(f.box->selected, 2);
  EXPECT_EQ(f.changes, (std::vector<int32_t>{2}));
  // The box must drop its own pointer along with the popup, or it would go on pointing at a closed
  // one.
  EXPECT_EQ(f.box->popup, nullptr);
  EXPECT_TRUE(f.gui.relayout_pending);
  // Without a callback the choice is still made.
  f.box->on_change = nullptr;
  f.frame();
  f.open();
  f.click_at(f.entry_centre(0));
  EXPECT_EQ(f.box->selected, 0);
}

TEST(Combobox, TheClickThatClosesThePopupDoesNotReopenIt) {
  BoxFixture f;
  f.fill(2);
  f.open();
  ASSERT_EQ(f.gui.popups.size(), 1u);
  f.send(button(true, 50, 30));  // on the box, outside the popup: closes it
  EXPECT_TRUE(f.gui.popups.empty());
  // A frame drawn while the button is still down keeps the box closed on its release.
  f.system.buttons = SDL_BUTTON_LMASK;
  f.frame();
  f.system.buttons = 0;
  EXPECT_TRUE(f.send(button(false, 50, 30)));
  EXPECT_TRUE(f.gui.popups.empty());
  // A frame drawn with the button up ends the block, so the next full click opens the popup again.
  f.frame();
  f.open();
  EXPECT_EQ(f.gui.popups.size(), 1u);
}

// Space and Return after a click on the box must not go on into the field typed in before.
TEST(Combobox, AClickOnTheBoxTakesTheKeysFromATextField) {
  BoxFixture f;
  f.fill(3);
  TextField *field = place<TextField>(*f.root, 20, 200, 150, 28);
  int submits = 0;
  field->on_submit = [&] { ++submits; };
  f.click_at({30, 210});
  f.send(text_input("a"));
  ASSERT_EQ(field->text, "a");
  f.open();
  ASSERT_EQ(f.gui.popups.size(), 1u);
  // Opening the list takes the focus from the field, so the blank and the Return that follow have
  // no field to reach.
  EXPECT_EQ(f.gui.focused, nullptr);
  f.send(text_input(" "));
  f.send(key(SDLK_RETURN));
  f.click_at(f.entry_centre(1));
  // Sent once more after the popup has closed, since closing must not hand the focus back to the
  // field.
  f.send(key(SDLK_RETURN));
  EXPECT_EQ(field->text, "a");
  EXPECT_EQ(submits, 0);
  // Exactly one change also shows that the blank and the Return chose no entry while the list was
  // open.
  EXPECT_EQ(f.changes, std::vector<int32_t>{1});
}

TEST(Combobox, TwoColumnsOfFiveEntriesMakeThreeRows) {
  BoxFixture f;
  f.fill(5);
  f.box->columns = 2;
  // Built directly and owned here, so its structure can be read without a Gui showing it.
  std::unique_ptr<Popup> p = make_combobox_popup(*f.box);
  auto *scroller = static_cast<Scroller *>(p->children[0].get());
  // The dynamic_cast gives null for any other kind of layout, which the next check catches before
  // the grid is read.
  auto *grid = dynamic_cast<GridLayout *>(static_cast<Container *>(scroller->content())->layout_object.get());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->n_cols, 2);
  // Five entries in two columns round up to three rows, the last one half filled.
  EXPECT_EQ(grid->n_rows, 3);
  EXPECT_EQ(p->anchor, f.box);
  EXPECT_EQ(scroller->modes[0], Scroller::FIXED);
}

TEST(Combobox, SettersAndLookupsRefuseUnknownIds) {
  BoxFixture f;
  f.fill(3);
  f.box->set_selected_id(2);
  EXPECT_EQ(f.box->selected_user_id(), 102u);
  // Written out instead of using EXPECT_THROW so the message can be compared; FAIL ends the test
  // if nothing is thrown.
  try {
    f.box->set_selected_id(9);
    FAIL();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "id not found.");
  }
  // A refused id leaves the earlier selection in place.
  EXPECT_EQ(f.box->selected, 2);
  try {
    f.box->set_selected_user_id(5);
    FAIL();
  } catch (const std::invalid_argument &e) {
    EXPECT_STREQ(e.what(), "user id not found.");
  }
  EXPECT_THROW(f.box->item_by_id(9), std::invalid_argument);
  EXPECT_THROW(f.box->item_by_user_id(5), std::invalid_argument);
  // -1 is the one id without an entry that is accepted here: it means no selection.
  f.box->set_selected_id(-1);
  EXPECT_EQ(f.box->selected_id(), -1);
  EXPECT_TRUE(f.changes.empty());  // setters call nothing
}

TEST(Combobox, RemovingEntriesKeepsTheSelectionOnItsEntry) {
  BoxFixture f;
  f.fill(4);
  f.box->set_selected_id(2);
  EXPECT_TRUE(f.box->remove_item(0));
  // Ids are not positions. With entry 0 gone, the selected entry is second in the list but still
  // has id 2.
  EXPECT_EQ(f.box->selected_id(), 2);
  EXPECT_TRUE(f.box->remove_item(2));
  EXPECT_EQ(f.box->selected, -1);
  // Removing the same id again finds nothing and says so by returning false instead of throwing.
  EXPECT_FALSE(f.box->remove_item(2));
  f.box->clear();
  f.lay_out(*f.box);
  // After clear and a new layout the box's own mirror must let go of the entry it showed.
  EXPECT_EQ(f.box->mirror->item, nullptr);
}

TEST(Combobox, AnEntryRemovedWhileListedOnlyClosesThePopup) {
  BoxFixture f;
  f.fill(3);
  f.open();
  // Worked out before the removal, while the list and its positions are still as they were drawn.
  const vec2 target = f.entry_centre(1);
  f.box->remove_item(1);  // the popup's mirror still shows it
  f.click_at(target);
  EXPECT_TRUE(f.gui.popups.empty());
  EXPECT_EQ(f.box->selected_id(), 0);
  EXPECT_TRUE(f.changes.empty());
}

TEST(Combobox, LendingAnEntryTwiceIsRefused) {
  // Both mirrors share one holder. Taking the entry makes the first mirror its parent, and a
  // second take throws because the holder has nothing left to lend. The holder's item pointer
  // stays readable throughout, and returning the entry makes the holder its owner again.
  auto holder = std::make_shared<stashable_uptr<ComboboxItem>>(std::make_unique<ComboboxItem>(1));
  ComboboxItemMirror a, b;
  a.item = b.item = holder;
  a.take_item();
  EXPECT_EQ(holder->item->parent, &a);
  EXPECT_THROW(b.take_item(), std::runtime_error);
  a.return_item();
  EXPECT_EQ(holder->item->parent, nullptr);
  EXPECT_NE(holder->owner, nullptr);
}

TEST(GridLayoutSpec, BuildsTheGridAndSkipsExtraWeights) {
  GridLayoutSpec spec;
  spec.columns = 5;
  spec.rows = 2;
  spec.paddings[0] = 1, spec.paddings[1] = 2, spec.paddings[2] = 3, spec.paddings[3] = 4;
  spec.gaps[0] = 6, spec.gaps[1] = 7;
  spec.fill_width = true;
  // Six weights for five columns: the sixth is dropped with a message on stdout, and the fifth
  // column keeps weight 5.
  spec.col_weights = {1, 2, 3, 4, 5, 6};
  spec.spans = {{0, 1, 2, 1}};
  testing::internal::CaptureStdout();
  auto grid = make_grid_layout(spec);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "More col weights than cols!\n");
  EXPECT_EQ(grid->cols[4].weight, 5);
  // The fourth padding is the left one, and the second gap lies between rows.
  EXPECT_EQ(grid->padding_left, 4);
  EXPECT_EQ(grid->row_gap, 7);
  EXPECT_TRUE(grid->can_grow[0] && grid->can_shrink[0]);
  EXPECT_FALSE(grid->can_grow[1]);
  ASSERT_NE(grid->find_cell(0, 1), nullptr);
  // Unlike the surplus column weight, which was skipped, a row weight of -1 is refused with an
  // exception.
  spec.row_weights = {-1};
  EXPECT_THROW(make_grid_layout(spec), std::out_of_range);
}

}  // namespace
