// The text field through the Gui's event road: caret moves over multi-byte code points, word
// and line deletion, paste (once per key press, whatever lock keys are on, valid UTF-8, within
// the capacity), submit and Tab, integer mode with its arrows, clicks, typing only into the
// focused field, the caret positions of one measuring pass, and scrolling to the caret.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/vg/command.h"
#include "vunt/Popup.h"
#include "vunt/TextField.h"
#include "vunt/Utf8.h"
#include "vunt_test_support.h"

using namespace vunt;
using namespace vunt_test;

namespace {

struct FieldFixture : WidgetFixture {
  TextField *field;
  int edits = 0, submits = 0, tabs = 0;
  FieldFixture() {
    field = place<TextField>(*root, 10, 10, 200, 28);
    field->on_edit = [this] { ++edits; };
    field->on_submit = [this] { ++submits; };
    field->on_tab = [this] { ++tabs; };
    frame();  // the position table
    send(button(true, 20, 20));
    send(button(false, 20, 20));
  }
  void set(const std::string &text) {
    field->set_text(text);
    field->cursor = int32_t(field->text.size());
  }
  bool press(SDL_Keycode k, Uint16 mod = 0) { return send(key(k, true, mod)); }
  bool type(const char *t) { return send(text_input(t)); }
};

TEST(TextField, ClickFocusesAndTypingGoesToTheCaret) {
  FieldFixture f;
  ASSERT_EQ(f.gui.focused, f.field);
  EXPECT_TRUE(f.type("ab"));
  EXPECT_TRUE(f.press(SDLK_LEFT));
  EXPECT_TRUE(f.type("X"));
  EXPECT_EQ(f.field->text, "aXb");
  EXPECT_EQ(f.field->cursor, 2);
  EXPECT_EQ(f.edits, 2);
}

TEST(TextField, CaretAndBackspaceStepOverWholeCodePoints) {
  FieldFixture f;
  f.set("a\xC3\xA9z");  // aéz
  f.field->cursor = 1;
  EXPECT_TRUE(f.press(SDLK_RIGHT));
  EXPECT_EQ(f.field->cursor, 3);
  EXPECT_TRUE(f.press(SDLK_BACKSPACE));
  EXPECT_EQ(f.field->text, "az");
  EXPECT_EQ(f.field->cursor, 1);
  f.set("\xE2\x82\xAC");  // the euro sign
  EXPECT_TRUE(f.press(SDLK_LEFT));
  EXPECT_EQ(f.field->cursor, 0);
  EXPECT_TRUE(f.press(SDLK_DELETE));
  EXPECT_EQ(f.field->text, "");
  for (SDL_Keycode k : {SDLK_HOME, SDLK_UP, SDLK_END, SDLK_DOWN}) EXPECT_TRUE(f.press(k));
}

TEST(TextField, WordAndLineDeletion) {
  struct Case {
    const char *text;
    Uint16 mod;
    std::vector<std::string> after;  // after each press
  };
  const Case cases[] = {
      {"foo bar-baz", SDL_KMOD_LCTRL, {"foo bar-", "foo bar", "foo ", "foo", ""}},
      {"a -b", SDL_KMOD_LALT, {"a ", "a", ""}},
      {"snake_case word", SDL_KMOD_RCTRL, {"snake_case ", "snake_case", "snake_", "snake"}},
      {"one two", SDL_KMOD_LGUI, {""}},
  };
  for (const Case &c : cases) {
    FieldFixture f;
    f.set(c.text);
    for (const std::string &expected : c.after) {
      EXPECT_TRUE(f.press(SDLK_BACKSPACE, c.mod));
      EXPECT_EQ(f.field->text, expected) << c.text;
      EXPECT_EQ(f.field->cursor, int32_t(expected.size()));
    }
  }
  FieldFixture f;  // the system key keeps what follows the caret
  f.set("keep this");
  f.field->cursor = 5;
  f.press(SDLK_BACKSPACE, SDL_KMOD_RGUI);
  EXPECT_EQ(f.field->text, "this");
  EXPECT_EQ(f.field->cursor, 0);
}

TEST(TextField, PasteOnceLeavesCtrlToShortcutsAndRepairsBadText) {
  FieldFixture f;
  f.system.clipboard = "paste";
  EXPECT_FALSE(f.press(SDLK_v, SDL_KMOD_LCTRL));  // not consumed, pasted once
  EXPECT_EQ(f.field->text, "paste");
  EXPECT_EQ(f.edits, 1);
  EXPECT_FALSE(f.press(SDLK_a, SDL_KMOD_LCTRL));
  EXPECT_EQ(f.field->text, "paste");
  f.set("");
  f.system.clipboard = "a\xFF\xC3z";  // not UTF-8
  f.press(SDLK_v, SDL_KMOD_LCTRL);
  EXPECT_EQ(f.field->text, "a\xEF\xBF\xBD\xEF\xBF\xBDz");
  EXPECT_EQ(f.field->cursor, int32_t(f.field->text.size()));
}

TEST(TextField, CtrlVPastesWithLockKeysOnButNotWithAnotherModifier) {
  struct Case {
    const char *name;
    Uint16 mod;
    bool pastes;
  };
  const Case cases[] = {
      {"Ctrl", SDL_KMOD_LCTRL, true},
      {"right Ctrl", SDL_KMOD_RCTRL, true},
      {"Num Lock on", SDL_KMOD_LCTRL | SDL_KMOD_NUM, true},
      {"Caps Lock on", SDL_KMOD_LCTRL | SDL_KMOD_CAPS, true},
      {"every lock on", SDL_KMOD_LCTRL | SDL_KMOD_NUM | SDL_KMOD_CAPS | SDL_KMOD_SCROLL, true},
      {"Shift", SDL_KMOD_LCTRL | SDL_KMOD_SHIFT, false},
      {"Alt", SDL_KMOD_LCTRL | SDL_KMOD_RALT, false},
      {"system key", SDL_KMOD_LCTRL | SDL_KMOD_LGUI, false},
      {"Shift with Num Lock", SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT | SDL_KMOD_NUM, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FieldFixture f;
    f.system.clipboard = "clip";
    EXPECT_FALSE(f.press(SDLK_v, c.mod));  // never consumed: shortcuts see every Ctrl combination
    EXPECT_EQ(f.field->text, c.pastes ? "clip" : "");
    EXPECT_EQ(f.edits, c.pastes ? 1 : 0);
  }
}

TEST(TextField, CapacityKeepsWholeCodePoints) {
  FieldFixture f;
  f.field->max_length = 5;
  f.set("abcd");
  f.type("xyz");
  EXPECT_EQ(f.field->text, "abcdx");
  f.type("q");
  EXPECT_EQ(f.field->text, "abcdx");
  f.set("abcd");
  f.type("\xC3\xA9");  // two bytes into room for one: nothing
  EXPECT_EQ(f.field->text, "abcd");
  f.field->max_length = 7;
  f.type("\xC3\xA9\xC3\xA9");
  EXPECT_EQ(f.field->text, "abcd\xC3\xA9");
  EXPECT_THROW(f.field->insert_at(100, "x"), std::out_of_range);
}

TEST(TextField, ReturnSubmitsTabTabsKeypadEnterAndEscape) {
  FieldFixture f;
  EXPECT_TRUE(f.press(SDLK_RETURN));
  EXPECT_TRUE(f.press(SDLK_RETURN2));
  EXPECT_EQ(f.submits, 2);
  EXPECT_TRUE(f.press(SDLK_KP_ENTER));
  EXPECT_EQ(f.submits, 2);
  EXPECT_TRUE(f.press(SDLK_TAB));
  EXPECT_EQ(f.tabs, 1);
  EXPECT_TRUE(f.press(SDLK_x));  // printable keys arrive as text input
  // Escape is left to the Gui: it closes the dialog the field lives in.
  Popup *p = f.popup(0, 0, 300, 100);
  TextField *in_popup = place<TextField>(*p, 10, 10, 100, 28);
  in_popup->focus();
  EXPECT_TRUE(f.press(SDLK_ESCAPE));
  EXPECT_TRUE(f.gui.popups.empty());
}

TEST(TextField, TypingReachesOnlyTheFocusedField) {
  FieldFixture f;
  TextField *other = place<TextField>(*f.root, 10, 60, 200, 28);
  f.send(motion(20, 70));  // the pointer over the other field, the focus in the first
  EXPECT_TRUE(f.type("a"));
  EXPECT_EQ(f.field->text, "a");
  EXPECT_EQ(other->text, "");
  f.gui.focused = nullptr;
  EXPECT_FALSE(f.type("b"));
  EXPECT_EQ(other->text, "");
  EXPECT_FALSE(f.press(SDLK_BACKSPACE));
  EXPECT_EQ(f.field->text, "a");
}

TEST(TextField, IntegerModeClampsAndSteps) {
  FieldFixture f;
  f.field->set_integer_range(0, 10);
  f.field->set_text("42abc");
  EXPECT_EQ(f.field->text, "10");
  f.field->set_text("-3");
  EXPECT_EQ(f.field->get_integer(), 0);
  f.field->set_integer_range(1, 100);
  f.field->set_integer(100);
  const float w = f.field->size.x, h = f.field->size.y;
  const float ax = 10 + w - 11;
  EXPECT_TRUE(f.send(button(true, ax, 10 + h / 4)));  // up at the top: consumed, unchanged
  EXPECT_EQ(f.field->text, "100");
  EXPECT_EQ(f.submits, 0);
  f.send(button(false, ax, 10 + h / 4));
  EXPECT_TRUE(f.send(button(true, ax, 10 + 3 * h / 4)));
  EXPECT_EQ(f.field->text, "99");
  EXPECT_EQ(f.submits, 1);
  TextField plain("7x");
  EXPECT_EQ(plain.get_integer(), 7);  // outside integer mode a safe reading, not an abort
}

TEST(TextField, ClicksPlaceTheCaretByGlyphs) {
  FieldFixture f;
  f.set("abcdef");
  f.frame();
  const float p = f.theme().text_field_padding[0];
  const TextField &t = *f.field;
  ASSERT_EQ(t.positions.size(), 7u);
  EXPECT_EQ(t.caret_index_at(p - 1), 0);
  EXPECT_EQ(t.caret_index_at(p + t.text_width + 1), 6);
  // Just past the middle of 'c' the caret goes after it.
  const float mid_c = p + t.positions[2] + t.glyph_width_at(2) / 2;
  EXPECT_EQ(t.caret_index_at(mid_c - 0.5f), 2);
  EXPECT_EQ(t.caret_index_at(mid_c + 0.5f), 3);
  EXPECT_FLOAT_EQ(t.glyph_width_at(6), f.theme().text_size(2) / 2);
  f.send(button(true, 10 + p - 2, 20));
  EXPECT_EQ(f.field->cursor, 0);
}

TEST(TextField, WidthFollowsTheText) {
  FieldFixture f;
  TextField t("Hello");
  f.lay_out(t);
  vg::TextConfig cfg;
  cfg.font = f.rec.ui;
  cfg.size = 16;
  const float w = vg::measureText(f.rec.ctx, cfg, 0, 0, "Hello");
  EXPECT_FLOAT_EQ(t.size.x, 12 + w);
  EXPECT_FLOAT_EQ(t.size.y, 28);
  t.set_integer_range(0, 9);
  t.set_text("5");
  f.lay_out(t);
  EXPECT_FLOAT_EQ(t.min_size.x, 12 + vg::measureText(f.rec.ctx, cfg, 0, 0, "5") + 20);
}

// The positions come from one pass over the text, yet equal the width of every prefix measured
// alone, as they were once taken: ASCII, two-, three- and four-byte code points, a glyph the
// text font lacks (from the icon font behind it), a tab.
TEST(TextField, OnePassPositionsEqualTheWidthOfEveryPrefix) {
  FieldFixture f;
  if (!f.rec.fonts_present()) GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
  const std::string text = "Warm \xC3\xA9vening \xE2\x82\xAC" "5 \xF0\x9F\x98\x80 \U000F0E1E\tend.";
  f.set(text);
  f.frame();
  const TextField &t = *f.field;
  vg::TextConfig cfg;
  cfg.font = f.rec.ui;
  cfg.size = f.theme().text_size(t.text_size_index());
  ASSERT_EQ(t.positions.size(), text.size() + 1);
  EXPECT_EQ(t.positions[0], 0.0f);
  for (size_t i = 0; i < text.size();) {
    const size_t next = utf8::next_boundary(text, i);
    const float prefix = vg::measureText(f.rec.ctx, cfg, 0, 0, text.data(), text.data() + next);
    for (size_t b = i; b < next; ++b) EXPECT_EQ(t.positions[b + 1], prefix) << "byte " << b;
    i = next;
  }
  EXPECT_GT(t.positions[6], t.positions[5]);  // the two bytes of é share one advance
  EXPECT_EQ(t.positions[6], t.positions[7]);
  EXPECT_EQ(t.text_width, t.positions.back());
}

// A text longer than the field: the draw scrolls it so that the caret stays inside, never
// further than the text's end needs; text and caret are clipped to the field, and only the
// part in view is drawn. Clicks land on the scrolled text.
TEST(TextField, ScrollsToTheCaretAndDrawsInsideItsBorder) {
  FieldFixture f;
  if (!f.rec.fonts_present()) GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
  TextField &t = *f.field;  // 200 wide at (10, 10)
  const float p = f.theme().text_field_padding[0];
  struct Drawn {
    std::vector<vg::Command> rects;  // the caret
    std::vector<std::string> texts;
    bool clipped = false;
  };
  auto draw = [&] {
    f.frame();
    Drawn d;
    const std::string *chars = vg::getCommandText(f.rec.ctx, f.ctx.layers[0].lists[3]);
    for (const vg::Command &c : f.commands(0, 3)) {
      if (c.type == vg::CommandType::Rect) d.rects.push_back(c);
      if (c.type == vg::CommandType::Text) d.texts.push_back(chars->substr(c.text_offset, c.text_length));
      if (c.type == vg::CommandType::IntersectScissor)
        d.clipped = c.f[0] >= t.pos.x && c.f[0] + c.f[2] <= t.pos.x + t.size.x;
    }
    return d;
  };
  auto caret_inside = [&](const Drawn &d) {
    return d.rects.size() == 1 && d.rects[0].f[0] >= t.pos.x + 1 && d.rects[0].f[0] + d.rects[0].f[2] <= t.pos.x + t.size.x - 1;
  };
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += "word" + std::to_string(i) + " ";
  f.set(long_text);  // the caret at the end
  Drawn end = draw();
  const float view = t.text_view_width();
  ASSERT_GT(t.text_width, 3 * view);
  EXPECT_FLOAT_EQ(t.scroll_x, t.text_width - view);
  EXPECT_TRUE(end.clipped);
  EXPECT_TRUE(caret_inside(end));
  ASSERT_EQ(end.texts.size(), 1u);
  EXPECT_LT(end.texts[0].size(), long_text.size() / 2);  // what is in view, not the whole text
  EXPECT_EQ(end.texts[0].back(), ' ');
  // A click at the right end of the field lands near the end of the text.
  EXPECT_GE(t.caret_index_at(t.size.x - p - 1), int32_t(long_text.size()) - 3);

  f.press(SDLK_HOME);
  Drawn home = draw();
  EXPECT_EQ(t.scroll_x, 0);
  EXPECT_TRUE(caret_inside(home));
  EXPECT_EQ(home.texts[0].substr(0, 6), "word0 ");
  f.press(SDLK_RIGHT);  // moving inside the view does not scroll
  draw();
  EXPECT_EQ(t.scroll_x, 0);

  t.cursor = int32_t(long_text.find("word20"));
  Drawn middle = draw();
  EXPECT_TRUE(caret_inside(middle));
  EXPECT_GT(t.scroll_x, 0);
  EXPECT_EQ(t.caret_index_at(p + t.positions[size_t(t.cursor)] - t.scroll_x + 0.1f), t.cursor);

  f.set("short");  // a short text again shows from its start
  Drawn short_text = draw();
  EXPECT_EQ(t.scroll_x, 0);
  EXPECT_TRUE(caret_inside(short_text));
  EXPECT_EQ(short_text.texts, std::vector<std::string>{"short"});
}

}  // namespace
