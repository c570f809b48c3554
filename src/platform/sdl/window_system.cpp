/*
 * Puts the toolkit's window, input, clipboard and clock calls through to SDL, using one object
 * without data members that callers receive as a WindowSystem reference. Many calls pass straight
 * through. The others guard null handles and output pointers, copy SDL's text into a std::string,
 * or try several sources in turn. The longest path is the display's dots per inch, where the two
 * helpers at the top supply the X11 part.
 */
#include "platform/sdl/window_system.h"

#include <cstdlib>
#include <cstring>

// X11's headers define None, Bool, ...: after every other header.
#include <SDL_syswm.h>

namespace sdl3 {
namespace {

// The X display of an SDL window on X11; null elsewhere.
Display *x_display(SDL_Window *window) {
  SDL_SysWMinfo info;
  // SDL reads this version to learn which struct layout the caller uses, so it must be set before
  // the query.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// "Xft.dpi" of the X resources the desktop sets; 0 when it sets none.
float xft_dpi(Display *display) {
  const char *resources = XResourceManagerString(display);
  // With "Xcursor.size:\t24\nXft.dpi:\t96\n" the first line fails the prefix test, strchr moves to
  // the second, and strtof skips the tab and gives 96. A null string or a last line without a
  // newline ends the loop.
  for (const char *line = resources; line && *line;) {
    if (std::strncmp(line, "Xft.dpi:", 8) == 0) return std::strtof(line + 8, nullptr);
    line = std::strchr(line, '\n');
    if (line) ++line;
  }
  return 0;
}

class SdlWindowSystem final : public WindowSystem {
 public:
  Uint64 ticks_ms() override { return SDL_GetTicks(); }
  // SDL2's counter, so nanoseconds are finer than the millisecond clock.
  Uint64 ticks_ns() override {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 c = SDL_GetPerformanceCounter();
    // The product needs 128 bits: a 1 GHz counter times 1000000000 would overflow 64 bits after
    // about 18 seconds.
    return Uint64((__uint128_t(c) * 1000000000u) / (freq ? freq : 1));
  }
  SDL_Cursor *create_system_cursor(SDL_SystemCursor id) override { return SDL_CreateSystemCursor(id); }
  void destroy_cursor(SDL_Cursor *cursor) override {
    if (cursor) SDL_DestroyCursor(cursor);
  }
  void set_cursor(SDL_Cursor *cursor) override {
    if (cursor) SDL_SetCursor(cursor);
  }
  bool set_relative_mouse_mode(SDL_Window *window, bool enabled) override {
    return SDL_SetWindowRelativeMouseMode(window, enabled);
  }
  bool relative_mouse_mode(SDL_Window *window) override { return SDL_GetWindowRelativeMouseMode(window); }
  void warp_mouse(SDL_Window *window, float x, float y) override { SDL_WarpMouseInWindow(window, x, y); }
  bool capture_mouse(bool enabled) override { return SDL_CaptureMouse(enabled); }
  Uint32 mouse_state(float *x, float *y) override { return SDL_GetMouseState(x, y); }
  Uint16 mod_state() override { return Uint16(SDL_GetModState()); }
  bool key_down(SDL_Scancode scancode) override {
    int n = 0;
    const Uint8 *keys = SDL_GetKeyboardState(&n);
    return keys && int(scancode) >= 0 && int(scancode) < n && keys[scancode] != 0;
  }
  std::string clipboard_text() override {
    char *text = SDL_GetClipboardText();
    std::string s = text ? text : "";
    SDL_free(text);
    return s;
  }
  bool set_clipboard_text(const std::string &text) override { return SDL_SetClipboardText(text.c_str()); }
  void window_size(SDL_Window *window, int *w, int *h) override {
    // A null window reports 0 by 0 instead of leaving the caller's variables unset.
    int ww = 0, hh = 0;
    if (window) SDL_GetWindowSize(window, &ww, &hh);
    if (w) *w = ww;
    if (h) *h = hh;
  }
  void window_size_in_pixels(SDL_Window *window, int *w, int *h) override {
    int ww = 0, hh = 0;
    if (window) SDL_GetWindowSizeInPixels(window, &ww, &hh);
    if (w) *w = ww;
    if (h) *h = hh;
  }
  float display_dpi(SDL_Window *window) override {
    Display *x = x_display(window);
    if (x) {
      const float xft = xft_dpi(x);
      if (xft > 0) return xft;
    }
    // The monitor's size through SDL (RandR on X11, the output on Wayland).
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0) {
      // The mean of both axes, so 96 and 98 give 97; the diagonal value serves when either axis is
      // missing.
      const float dpi = hdpi > 0 && vdpi > 0 ? (hdpi + vdpi) / 2 : ddpi;
      if (dpi > 0) return dpi;
    }
    if (!x) return 0;
    const int screen = DefaultScreen(x), mm = DisplayWidthMM(x, screen);
    // 25.4 mm to the inch: 1920 pixels across 508 mm give 96.
    return mm > 0 ? float(DisplayWidth(x, screen)) * 25.4f / float(mm) : 0.0f;
  }
  std::string user_folder(SDL_Folder folder) override {
    const char *f = SDL_GetUserFolder(folder);
    return f ? f : "";
  }
};

}  // namespace

WindowSystem &sdl_window_system() {
  // Built on the first call and shared by all callers, who must not delete it.
  static SdlWindowSystem system;
  return system;
}

}  // namespace sdl3
