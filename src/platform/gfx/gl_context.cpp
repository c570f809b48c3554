/*
 * Makes an OpenGL context current on the calling thread and returns it wrapped in an object that
 * hides which library it came from. The headless path goes through EGL and binds no surface, so
 * swapping and swap intervals do nothing there; the window path goes through SDL and either
 * creates a context or adopts one. Both factories return null and fill error on failure, and leave
 * error untouched on success.
 */
#include "platform/gfx/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

namespace gfx::detail {
namespace {

class EglContext final : public GlContext {
 public:
  EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  ~EglContext() override {
    // Unbind first: EGL puts off destroying a context for as long as it is current on some thread.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    eglReleaseThread();
  }
  void swap() override {}
  bool has_window() const override { return false; }
  void set_swap_interval(int) override {}

 private:
  EGLDisplay display_;
  EGLContext context_;
};

class SdlContext final : public GlContext {
 public:
  SdlContext(SDL_Window *window, SDL_GLContext context, bool owned)
      : window_(window), context_(context), owned_(owned) {}
  ~SdlContext() override {
    // An adopted context outlives this object; only one made by create_window is deleted here.
    if (owned_) SDL_GL_DeleteContext(context_);
  }
  void swap() override { SDL_GL_SwapWindow(window_); }
  bool has_window() const override { return true; }
  void set_swap_interval(int interval) override { SDL_GL_SetSwapInterval(interval); }

 private:
  SDL_Window *window_;
  SDL_GLContext context_;
  bool owned_;
};

}  // namespace

std::unique_ptr<GlContext> GlContext::create_headless(std::string &error) {
  EGLDisplay display =
      eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  // Without a surfaceless display, fall back to the default one; the context is still made current
  // without a surface.
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    error = "no EGL display";
    return nullptr;
  }
  // The bound API is per-thread state that eglCreateContext reads, and it starts as OpenGL ES, so
  // this must come before the context is created.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL has no desktop OpenGL";
    return nullptr;
  }
  const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                   EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count == 0)
    config = nullptr;  // EGL_KHR_no_config_context: surfaceless needs none
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION,       4,
                                    EGL_CONTEXT_MINOR_VERSION,       5,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                    EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
  if (context == EGL_NO_CONTEXT) {
    // eglGetError reports on the latest EGL call in this thread, so no other EGL call may come
    // between the failure and this line.
    error = "could not create an OpenGL 4.5 core context (EGL error " +
            std::to_string(eglGetError()) + ")";
    return nullptr;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    error = "could not make the surfaceless context current";
    return nullptr;
  }
  return std::make_unique<EglContext>(display, context);
}

std::unique_ptr<GlContext> GlContext::create_window(void *sdl_window, void *existing,
                                                    std::string &error) {
  auto *window = static_cast<SDL_Window *>(sdl_window);
  if (existing != nullptr) {
    // SDL returns 0 on success here, so any other value is the failure case.
    if (SDL_GL_MakeCurrent(window, existing) != 0) {
      error = SDL_GetError();
      return nullptr;
    }
    return std::make_unique<SdlContext>(window, existing, false);
  }
  // SDL reads these attributes when it creates a context, so they must be set before
  // SDL_GL_CreateContext; an adopted context keeps whatever version it has.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(window, context);
  return std::make_unique<SdlContext>(window, context, true);
}

}  // namespace gfx::detail
