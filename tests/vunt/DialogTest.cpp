// Dialogs: their parts by kind, the button count kept within four, Return pressing the last
// button once, Escape and an outside press closing them, and building before showing.
#include <gtest/gtest.h>

#include "vunt/Button.h"
#include "vunt/Dialog.h"
#include "vunt/Label.h"
#include "vunt/Popup.h"
#include "vunt/TextField.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

// Builds dialogs from a DialogSpec and works them through the Gui with keys and presses. The spec
// made here, with a prefilled field and two buttons, is the common case, and tests change a copy
// where they need another. create_dialog builds a dialog and shows it in one call, while
// build_dialog leaves the popup with the caller until add_popup takes it. The DialogParts returned
// hold raw pointers into the popup, so they are usable only while it exists. Position and size are
// checked after a frame has laid the popup out.
DialogSpec rename_spec() {
  DialogSpec s;
  s.kind = DialogSpec::WITH_FIELD;
  s.title = "\U000F1C18";
  s.message = "Rename preset 'a' to ... ?";
  s.field_text = "a";
  s.submit_on_enter = true;
  s.button_count = 2;
  s.buttons[0] = {"\U000F073A", "Cancel"};
  s.buttons[1] = {"\U000F17A5", "Rename"};
  return s;
}

TEST(Dialog, PartsByKind) {
  WidgetFixture f;
  DialogParts d = create_dialog(&f.gui, rename_spec());
  ASSERT_NE(d.field, nullptr);
  EXPECT_EQ(d.field->text, "a");
  // The cursor stands behind the prefilled text, so typing appends to it.
  EXPECT_EQ(d.field->cursor, 1);
  EXPECT_EQ(f.gui.focused, d.field);
  EXPECT_EQ(d.button_count, 2);
  EXPECT_EQ(d.buttons[1]->text_layout.text, "Rename");
  EXPECT_EQ(d.title->text_size_index(), 4);  // a single glyph: large
  EXPECT_EQ(d.popup->name, "Dialog");
  EXPECT_EQ(f.gui.popups.size(), 1u);
  DialogSpec plain;
  // Any kind other than the one with a field would do here; the field pointer then stays null.
  plain.kind = 2;
  plain.message = "Delete?";
  // One more than a dialog holds; the count is cut to four rather than refused.
  plain.button_count = 5;
  DialogParts p = create_dialog(&f.gui, std::move(plain));
  EXPECT_EQ(p.field, nullptr);
  EXPECT_EQ(p.button_count, 4);
  EXPECT_FALSE(p.title->flags & Component::VISIBLE);  // no title row
  // The title component exists even without a title text. It is hidden, and its height is limited
  // to 0 so that it leaves no empty row.
  EXPECT_EQ(p.title->max_size_request.y, 0);
}

TEST(Dialog, ReturnPressesTheLastButtonOnce) {
  WidgetFixture f;
  DialogParts d = create_dialog(&f.gui, rename_spec());
  int renames = 0, cancels = 0;
  d.buttons[1]->on_click = [&] { ++renames; };
  d.buttons[0]->on_click = [&] { ++cancels; };
  // The field has had the focus since the dialog was shown, so the text arrives without a click.
  f.send(text_input("b"));
  EXPECT_EQ(d.field->text, "ab");
  f.send(key(SDLK_RETURN));
  // The key passes through both the field and the dialog, yet the button may be pressed just once.
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(cancels, 0);
  f.send(key(SDLK_ESCAPE));
  EXPECT_TRUE(f.gui.popups.empty());
  DialogSpec none = rename_spec();
  // With no buttons there is no last one, so Return must not index the array at count - 1.
  none.button_count = 0;
  DialogParts n = create_dialog(&f.gui, std::move(none));
  f.send(key(SDLK_RETURN));  // nothing to press
  EXPECT_EQ(n.button_count, 0);
}

TEST(Dialog, AnOutsidePressClosesAndReachesTheRoot) {
  WidgetFixture f;
  Probe *below = place<Probe>(*f.root, 0, 0, 20, 20);
  create_dialog(&f.gui, rename_spec());
  // Lays out and places the popup first, so that the press at (5, 5) falls outside it.
  f.frame();
  ASSERT_EQ(f.gui.popups.size(), 1u);
  f.send(button(true, 5, 5));
  EXPECT_TRUE(f.gui.popups.empty());
  // The closing press is not swallowed: the component under it still gets its button-down.
  EXPECT_EQ(below->count("down"), 1);
}

TEST(Dialog, BuiltFirstShownLaterAndPlacedAgain) {
  WidgetFixture f;
  BuiltDialog b = build_dialog(rename_spec());
  EXPECT_EQ(b.parts.popup, b.popup.get());
  f.send(motion(40, 30));
  // Ownership moves to the Gui, which returns a raw pointer to the same popup that parts refers
  // to.
  Popup *p = f.gui.add_popup(std::move(b.popup));
  p->placement.pivot_x = p->placement.pivot_y = 10;
  f.gui.place_at_mouse(*p);
  f.frame();
  // A pivot of 10 puts a tenth of the width left of the mouse, but not beyond the window's edge:
  // at x = 40 a width of 320 gives 8, while 560 would give -16 and ends at 0.
  EXPECT_NEAR(p->pos.x, std::max(0.0f, 40 - 0.1f * p->size.x), 1);
  EXPECT_GE(p->size.x, 320);
  EXPECT_LE(p->size.x, 560);
}

TEST(Dialog, LaysOutWithoutErrorsAndPushesItsButtonsRight) {
  WidgetFixture f;
  DialogSpec untitled;
  untitled.message = "Delete?";
  untitled.button_count = 1;
  for (DialogSpec spec : {rename_spec(), untitled}) {
    // Reads the title before the spec is moved into create_dialog. The loop works on copies, so
    // the move does no harm to untitled.
    SCOPED_TRACE(spec.title.empty() ? "without a title" : "with a title and a field");
    // Layout errors are printed to stdout, so the test captures it and searches the text.
    testing::internal::CaptureStdout();
    DialogParts d = create_dialog(&f.gui, std::move(spec));
    f.frame();
    // Lays the same dialog out a second time, now starting from the sizes the first pass left
    // behind.
    f.gui.request_relayout();
    f.frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("LayoutError"), std::string::npos) << out;
    // The spacer takes the room the buttons leave; the last one ends at the row's right edge.
    const Button *last = d.buttons[d.button_count - 1];
    const Component *row = last->parent;
    EXPECT_EQ(last->pos.x + last->size.x, row->size.x);
    // Without this a row shrunk to fit its buttons would pass the check above as well.
    EXPECT_GT(row->size.x, 250);
    d.popup->close();
  }
}

}  // namespace
