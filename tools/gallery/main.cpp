// widget_gallery: every widget of the toolkit in a window. Prints what the widgets report and,
// after each layout, the rectangles of the named widgets ("rect <name> x y w h", then
// "layout done"), and "idle" once a drawn frame leaves nothing to draw, so that a test can
// drive it with xdotool. Every line ends with " #" and its
// number, so a reader can wait for the next one.
//
//   widget_gallery [--theme modern|blender] [--scheme dark|light] [--folder PATH]
//                  [--size WxH] [--res DIR]
#include "platform/sdl/sdl3.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gallery.h"
#include "pelmora/ui/main_window.h"
#include "platform/gfx/gfx.h"
#include "vunt/FileBrowser.h"

namespace {

void say(const std::string &line) {
  static unsigned number = 0;
  std::printf("%s #%u\n", line.c_str(), ++number);
  std::fflush(stdout);
}

// Explorations run on threads of their own; their finishes come back to this loop.
struct Runner {
  std::mutex mutex;
  std::vector<std::function<void()>> finished;
  std::vector<std::thread> threads;
  Uint32 wake_event = 0;
  void run(vunt::FileSystemWorkerTask &task) {
    threads.emplace_back([this, work = task.work, finish = task.finish] {
      work();
      {
        std::lock_guard<std::mutex> lock(mutex);
        finished.push_back(finish);
      }
      SDL_Event e{};
      e.type = wake_event;
      SDL_PushEvent(&e);
    });
  }
  void drain() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(mutex);
      now.swap(finished);
    }
    for (auto &f : now) f();
  }
  ~Runner() {
    for (std::thread &t : threads) t.join();
  }
};

}  // namespace

int main(int argc, char **argv) {
  std::string theme = "modern", scheme = "dark", folder, res = std::string(PM_SOURCE_DIR) + "/res";
  int width = 1200, height = 800;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--theme") theme = v;
    else if (k == "--scheme") scheme = v;
    else if (k == "--folder") folder = v;
    else if (k == "--res") res = v;
    else if (k == "--size") std::sscanf(v.c_str(), "%dx%d", &width, &height);
  }
  if (!sdl3::Init(SDL_INIT_VIDEO)) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window *window = SDL_CreateWindow("Widget gallery", width, height, SDL_WINDOW_OPENGL);
  if (!window) {
    std::fprintf(stderr, "window: %s\n", SDL_GetError());
    return 1;
  }
  gfx::Init init;
  init.type = gfx::RendererType::OpenGL;
  init.platformData.nwh = window;
  init.resolution.width = uint32_t(width);
  init.resolution.height = uint32_t(height);
  if (!gfx::init(init)) return 1;
  int rc = 0;
  {
    Runner runner;
    runner.wake_event = SDL_RegisterEvents(1);
    pelmora::ui::MainWindow main(nullptr, window, [] { return 0u; }, res);
    vunt::Gui &gui = *main.gui();
    gui.set_theme(gallery::make_theme(theme, scheme));
    gallery::Options options;
    options.log = say;
    options.folder = folder;
    options.theme = theme;
    options.scheme = scheme;
    options.runner = [&runner](vunt::FileSystemWorkerTask &t) { runner.run(t); };
    std::shared_ptr<gallery::Gallery> g = gallery::build(gui, options);
    gui.on_layout = [g, &gui] {
      std::istringstream lines(g->describe(gui));
      for (std::string line; std::getline(lines, line);) say(line);
      say("layout done");
    };
    main.on_resize();
    bool quit = false;
    while (!quit) {
      SDL_Event e;
      const bool busy = main.needs_redraw();
      if (SDL_WaitEventTimeout(&e, busy ? 1 : 200)) {
        do {
          if (e.type == SDL_EVENT_QUIT) quit = true;
          else if (runner.wake_event != 0 && e.type == runner.wake_event) runner.drain();
          else if (e.type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED) main.on_resize();  // redraws too
          else if (e.type == SDL_EVENT_WINDOW_EXPOSED) gui.request_redraw();
          else main.handle_event(e);
        } while (SDL_PollEvent(&e));
      }
      if (main.needs_redraw()) {
        main.render(0);
        gfx::frame();
        gui.tick_animators();
        if (!main.needs_redraw()) say("idle");
      }
    }
    say("quit");
  }
  gfx::shutdown();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return rc;
}
