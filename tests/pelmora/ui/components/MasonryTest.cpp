// The tile grid: layout, focus and selection by key and mouse, stepping, tile sizes, the visible
// range, and a broken selection that is repaired rather than fatal.
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmora/logging.h"
#include "pelmora/ui/components/Masonry.h"
#include "support/log_capture.h"
#include "vunt/Scroller.h"
#include "vunt/vunt_test_support.h"

namespace pelmora::ui::components {
namespace {

using Dir = Masonry::Direction;

struct PlainTileType : TileType {
  Tile *create_tile() override { return new Tile(); }
  void destroy_tile(Tile *t) override {
    ++destroyed;
    delete t;
  }
  std::unique_ptr<vunt::Component> create_component() override { return std::make_unique<vunt::Fill>(); }
  void draw_tile(Tile *t, vunt::DrawContext &) override { drawn.push_back(int(t->index)); }
  std::vector<int> drawn;
  int destroyed = 0;
};

class MasonryTest : public testing::Test, public vunt_test::WidgetFixture {
 protected:
  void SetUp() override {
    gui.set_root_size({1000, 2000});
    masonry = root->emplace<Masonry>(&type);
    masonry->on_event = [this](const MasonryEvent &e) {
      events.push_back(e);
      // The input event lives only during the call.
      if (e.type == MasonryEvent::CLICK) last_clicks = e.event->sdl->button.clicks;
    };
  }
  // The tiles go back to their type while it lives: the root, and the masonry with it, outlive it.
  void TearDown() override { masonry->clear_tiles(); }
  void fill(int n, float width = 1000) {
    for (int i = 0; i < n; ++i) {
      Tile *t = type.create_tile();
      masonry->add_tile(t);
    }
    lay_out(*masonry, {width, 0});
  }
  // Where to click tile i, in window coordinates.
  vunt::vec2 centre(int i) const {
    const vunt::Component *c = masonry->tile(size_t(i))->component;
    return masonry->pos + c->pos + c->size * 0.5f;
  }
  void press(int i, Uint16 mods = 0, Uint8 which = SDL_BUTTON_LEFT, Uint8 clicks = 1) {
    system.mods = mods;
    const vunt::vec2 p = centre(i);
    send(vunt_test::click(true, p.x, p.y, clicks, which));
    send(vunt_test::click(false, p.x, p.y, clicks, which));
    system.mods = 0;
  }
  std::vector<int> flagged(uint8_t flag) const {
    std::vector<int> out;
    for (size_t i = 0; i < masonry->num_tiles(); ++i)
      if (masonry->tile(i)->flags & flag) out.push_back(int(i));
    return out;
  }
  // The invariants: SELECTED exactly on the listed tiles, listed once, ascending; FOCUSSED on the focus only.
  void expect_consistent() const {
    const std::vector<int> &sel = masonry->selection();
    EXPECT_TRUE(std::is_sorted(sel.begin(), sel.end()));
    EXPECT_EQ(std::set<int>(sel.begin(), sel.end()).size(), sel.size());
    EXPECT_EQ(flagged(Tile::SELECTED), sel);
    const int f = masonry->focussed_tile_index();
    EXPECT_EQ(flagged(Tile::FOCUSSED), f < 0 ? std::vector<int>{} : std::vector<int>{f});
  }
  // Hover events left out: every press comes with the motion to it.
  std::vector<int> event_types() const {
    std::vector<int> out;
    for (const MasonryEvent &e : events)
      if (e.type != MasonryEvent::HOVER) out.push_back(e.type);
    return out;
  }

  PlainTileType type;
  Masonry *masonry = nullptr;
  std::vector<MasonryEvent> events;
  int last_clicks = 0;
};

TEST_F(MasonryTest, LaysOutRowsOfEqualCells) {
  ASSERT_EQ(theme().base_unit, 6.0f);
  struct Case {
    float width, target, aspect;
    int tiles, columns;
    float tile_w, tile_h, x0, height;
  };
  const Case cases[] = {
      {1000, 200, 1.0f, 9, 4, 242, 242, 7, 744},  // inner 988, w 242.5
      {1000, 250, 1.0f, 9, 3, 325, 325, 6, 993},  // w 325.33
      {150, 200, 1.0f, 2, 1, 138, 138, 6, 288},   // narrower than the target: one column
      {1000, 200, 1.5f, 4, 4, 242, 161, 7, 167},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " / " << c.target << " x" << c.tiles);
    masonry->clear_tiles();
    masonry->target_tile_size = c.target;
    type.aspect_ratio = c.aspect;
    fill(c.tiles, c.width);
    EXPECT_EQ(masonry->tiles_per_row(), c.columns);
    const vunt::Component *t0 = masonry->tile(0)->component;
    EXPECT_EQ(t0->size, (vunt::vec2{c.tile_w, c.tile_h}));
    EXPECT_EQ(t0->pos, (vunt::vec2{c.x0, 6}));
    if (c.tiles > c.columns) {
      const vunt::Component *next_row = masonry->tile(size_t(c.columns))->component;
      EXPECT_EQ(next_row->pos, (vunt::vec2{c.x0, 6 + c.tile_h + 6}));
    }
    if (c.columns > 1) {
      EXPECT_EQ(masonry->tile(1)->component->pos.x, c.x0 + c.tile_w + 6);
    }
    EXPECT_EQ(masonry->size.y, c.height);
  }
}

TEST_F(MasonryTest, TheFirstTileIsFocussedSilentlyAndClearingForgetsAll) {
  masonry->set_empty_hint("nothing here");
  lay_out(*masonry, {1000, 500});
  frame();
  EXPECT_TRUE(type.drawn.empty());
  fill(3);
  EXPECT_EQ(masonry->selection(), std::vector<int>{0});
  EXPECT_EQ(masonry->focussed_tile_index(), 0);
  EXPECT_TRUE(events.empty());
  masonry->clear_tiles();
  EXPECT_EQ(type.destroyed, 3);
  EXPECT_EQ(masonry->focussed_tile_index(), -1);
  EXPECT_TRUE(masonry->selection().empty());
  EXPECT_EQ(masonry->children.size(), 0u);
  EXPECT_TRUE(events.empty());
}

TEST_F(MasonryTest, ClicksWithModifiersSelectFocusAndTell) {
  struct Step {
    int tile;
    Uint16 mods;
    Uint8 button;
    std::vector<int> selection;
    int focus;
    std::vector<int> events;  // types, CLICK last
  };
  constexpr int S = MasonryEvent::SELECTION, F = MasonryEvent::FOCUS, C = MasonryEvent::CLICK;
  const Step steps[] = {
      {7, 0, SDL_BUTTON_LEFT, {7}, 7, {S, F, C}},
      {3, SDL_KMOD_LSHIFT, SDL_BUTTON_LEFT, {3, 4, 5, 6, 7}, 3, {S, C}},
      // Ctrl on a selected tile after the focussed one: removed, no event but the click.
      {5, SDL_KMOD_LCTRL, SDL_BUTTON_LEFT, {3, 4, 6, 7}, 3, {C}},
      // Ctrl on the focussed tile of a multi-selection: nothing has the focus.
      {3, SDL_KMOD_RCTRL, SDL_BUTTON_LEFT, {4, 6, 7}, -1, {F, C}},
      // A plain click on a selected tile moves the focus only.
      {6, 0, SDL_BUTTON_LEFT, {4, 6, 7}, 6, {F, C}},
      // Ctrl on an unselected tile adds it and focuses it.
      {1, SDL_KMOD_LCTRL, SDL_BUTTON_LEFT, {1, 4, 6, 7}, 1, {S, F, C}},
      // A plain left click on the focussed tile reduces the selection to it.
      {1, 0, SDL_BUTTON_LEFT, {1}, 1, {S, C}},
      // A right press with Shift extends like a left one.
      {4, SDL_KMOD_LSHIFT, SDL_BUTTON_RIGHT, {1, 2, 3, 4}, 4, {S, C}},
      // Alt with Shift is neither range nor toggle: the tile becomes the only one.
      {9, SDL_KMOD_LSHIFT | SDL_KMOD_LALT, SDL_BUTTON_LEFT, {9}, 9, {S, F, C}},
      // A middle press changes nothing but is still a click.
      {2, 0, SDL_BUTTON_MIDDLE, {9}, 9, {C}},
  };
  fill(12);
  for (const Step &s : steps) {
    SCOPED_TRACE(testing::Message() << "tile " << s.tile << " mods " << s.mods << " button " << int(s.button));
    events.clear();
    press(s.tile, s.mods, s.button);
    EXPECT_EQ(masonry->selection(), s.selection);
    EXPECT_EQ(masonry->focussed_tile_index(), s.focus);
    EXPECT_EQ(event_types(), s.events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().tile, s.tile);
    EXPECT_EQ(events.back().focussed, s.focus);
    expect_consistent();
  }
}

TEST_F(MasonryTest, EventsCarryWhatChanged) {
  fill(8);
  press(2);
  events.erase(std::remove_if(events.begin(), events.end(), [](const MasonryEvent &e) { return e.type == MasonryEvent::HOVER; }),
               events.end());
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].deselected, std::vector<int>{0});
  EXPECT_EQ(events[0].selected, std::vector<int>{2});
  EXPECT_EQ(events[1].focussed, 2);
  events.clear();
  press(5, SDL_KMOD_LSHIFT);
  EXPECT_EQ(events[2].selected, (std::vector<int>{3, 4, 5})) << "after leaving 2 and entering 5";
  // A double click's second press only clicks, with its count.
  events.clear();
  const vunt::vec2 p = centre(5);
  send(vunt_test::click(true, p.x, p.y, 2));
  ASSERT_EQ(event_types().size(), 1u);
  EXPECT_EQ(events[0].type, MasonryEvent::CLICK);
  EXPECT_EQ(last_clicks, 2);
  EXPECT_EQ(masonry->selection(), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(MasonryTest, HoverAndClicksStillReachTheOwnerWithSelectionOff) {
  masonry->selection_enabled = false;
  fill(4);
  EXPECT_TRUE(masonry->selection().empty()) << "not even the first tile";
  const vunt::vec2 p = centre(1);
  send(vunt_test::motion(p.x, p.y));
  press(1);
  press(2, SDL_KMOD_LCTRL);
  press(3, SDL_KMOD_LSHIFT);
  std::vector<int> all;
  for (const MasonryEvent &e : events) all.push_back(e.type);
  constexpr int H = MasonryEvent::HOVER, C = MasonryEvent::CLICK;
  EXPECT_EQ(all, (std::vector<int>{H, C, H, H, C, H, H, C})) << "enter 1, click; leave 1, enter 2, click; ...";
  EXPECT_EQ(events[0].hovered, 1);
  EXPECT_TRUE(masonry->selection().empty());
  EXPECT_EQ(masonry->step_focus(Masonry::RIGHT), -1);
  EXPECT_TRUE(flagged(Tile::SELECTED | Tile::FOCUSSED).empty());
}

TEST_F(MasonryTest, StepsMoveByRowsAndWrapInsideASelection) {
  struct Case {
    int from;
    Dir dir;
    int to;
  };
  // 4 columns, 10 tiles: rows 0-3, 4-7, 8-9.
  const Case spatial[] = {
      {3, Masonry::RIGHT, 4}, {4, Masonry::LEFT, 3}, {1, Masonry::RIGHT, 2}, {5, Masonry::UP, 1},
      {1, Masonry::DOWN, 5},  {2, Masonry::UP, 2},   {9, Masonry::DOWN, 9},  {7, Masonry::DOWN, 7},
      {0, Masonry::LEFT, 0},  {9, Masonry::RIGHT, 9}, {6, Masonry::DOWN, 6},
  };
  fill(10);
  for (const Case &c : spatial) {
    SCOPED_TRACE(testing::Message() << c.from << " dir " << c.dir);
    masonry->focus_tile(c.from, false, 0);
    events.clear();
    EXPECT_EQ(masonry->step_focus(c.dir), c.to);
    EXPECT_EQ(masonry->selection(), std::vector<int>{c.to});
    EXPECT_TRUE(events.empty());
    expect_consistent();
  }
  // With two or more selected the focus cycles through them; up and down stay.
  masonry->focus_tile(2, false, 0);
  masonry->toggle_tile_selection(5, false);
  masonry->toggle_tile_selection(8, false);
  EXPECT_EQ(masonry->focussed_tile_index(), 8);
  const std::pair<Dir, int> within[] = {{Masonry::RIGHT, 2}, {Masonry::RIGHT, 5}, {Masonry::LEFT, 2},
                                        {Masonry::LEFT, 8},  {Masonry::UP, 8},    {Masonry::DOWN, 8}};
  for (const auto &[dir, to] : within) {
    EXPECT_EQ(masonry->step_focus(dir), to);
    EXPECT_EQ(masonry->selection(), (std::vector<int>{2, 5, 8}));
    expect_consistent();
  }
}

TEST_F(MasonryTest, SelectAllKeepsTheFocusAndAscendingOrder) {
  fill(8);
  masonry->focus_tile(5, false, 0);
  masonry->toggle_tile_selection(2, false);  // focus on 2, selected {2, 5}
  masonry->toggle_tile_selection(5, false);
  masonry->toggle_tile_selection(5, false);  // focus back on 5
  events.clear();
  masonry->select_all(true);
  EXPECT_EQ(masonry->selection(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(masonry->focussed_tile_index(), 5);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, MasonryEvent::SELECTION);
  EXPECT_EQ(events[0].selected, (std::vector<int>{0, 1, 3, 4, 6, 7}));
  expect_consistent();
  events.clear();
  masonry->select_all(true);
  EXPECT_TRUE(events.empty()) << "all selected already";

  // Without a focus (Ctrl took it away) everything is selected, still without a focus.
  masonry->select_only_focussed_tile(false);
  masonry->toggle_tile_selection(3, false);
  masonry->toggle_tile_selection(3, false);
  ASSERT_EQ(masonry->focussed_tile_index(), -1);
  masonry->select_all(false);
  EXPECT_EQ(masonry->selection().size(), 8u);
  EXPECT_EQ(masonry->focussed_tile_index(), -1);
  expect_consistent();

  masonry->focus_tile(6, false, 0);
  masonry->select_all(false);
  events.clear();
  masonry->select_only_focussed_tile(true);
  EXPECT_EQ(masonry->selection(), std::vector<int>{6});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].deselected.size(), 7u);
  expect_consistent();
}

TEST_F(MasonryTest, RandomOperationsKeepTheInvariants) {
  fill(23);
  std::mt19937 rng(1234);
  for (int k = 0; k < 3000; ++k) {
    const int i = int(rng() % 23);
    switch (rng() % 8) {
      case 0: masonry->focus_tile(i, true, 0); break;
      case 1: masonry->toggle_tile_selection(i, true); break;
      case 2: masonry->select_range_to(i, true); break;
      case 3: masonry->select_all(true); break;
      case 4: masonry->select_only_focussed_tile(true); break;
      case 5: masonry->step_focus(Dir(rng() % 4)); break;
      case 6: press(i, rng() % 2 ? SDL_KMOD_LCTRL : SDL_KMOD_LSHIFT); break;
      case 7: masonry->focus_tile(-1, true, 0); break;
    }
    expect_consistent();
    if (HasFailure()) FAIL() << "after operation " << k;
  }
}

TEST_F(MasonryTest, TileSizeStepsCountColumnsOnTheFullWidth) {
  fill(20);
  masonry->increase_tile_size();
  EXPECT_EQ(masonry->target_tile_size, 250);
  lay_out(*masonry, {1000, 0});
  EXPECT_EQ(masonry->tiles_per_row(), 3);
  masonry->target_tile_size = 200;
  masonry->decrease_tile_size();
  EXPECT_EQ(masonry->target_tile_size, 166);
  masonry->decrease_tile_size();
  EXPECT_EQ(masonry->target_tile_size, 166) << "no more than floor(1000 / 150) columns";
  for (int k = 0; k < 10; ++k) masonry->increase_tile_size();
  EXPECT_EQ(masonry->target_tile_size, 500) << "no fewer than ceil(1000 / 800)";
  lay_out(*masonry, {100, 0});
  masonry->increase_tile_size();
  EXPECT_EQ(masonry->target_tile_size, 100) << "one column";
}

TEST_F(MasonryTest, OnlyTilesInTheViewAreDrawnAndCounted) {
  auto scroller = std::make_unique<vunt::Scroller>();
  vunt::Scroller *s = scroller.get();
  std::unique_ptr<vunt::Component> own = root->remove(masonry);
  s->add(std::move(own));
  root->add(std::move(scroller));
  fill(40);  // 4 columns, rows 248 apart
  masonry->viewport_min = {0, 300};
  masonry->viewport_max = {1000, 700};
  EXPECT_EQ(masonry->visible_tile_range(), (std::pair<int, int>{4, 11}));
  masonry->viewport_min = {0, 254};  // row 1 starts at 254: row 0 ends at 248
  masonry->viewport_max = {1000, 502};  // row 2 starts at 502, strictly outside
  EXPECT_EQ(masonry->visible_tile_range(), (std::pair<int, int>{4, 7}));
  masonry->viewport_min = {0, 20000};
  masonry->viewport_max = {1000, 21000};
  EXPECT_EQ(masonry->visible_tile_range(), (std::pair<int, int>{40, 0}));
  masonry->viewport_min = {0, 300};
  masonry->viewport_max = {1000, 700};
  masonry->draw_children(ctx);
  EXPECT_EQ(type.drawn, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(MasonryTest, ABrokenSelectionIsLoggedOnceAndRepaired) {
  fill(6);
  pm_test::LogCapture log(log::pm());
  masonry->tile(3)->flags |= Tile::SELECTED;  // flagged but not listed
  masonry->focus_tile(1, false, 0);            // replaces the selection: the check runs
  EXPECT_EQ(log.texts(spdlog::level::critical), std::vector<std::string>{"Selected 3, but not in selection."});
  expect_consistent();
  masonry->tile(4)->flags |= Tile::SELECTED;
  masonry->select_range_to(5, false);  // skips the flagged 4, then finds it unlisted
  EXPECT_EQ(log.texts(spdlog::level::critical).size(), 1u) << "logged once per masonry";
  EXPECT_EQ(masonry->selection(), (std::vector<int>{1, 2, 3, 5}));
  expect_consistent();
  masonry->select_range_to(0, true);
  EXPECT_EQ(masonry->selection(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  expect_consistent();
}

}  // namespace
}  // namespace pelmora::ui::components
