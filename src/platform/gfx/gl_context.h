// gfx::detail::GlContext: the OpenGL 4.5 core context the GL back end draws with, from
// EGL's surfaceless platform (headless) or from an SDL2 window.
#pragma once

#include <memory>
#include <string>

namespace gfx::detail {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Shows the default framebuffer; nothing to show headless.
  virtual void swap() = 0;
  virtual bool has_window() const = 0;
  virtual void set_swap_interval(int interval) = 0;

  static std::unique_ptr<GlContext> create_headless(std::string &error);
  // sdl_window: SDL_Window* made with SDL_WINDOW_OPENGL; existing: a current SDL_GLContext
  // to draw with (not owned), or null to make one.
  static std::unique_ptr<GlContext> create_window(void *sdl_window, void *existing,
                                                  std::string &error);
};

}  // namespace gfx::detail
