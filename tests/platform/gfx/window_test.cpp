// An SDL2 window with the layer's GL context under a private Xvfb: what frame() presents
// is on screen, the right way up.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
// Has to come before the GL header, which otherwise declares only the function pointer types and
// not the functions called directly below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "support/xvfb.h"

namespace {

struct Rgb {
  // Three bytes with no padding: the screenshot and glReadPixels both write straight into an array
  // of these.
  uint8_t r, g, b;
  bool operator==(const Rgb &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Rgb &c) {
  // The casts make failure messages show numbers; a uint8_t would be streamed as a character.
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

TEST(WindowTest, ClearedWindowShowsOnScreenTopDown) {
  const std::string xvfb = test_support::find_program("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::Xvfb server;
  ASSERT_TRUE(server.start(xvfb));
  // SDL_Init connects to the display, so the variable and the driver hint must be set before it.
  // The x11 driver is also what makes info.info.x11 valid further down.
  setenv("DISPLAY", server.display().c_str(), 1);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();

  constexpr int W = 1200, H = 800;
  SDL_Window *window = SDL_CreateWindow("Pelmora", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  gfx::Init init;
  init.type = gfx::RendererType::OpenGL;
  // The layer is given the SDL_Window itself, not the X11 window id.
  init.platformData.nwh = window;
  init.resolution.width = W;
  init.resolution.height = H;
  init.debug = true;  // driver errors show on stderr
  ASSERT_TRUE(gfx::init(init));
  EXPECT_TRUE(gfx::getCaps()->supported & gfx::CAPS_SWAP_CHAIN);

  // Blue everywhere, then red over the top quarter.
  gfx::setViewClear(0, gfx::CLEAR_COLOR, 0x3366ccff);
  // Without a draw, touch() is what makes the view run and so carry out its clear. View 1 runs
  // after view 0 and paints over its top 800 / 4 = 200 rows.
  gfx::touch(0);
  gfx::setViewRect(1, 0, 0, W, H / 4);
  gfx::setViewClear(1, gfx::CLEAR_COLOR, 0xff0000ff);
  gfx::touch(1);
  gfx::frame();

  std::vector<Rgb> shot;
  const std::string import = test_support::find_program("import");
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo() checks this version, so it must be filled in first.
  SDL_VERSION(&info.version);
  if (!import.empty() && SDL_GetWindowWMInfo(window, &info)) {
    const std::string file = ::testing::TempDir() + "gfx_window_" + std::to_string(getpid()) + ".rgb";
    const std::string cmd = import + " -display " + server.display() + " -window " +
                            std::to_string(info.info.x11.window) + " -depth 8 rgb:" + file;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(file, std::ios::binary);
    shot.resize(size_t(W) * H);
    in.read(reinterpret_cast<char *>(shot.data()), std::streamsize(shot.size() * 3));
    ASSERT_EQ(in.gcount(), std::streamsize(shot.size() * 3)) << "screenshot is not " << W << "x" << H;
    std::remove(file.c_str());
  } else {
    // No screenshot tool: read the shown (front) buffer; its rows run bottom-up.
    std::vector<Rgb> rows(size_t(W) * H);
    // frame() has already presented the picture, so it is the front buffer that holds it.
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    shot.resize(rows.size());
    for (int y = 0; y < H; ++y)
      std::copy_n(&rows[size_t(H - 1 - y) * W], W, &shot[size_t(y) * W]);
  }
  const Rgb red{0xff, 0, 0}, blue{0x33, 0x66, 0xcc};
  // Row 10 lies in the red band, rows 400 and 790 below it. A picture shown upside down would swap
  // the top and bottom colours.
  for (int x : {0, W / 2, W - 1}) {
    EXPECT_EQ(shot[size_t(10) * W + x], red) << "top, x " << x;
    EXPECT_EQ(shot[size_t(H - 10) * W + x], blue) << "bottom, x " << x;
    EXPECT_EQ(shot[size_t(H / 2) * W + x], blue) << "middle, x " << x;
  }
  gfx::shutdown();
  SDL_DestroyWindow(window);
  SDL_Quit();
  unsetenv("DISPLAY");
}

}  // namespace
