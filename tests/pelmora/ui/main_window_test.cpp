// The main window in a real window under its own Xvfb: the UI scale from the server's DPI, and
// a small tree of panels, a dimming popup and text, drawn through the vector layer and checked
// on a screenshot.
#include "platform/sdl/sdl3.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "pelmora/ui/main_window.h"
#include "support/xvfb.h"
#include "vunt/Container.h"
#include "vunt/GridLayout.h"
#include "vunt/Popup.h"
#include "vunt/TextLayout.h"

// X11's headers define Convex, None, ...: after every header that uses such names.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace {

// A line of text as large as it reads.
class Text : public vunt::Component {
 public:
  Text(vg::FontHandle font, const char *s, float size) {
    name = "Text";
    text.text = s;
    text.font = font;
    text.font_size = size;
  }
  void layout(vunt::LayoutContext &ctx, int pass) override {
    text.measure(ctx, pass);
    if (pass == 0) min_size.x = size.x = text.width;
    if (pass == 3) min_size.y = size.y = text.height;
  }
  void draw(vunt::DrawContext &ctx) override { text.draw(ctx, pos.x, pos.y); }
  vunt::TextLayout text;
};

struct Rgb {
  int r, g, b;
};

// Sets the X resources of the display's root window, as a desktop's settings daemon does.
bool set_x_resources(const std::string &display, const char *resources) {
  Display *x = XOpenDisplay(display.c_str());
  if (!x) return false;
  XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(resources), int(std::strlen(resources)));
  XCloseDisplay(x);
  return true;
}

// A window of W x H on a private X server of the given DPI (0: the server's own) and X
// resources, with the graphics layer on it.
struct ScreenWindow {
  static constexpr int W = 400, H = 300;
  test_support::Xvfb server;
  SDL_Window *window = nullptr;
  bool graphics = false;
  std::string skip, failure;

  explicit ScreenWindow(int dpi = 0, const char *resources = nullptr) {
    const std::string xvfb = test_support::find_program("Xvfb");
    if (xvfb.empty()) {
      skip = "Xvfb is not installed";
      return;
    }
    if (!std::ifstream(std::string(PM_SOURCE_DIR) + "/res/pelmora/font/FiraSans-Regular.ttf")) {
      skip = "fonts missing: run scripts/setup.sh";
      return;
    }
    if (!server.start(xvfb, "1280x1024x24", dpi)) {
      failure = "Xvfb did not start";
      return;
    }
    if (resources && !set_x_resources(server.display(), resources)) {
      failure = "X resources not set";
      return;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    sdl3::SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
    if (!sdl3::Init(SDL_INIT_VIDEO)) {
      failure = SDL_GetError();
      return;
    }
    window = SDL_CreateWindow("Pelmora", W, H, SDL_WINDOW_OPENGL);
    if (!window) {
      failure = SDL_GetError();
      return;
    }
    gfx::Init init;
    init.type = gfx::RendererType::OpenGL;
    init.platformData.nwh = window;
    init.resolution.width = W;
    init.resolution.height = H;
    graphics = gfx::init(init);
    if (!graphics) failure = "no graphics layer";
  }
  ~ScreenWindow() {
    if (graphics) gfx::shutdown();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    unsetenv("DISPLAY");
  }
};

#define NEED_SCREEN(s)                     \
  if (!(s).skip.empty()) GTEST_SKIP() << (s).skip; \
  ASSERT_TRUE((s).failure.empty()) << (s).failure

TEST(MainWindowOnScreen, TheInterfaceStartsAtTheScaleOfTheDisplaysDpi) {
  struct Case {
    int dpi;
    const char *resources;
    float scale;
  };
  const Case cases[] = {
      {0, nullptr, 1.0f},                              // the server's 96
      {192, nullptr, 2.0f},                            // the screen's size
      {0, "Xft.hinting:\t1\nXft.dpi:\t144\n", 1.5f},  // the desktop's text scaling first
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " DPI, resources " + (c.resources ? c.resources : "none"));
    ScreenWindow screen(c.dpi, c.resources);
    NEED_SCREEN(screen);
    pelmora::ui::MainWindow main(nullptr, screen.window, [] { return 0u; }, std::string(PM_SOURCE_DIR) + "/res");
    vunt::Gui &gui = *main.gui();
    EXPECT_EQ(gui.settings.scale, c.scale);
    EXPECT_EQ(main.draw_context()->scale, c.scale);
    EXPECT_EQ(gui.root->size.x, ScreenWindow::W / c.scale);
    EXPECT_EQ(gui.root->size.y, ScreenWindow::H / c.scale);
    // The user's factor goes on top, clamped on its own.
    main.set_ui_scale(1.5f);
    EXPECT_EQ(gui.settings.scale, 1.5f * c.scale);
    main.set_ui_scale(9.0f);
    EXPECT_EQ(gui.settings.scale, 3.0f * c.scale);
  }
}

TEST(MainWindowOnScreen, PanelsPopupWithDimmingAndText) {
  const std::string import = test_support::find_program("import");
  if (import.empty()) GTEST_SKIP() << "import is not installed";
  ScreenWindow screen;
  NEED_SCREEN(screen);
  test_support::Xvfb &server = screen.server;
  SDL_Window *window = screen.window;
  constexpr int W = ScreenWindow::W, H = ScreenWindow::H;
  {
    pelmora::ui::MainWindow main(nullptr, window, [] { return 0u; }, std::string(PM_SOURCE_DIR) + "/res");
    vunt::Gui &gui = *main.gui();
    vunt::Theme &theme = *gui.theme;
    theme.window_background = theme.panel_color = vg::color_rgba(30, 60, 120);
    theme.alt_background = vg::color_rgba(200, 120, 40);
    theme.dim_color = vg::color_rgba(0, 0, 0, 128);
    auto *root = static_cast<vunt::Container *>(gui.root.get());
    // Two panels side by side; text in the left one.
    root->layout_object = std::make_unique<vunt::GridLayout>(2, 1);
    auto *grid = static_cast<vunt::GridLayout *>(root->layout_object.get());
    grid->can_grow[0] = grid->can_grow[1] = true;
    for (int i = 0; i < 2; ++i) {
      auto *panel = root->emplace<vunt::Container>();
      panel->backdrop = vunt::Component::BACKGROUND;
      panel->decoration = i == 0 ? vunt::Component::ALT_BACKGROUND : 0;
      panel->min_size_request = {100, 0};
      if (i == 0) panel->emplace<Text>(main.draw_context()->ui_font, "Hello", 40.0f);
    }
    auto popup = std::make_unique<vunt::Popup>();
    popup->placement.target_x = popup->placement.target_y = 50;
    popup->min_size_request = {120, 60};
    popup->decoration = 0;
    popup->emplace<Text>(main.draw_context()->ui_font, "Popup", 20.0f);
    gui.add_popup(std::move(popup));

    main.render(0);
    gfx::frame();

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    const std::string file = ::testing::TempDir() + "main_window_" + std::to_string(getpid()) + ".rgb";
    const std::string cmd = import + " -display " + server.display() + " -window " +
                            std::to_string(info.info.x11.window) + " -depth 8 rgb:" + file;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<uint8_t> shot(size_t(W) * H * 3);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char *>(shot.data()), std::streamsize(shot.size()));
    ASSERT_EQ(in.gcount(), std::streamsize(shot.size()));
    if (!std::getenv("PM_KEEP_SHOT")) std::remove(file.c_str());
    auto at = [&](int x, int y) {
      const uint8_t *p = &shot[(size_t(y) * W + x) * 3];
      return Rgb{p[0], p[1], p[2]};
    };
    auto near = [](Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3; };
    // Outside the popup everything is dimmed to half.
    EXPECT_TRUE(near(at(180, 280), Rgb{100, 60, 20})) << at(180, 280).r << "," << at(180, 280).g;
    EXPECT_TRUE(near(at(380, 280), Rgb{15, 30, 60})) << at(380, 280).r << "," << at(380, 280).g;
    // The popup, centred, in the background colour of its depth.
    const vg::Color c = theme.adjust_color(theme.panel_color, 1);
    const Rgb popup_bg{vg::color_r(c), vg::color_g(c), vg::color_b(c)};
    EXPECT_TRUE(near(at(250, 172), popup_bg)) << at(250, 172).r << "," << at(250, 172).g << "," << at(250, 172).b;
    // Text: bright pixels inside the glyph boxes, none in an empty corner of a panel.
    auto bright = [&](int x0, int y0, int x1, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const Rgb p = at(x, y);
          n += p.r > 110 && p.g > 110 && p.b > 110;
        }
      return n;
    };
    EXPECT_GT(bright(0, 0, 120, 50), 100);   // "Hello", dimmed white is 127
    EXPECT_GT(bright(140, 120, 260, 180), 50);  // "Popup"
    EXPECT_EQ(bright(300, 200, 400, 260), 0);
  }
}

}  // namespace
