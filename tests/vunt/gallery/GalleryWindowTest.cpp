// The widget gallery in a real window under its own Xvfb, driven with xdotool: typing into a
// text field, a slider dragged with the pointer hidden and unbounded (and put back on the
// value), a combo box opened and chosen, a pie menu choice, a long list scrolled by the wheel,
// a resize drawn at once, and screenshots checked for the widgets' places and the theme's
// colours in both themes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/xvfb.h"
#include "vunt/BlenderTheme.h"
#include "vunt/DrawContext.h"
#include "vunt/ModernTheme.h"

namespace fs = std::filesystem;
using pelmora_test::ChildProcess;

namespace {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  float cx() const { return x + w / 2; }
  float cy() const { return y + h / 2; }
};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class GalleryWindow : public testing::Test {
 protected:
  void start(std::vector<std::string> args = {}) {
    const std::string xvfb = test_support::find_program("Xvfb");
    if (xvfb.empty() || test_support::find_program("xdotool").empty() || test_support::find_program("import").empty())
      GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
    if (!std::ifstream(std::string(PM_SOURCE_DIR) + "/res/pelmora/font/FiraSans-Regular.ttf"))
      GTEST_SKIP() << "fonts missing: run scripts/setup.sh";
    ASSERT_TRUE(server.start(xvfb, "1600x1200x24"));
    folder = fs::temp_directory_path() / ("pm-gallery-" + std::to_string(getpid()));
    fs::create_directories(folder / "Photos" / "2024");
    std::vector<std::string> argv = {PM_GALLERY, "--folder", folder.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    gallery = std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{{"DISPLAY", server.display()}});
    ASSERT_TRUE(wait_for("layout done", 1, 30)) << gallery->output();
    window = trim(x_tool({"search", "--sync", "--name", "Widget gallery"}));
    ASSERT_FALSE(window.empty());
    window = window.substr(0, window.find('\n'));
    parse();
  }
  void TearDown() override {
    gallery.reset();  // killed if still running
    if (!folder.empty()) fs::remove_all(folder);
  }

  static std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }
  std::string x_tool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return pelmora_test::run_program(args, {{"DISPLAY", server.display()}}).output;
  }
  void move(float x, float y) { x_tool({"mousemove", "--window", window, std::to_string(int(x)), std::to_string(int(y))}); }
  void click_at(float x, float y) {
    move(x, y);
    x_tool({"click", "1"});
  }
  // Waits until `count` lines start with `prefix` (every line of the gallery ends with its
  // number, so the wait goes line by line).
  bool wait_for(const std::string &prefix, size_t count = 1, int seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (lines(prefix).size() < count) {
      if (std::chrono::steady_clock::now() > end) break;
      gallery->read_until("#" + std::to_string(last_number() + 1) + "\n", std::chrono::seconds(1));
    }
    parse();
    return lines(prefix).size() >= count;
  }
  // Waits until the gallery has printed nothing for a second: its animations and the file
  // browser's explorations are over.
  void settle() {
    for (size_t n = last_number();;) {
      gallery->read_until("#" + std::to_string(n + 1) + "\n", std::chrono::seconds(1));
      const size_t now = last_number();
      if (now == n) break;
      n = now;
    }
    parse();
  }
  size_t last_number() const {
    const std::string &out = gallery->output();
    const size_t hash = out.rfind('#');
    return hash == std::string::npos ? 0 : size_t(std::atol(out.c_str() + hash + 1));
  }
  // The latest rectangles the gallery printed.
  void parse() {
    std::istringstream in(gallery->output());
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string kind, name;
      Rect r;
      if (!(f >> kind >> name >> r.x >> r.y >> r.w >> r.h)) continue;
      if (kind == "rect") rects[name] = r;
      if (kind == "entry") entries[std::stoi(name)] = r;
      if (kind == "popup") popups[std::stoi(name)] = r;
    }
  }
  // The pointer in window coordinates.
  std::pair<int, int> pointer() {
    std::istringstream loc(x_tool({"getmouselocation", "--shell"}));
    std::istringstream geo(x_tool({"getwindowgeometry", "--shell", window}));
    std::map<std::string, int> v;
    for (std::istringstream *s : {&loc, &geo}) {
      std::string line;
      const bool window_part = s == &geo;
      while (std::getline(*s, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        v[(window_part ? "w" : "m") + line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
      }
    }
    return {v["mX"] - v["wX"], v["mY"] - v["wY"]};
  }
  // The lines of the output that start with `prefix`.
  std::vector<std::string> lines(const std::string &prefix) {
    std::vector<std::string> out;
    std::istringstream in(gallery->output());
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }
  std::vector<uint8_t> screenshot(int &w, int &h) {
    w = 1200, h = 800;
    const std::string file = testing::TempDir() + "gallery_" + std::to_string(getpid()) + ".rgb";
    const std::string cmd = "DISPLAY=" + server.display() + " import -window " + window + " -depth 8 rgb:" + file;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<uint8_t> shot(size_t(w) * size_t(h) * 3);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char *>(shot.data()), std::streamsize(shot.size()));
    EXPECT_EQ(in.gcount(), std::streamsize(shot.size()));
    if (!std::getenv("PM_KEEP_SHOT")) std::remove(file.c_str());
    return shot;
  }
  void check_colours(const vunt::Theme &t, const char *what);

  test_support::Xvfb server;
  fs::path folder;
  std::unique_ptr<ChildProcess> gallery;
  std::string window;
  std::map<std::string, Rect> rects;
  std::map<int, Rect> entries, popups;
};

TEST_F(GalleryWindow, TypingIntoATextField) {
  start();
  const Rect r = rects["gallery.text"];
  ASSERT_GT(r.w, 0);
  click_at(r.cx(), r.cy());
  x_tool({"type", "--delay", "20", "Warm evening"});
  EXPECT_TRUE(wait_for("text: Warm evening ")) << gallery->output();
  x_tool({"key", "Return"});
  EXPECT_TRUE(wait_for("submit: Warm evening "));
}

TEST_F(GalleryWindow, SliderDragsWithThePointerHiddenAndUnbounded) {
  start();
  const Rect r = rects["gallery.slider"];  // -5 .. 5, at 0
  ASSERT_GT(r.w, 0);
  move(r.cx(), r.cy());
  x_tool({"mousedown", "1"});
  ASSERT_TRUE(wait_for("press slider"));  // relative mode is on from here
  // Far beyond the track's left end: the value stops at the minimum, the motion goes on.
  for (int i = 0; i < 20; ++i) {
    x_tool({"mousemove_relative", "--", "-30", "0"});
    usleep(20000);
  }
  // Back to the right by less than the track: the value rises again at once.
  for (int i = 0; i < 3; ++i) {
    x_tool({"mousemove_relative", "--", "15", "0"});
    usleep(20000);
  }
  usleep(200000);
  x_tool({"mouseup", "1"});
  ASSERT_TRUE(wait_for("slider slider final ")) << gallery->output();
  const std::vector<std::string> finals = lines("slider slider final ");
  ASSERT_EQ(finals.size(), 1u);
  const float v = std::stof(finals[0]);
  EXPECT_GT(v, -5);
  EXPECT_LT(v, 0);
  std::vector<std::string> steps = lines("slider slider step ");
  ASSERT_FALSE(steps.empty());
  bool reached_min = false;
  for (const std::string &s : steps) reached_min |= std::stof(s) == -5;
  EXPECT_TRUE(reached_min);
  // The pointer reappears on the track where the value is shown.
  const auto [px, py] = pointer();
  EXPECT_NEAR(px, r.x + (v + 5) / 10 * r.w, 2);
  EXPECT_NEAR(py, r.cy(), 2);
}

TEST_F(GalleryWindow, ComboBoxOpensAndChooses) {
  start();
  const Rect box = rects["gallery.combo"];
  click_at(box.cx(), box.cy());
  ASSERT_TRUE(wait_for("entry 4")) << gallery->output();
  EXPECT_GE(popups[0].y, box.y + box.h - 1);  // under the box
  EXPECT_GE(popups[0].w, box.w);
  const Rect e = entries[3];
  click_at(e.cx(), e.cy());
  EXPECT_TRUE(wait_for("combo: 3 "));
  // Opened again and closed by a click on the box itself, the popup stays closed.
  const size_t opened = lines("popup 0").size();
  click_at(box.cx(), box.cy());
  ASSERT_TRUE(wait_for("popup 0", opened + 1));
  click_at(box.cx(), box.cy());
  usleep(500000);
  // The layout after a theme change lists no popup.
  const Rect blender = rects["gallery.theme_blender"];
  const size_t layouts = lines("layout done").size();
  click_at(blender.cx(), blender.cy());
  ASSERT_TRUE(wait_for("theme: blender"));
  ASSERT_TRUE(wait_for("layout done", layouts + 1));
  const std::string &out = gallery->output();
  const size_t last = out.rfind("layout done"), before = out.rfind("layout done", last - 1);
  EXPECT_EQ(out.substr(before, last - before).find("popup "), std::string::npos);
}

TEST_F(GalleryWindow, PieMenuChoice) {
  start();
  const Rect b = rects["gallery.pie_button"];
  click_at(b.cx(), b.cy());
  ASSERT_TRUE(wait_for("popup 0")) << gallery->output();
  const Rect pie = popups[0];
  EXPECT_EQ(pie.w, 260);
  EXPECT_NEAR(pie.cx(), b.cx(), 12);  // centred at the mouse, placed in whole percent
  click_at(pie.cx() + 85, pie.cy());
  EXPECT_TRUE(wait_for("pie: Flag ")) << gallery->output();
}

// The gallery prints its layout when it draws: a new size is laid out and drawn at once, with
// no input to wake it.
TEST_F(GalleryWindow, AResizedWindowIsDrawnWithoutWaitingForInput) {
  start();
  x_tool({"mousemove", "1590", "1190"});  // the pointer far from the window: no hover to redraw
  settle();
  const size_t layouts = lines("layout done").size();
  x_tool({"windowsize", window, "900", "600"});
  EXPECT_TRUE(wait_for("layout done", layouts + 1)) << gallery->output();
}

TEST_F(GalleryWindow, ScrollingALongList) {
  start();
  const Rect list = rects["gallery.list"];
  move(list.cx(), list.cy());
  for (int i = 0; i < 4; ++i) x_tool({"click", "5"});
  ASSERT_TRUE(wait_for("scroll: ", 4)) << gallery->output();
  std::vector<std::string> down = lines("scroll: ");
  for (size_t i = 1; i < down.size(); ++i) EXPECT_GT(std::stof(down[i]), std::stof(down[i - 1]));
  x_tool({"click", "4"});
  ASSERT_TRUE(wait_for("scroll: ", 5));
  std::vector<std::string> up = lines("scroll: ");
  EXPECT_LT(std::stof(up.back()), std::stof(down.back()));
}

void GalleryWindow::check_colours(const vunt::Theme &t, const char *what) {
  int w, h;
  const std::vector<uint8_t> shot = screenshot(w, h);
  auto at = [&](float x, float y) {
    const uint8_t *p = &shot[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  auto expect = [&](const char *where, float x, float y, vunt::Color c) {
    const Rgb p = at(x, y);
    EXPECT_NEAR(p.r, vg::color_r(c), 2) << what << " " << where;
    EXPECT_NEAR(p.g, vg::color_g(c), 2) << what << " " << where;
    EXPECT_NEAR(p.b, vg::color_b(c), 2) << what << " " << where;
    EXPECT_EQ(p.r, p.g) << what << " " << where << ": grey";
    EXPECT_EQ(p.g, p.b) << what << " " << where << ": grey";
  };
  vunt::DrawContext ctx{nullptr};
  vunt::DrawContext::LayerRecord column;
  column.depth = 1;  // the columns lie one level deeper than the root
  ctx.layer = &column;
  expect("root", float(w - 3), float(h - 3), t.adjust_color(t.panel_color, 0));
  const Rect d = rects["gallery.dialog_button"];
  expect("column", d.x + 10, d.y + d.h + 60, t.adjust_color(t.panel_color, 1));
  const Rect s = rects["gallery.steps"];
  expect("slider track", s.x + s.w - 8, s.cy(), t.adjust_color(t.track_color, 1));  // right of the value
  const Rect p = rects["gallery.push"];
  expect("button face", p.x + 4, p.cy(), static_cast<const vunt::ModernTheme &>(t).button_face(ctx, false));
  // The text field's text is drawn where the field is: bright (or dark) pixels inside it.
  const Rect f = rects["gallery.integer"];
  int text_pixels = 0;
  for (float y = f.y + 4; y < f.y + f.h - 4; ++y)
    for (float x = f.x + 6; x < f.x + 40; ++x) {
      const Rgb q = at(x, y);
      text_pixels += std::abs(q.r - int(vg::color_r(t.field_color))) > 60;
    }
  EXPECT_GT(text_pixels, 10) << what;
}

TEST_F(GalleryWindow, ModernDarkScreenshot) {
  start({"--theme", "modern", "--scheme", "dark"});
  ASSERT_TRUE(wait_for("idle"));  // drawn, and nothing left to draw
  vunt::ModernTheme t;
  t.set_colorscheme(vunt::Colorscheme::DARK, t.accent_hue, t.contrast);
  check_colours(t, "modern dark");
}

TEST_F(GalleryWindow, BlenderLightScreenshot) {
  start({"--theme", "blender", "--scheme", "light"});
  ASSERT_TRUE(wait_for("idle"));
  vunt::BlenderTheme t;
  t.set_colorscheme(vunt::Colorscheme::LIGHT, t.accent_hue, t.contrast);
  check_colours(t, "blender light");
}

}  // namespace
