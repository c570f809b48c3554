// Helpers of the toolkit tests: a Gui over a fake window system, a probe component that
// records what it receives, SDL events, and a draw context over a recording vector layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vg/command.h"
#include "platform/vg/vg.h"
#include "support/fake_window_system.h"
#include "vunt/Container.h"
#include "vunt/DrawContext.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"
#include "vunt/Popup.h"

namespace vunt_test {

// A leaf that records its events as text ("enter", "leave", "motion", "down", "up", "key",
// "text", "wheel") and consumes those listed in `consume`.
class Probe : public vunt::Component {
 public:
  explicit Probe(std::vector<std::string> *log = nullptr, std::string tag = "") : log_(log), tag_(std::move(tag)) {
    name = "Probe";
    add_listener([this](vunt::Event e) {
      const std::string what = describe(e);
      events.push_back(what);
      last_local = e.local;
      if (log_) log_->push_back(tag_ + ":" + what);
      for (const std::string &c : consume)
        if (c == what) return true;
      return false;
    });
  }
  static std::string describe(const vunt::Event &e) {
    if (!e.sdl) return e.enter ? "enter" : e.leave ? "leave" : "?";
    switch (e.sdl->type) {
      case SDL_EVENT_MOUSE_MOTION: return "motion";
      case SDL_EVENT_MOUSE_BUTTON_DOWN: return "down";
      case SDL_EVENT_MOUSE_BUTTON_UP: return "up";
      case SDL_EVENT_KEY_DOWN: return "key";
      case SDL_EVENT_TEXT_INPUT: return "text";
      case SDL_EVENT_MOUSE_WHEEL: return "wheel";
      default: return "other";
    }
  }
  void layout(vunt::LayoutContext &, int) override {}
  void draw(vunt::DrawContext &) override {}
  int count(const std::string &what) const {
    int n = 0;
    for (const auto &e : events) n += e == what;
    return n;
  }
  std::vector<std::string> events;
  std::vector<std::string> consume;
  vunt::vec2 last_local;

 private:
  std::vector<std::string> *log_;
  std::string tag_;
};

inline SDL_Event motion(float x, float y, float xrel = 0, float yrel = 0) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.x = x, e.motion.y = y, e.motion.xrel = xrel, e.motion.yrel = yrel;
  return e;
}
inline SDL_Event button(bool down, float x, float y, Uint8 which = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
  e.button.button = which, e.button.down = down, e.button.x = x, e.button.y = y;
  return e;
}
inline SDL_Event key(SDL_Keycode k, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  e.key.key = k, e.key.down = down;
  return e;
}
inline SDL_Event text_input(const char *t) {
  SDL_Event e{};
  e.type = SDL_EVENT_TEXT_INPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
  return e;
}

// A layout that leaves its children where the test put them.
struct FixedLayout : vunt::Layout {
  void layout(vunt::LayoutContext &, vunt::Container &, int) override {}
};

// A leaf at a rectangle.
template <typename T = Probe, typename... Args>
T *place(vunt::Container &parent, float x, float y, float w, float h, Args &&...args) {
  T *c = parent.emplace<T>(std::forward<Args>(args)...);
  c->pos = {x, y};
  c->size = {w, h};
  return c;
}

struct GuiFixture {
  test_support::FakeWindowSystem system;
  vunt::Gui gui{nullptr, system};
  vunt::Container *root;
  GuiFixture() {
    gui.root = std::make_unique<vunt::Container>();
    root = static_cast<vunt::Container *>(gui.root.get());
    root->gui = &gui;
    gui.set_root_size({400, 300});
    gui.theme = std::make_unique<vunt::Theme>();
  }
  bool send(const SDL_Event &e) { return gui.handle_event(e); }
  vunt::Popup *popup(float x, float y, float w, float h, uint8_t flags = vunt::Popup::CLOSE_ON_OUTSIDE) {
    auto p = std::make_unique<vunt::Popup>();
    p->pos = {x, y};
    p->size = {w, h};
    p->popup_flags = flags;
    return gui.add_popup(std::move(p));
  }
};

inline std::string font_path(const char *name) {
  return std::string(PM_SOURCE_DIR) + "/res/pelmora/font/" + name;
}

// A recording vector context with the UI fonts loaded ("default" falls back to the icons).
struct RecordingVg {
  vg::Context *ctx;
  vg::FontHandle ui, mono, icons;
  RecordingVg() {
    vg::ContextConfig config;
    config.backend = vg::Backend::Recording;
    ctx = vg::createContext(config);
    ui = vg::createFont(ctx, "default", font_path("FiraSans-Regular.ttf"));
    mono = vg::createFont(ctx, "monospaced", font_path("Hack-Regular.ttf"));
    icons = vg::createFont(ctx, "icons", font_path("materialdesignicons-webfont.ttf"));
    vg::addFallbackFont(ctx, ui, icons);
  }
  ~RecordingVg() { vg::destroyContext(ctx); }
  bool fonts_present() const { return vg::isValid(ui) && vg::isValid(mono) && vg::isValid(icons); }
};

}  // namespace vunt_test
