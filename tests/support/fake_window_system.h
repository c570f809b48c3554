// A window system for toolkit tests: a clock the test sets, recorded cursor, relative-mode,
// warp and capture calls, a mouse and keyboard state the test sets, window sizes and the
// display's DPI, and a clipboard.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/sdl/window_system.h"

namespace test_support {

// Stands in for the real window system by answering queries from public fields and writing
// requests back into them. A test sets the clock, input, sizes and folders beforehand, runs the
// toolkit code, then reads the recorded calls and counters. Nothing here feeds back by itself: a
// warp, for example, is logged but leaves the mouse position alone.
class FakeWindowSystem : public sdl3::WindowSystem {
 public:
  // Both clocks start at one second and must agree; advance_ms keeps them in step, while setting
  // one directly leaves the other behind.
  Uint64 now_ms = 1000;
  Uint64 now_ns = 1000000000ull;
  bool relative = false;
  // Keeps every request in order, so a repeated call shows up that `relative` alone would hide.
  std::vector<bool> relative_calls;
  struct Warp {
    float x, y;
  };
  std::vector<Warp> warps;
  std::vector<bool> captures;
  float mouse_x = 0, mouse_y = 0;
  Uint32 buttons = 0;
  Uint16 mods = 0;
  std::map<int, bool> keys;
  std::string clipboard;
  // Window and pixel sizes are separate, so a test can model a dense display, such as 800 against
  // 1600 pixels wide.
  int width = 800, height = 600, pixel_width = 800, pixel_height = 600;
  float dpi = 0;  // unknown
  std::map<int, std::string> folders;
  SDL_Cursor *current_cursor = nullptr;
  int cursors_made = 0, cursors_destroyed = 0;

  void advance_ms(Uint64 ms) {
    now_ms += ms;
    // Advancing by 16 adds 16000000 ns.
    now_ns += ms * 1000000ull;
  }

  Uint64 ticks_ms() override { return now_ms; }
  Uint64 ticks_ns() override { return now_ns; }
  SDL_Cursor *create_system_cursor(SDL_SystemCursor id) override {
    ++cursors_made;
    // Gives each cursor id its own non-null value, so tests can tell from current_cursor which
    // shape was set.
    return reinterpret_cast<SDL_Cursor *>(uintptr_t(0x1000 + int(id)));  // never dereferenced
  }
  void destroy_cursor(SDL_Cursor *) override { ++cursors_destroyed; }
  void set_cursor(SDL_Cursor *cursor) override { current_cursor = cursor; }
  bool set_relative_mouse_mode(SDL_Window *, bool enabled) override {
    relative = enabled;
    relative_calls.push_back(enabled);
    return true;
  }
  bool relative_mouse_mode(SDL_Window *) override { return relative; }
  void warp_mouse(SDL_Window *, float x, float y) override { warps.push_back({x, y}); }
  bool capture_mouse(bool enabled) override {
    captures.push_back(enabled);
    return true;
  }
  Uint32 mouse_state(float *x, float *y) override {
    if (x) *x = mouse_x;
    if (y) *y = mouse_y;
    return buttons;
  }
  Uint16 mod_state() override { return mods; }
  // A key the test never set is inserted as false and so reads as up.
  bool key_down(SDL_Scancode s) override { return keys[int(s)]; }
  std::string clipboard_text() override { return clipboard; }
  bool set_clipboard_text(const std::string &text) override {
    clipboard = text;
    return true;
  }
  void window_size(SDL_Window *, int *w, int *h) override {
    if (w) *w = width;
    if (h) *h = height;
  }
  void window_size_in_pixels(SDL_Window *, int *w, int *h) override {
    if (w) *w = pixel_width;
    if (h) *h = pixel_height;
  }
  float display_dpi(SDL_Window *) override { return dpi; }
  std::string user_folder(SDL_Folder folder) override {
    auto it = folders.find(int(folder));
    // A folder the test did not set yields an empty string.
    return it == folders.end() ? std::string() : it->second;
  }
};

}  // namespace test_support
