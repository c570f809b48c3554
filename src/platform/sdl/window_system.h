// sdl3::WindowSystem: the window-system calls the UI toolkit makes (cursors, relative mouse
// mode, warping, capture, mouse and keyboard state, clipboard, clocks, window sizes, user
// folders), behind one interface so tests can put a fake in its place. The real one calls
// the SDL3 names of platform/sdl/sdl3.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sdl/sdl3.h"

namespace sdl3 {

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual Uint64 ticks_ms() = 0;
  virtual Uint64 ticks_ns() = 0;
  virtual SDL_Cursor *create_system_cursor(SDL_SystemCursor id) = 0;
  virtual void destroy_cursor(SDL_Cursor *cursor) = 0;
  virtual void set_cursor(SDL_Cursor *cursor) = 0;
  virtual bool set_relative_mouse_mode(SDL_Window *window, bool enabled) = 0;
  virtual bool relative_mouse_mode(SDL_Window *window) = 0;
  virtual void warp_mouse(SDL_Window *window, float x, float y) = 0;
  virtual bool capture_mouse(bool enabled) = 0;
  virtual Uint32 mouse_state(float *x, float *y) = 0;
  virtual Uint16 mod_state() = 0;
  // True while the key of that scancode is held.
  virtual bool key_down(SDL_Scancode scancode) = 0;
  virtual std::string clipboard_text() = 0;
  virtual bool set_clipboard_text(const std::string &text) = 0;
  virtual void window_size(SDL_Window *window, int *w, int *h) = 0;
  virtual void window_size_in_pixels(SDL_Window *window, int *w, int *h) = 0;
  // Dots per inch of the display the window is on; 0 when the window system cannot tell. On
  // X11 the Xft.dpi resource (the desktop's text scaling) comes first, then the monitor's
  // physical size, then the X screen's.
  virtual float display_dpi(SDL_Window *window) = 0;
  // Ends with '/'; empty when unknown.
  virtual std::string user_folder(SDL_Folder folder) = 0;
};

// The process's real window system (SDL).
WindowSystem &sdl_window_system();

}  // namespace sdl3
