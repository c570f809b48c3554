#include "pelmora/plugins/ui/UserInputVisualizer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "pelmora/application_services.h"
#include "pelmora/settings.h"
#include "pelmora/ui/main_window.h"
#include "platform/vg/vg.h"

namespace pelmora::plugins::ui {

namespace {

constexpr float k_lifetime_s = 2.5f;

const char *modifier_key_name(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL: return "Left Ctrl";
    case SDLK_LSHIFT: return "Left Shift";
    case SDLK_LALT: return "Left Alt";
    case SDLK_LGUI: return "Left Meta";
    case SDLK_RCTRL: return "Right Ctrl";
    case SDLK_RSHIFT: return "Right Shift";
    case SDLK_RALT: return "Right Alt";
    case SDLK_RGUI: return "Right Meta";
    default: return nullptr;
  }
}

std::string button_name(int button) {
  switch (button) {
    case 1: return "Button Left";
    case 2: return "Button Middle";
    case 3: return "Button Right";
    default: return "Button " + std::to_string(button);
  }
}

uint8_t channel(float v) { return uint8_t(std::clamp(v * 255.0f, 0.0f, 255.0f)); }

}  // namespace

std::string input_label_text(const InputRecord &record) {
  std::string text;
  const bool modifier_key = record.keycode != 0 && modifier_key_name(record.keycode) != nullptr;
  if (record.modifiers != 0 && !modifier_key) {
    if (record.modifiers & 0x3) text += "Shift-";
    if (record.modifiers & 0xc0) text += "Ctrl-";
    if (record.modifiers & 0x300) text += "Alt-";
    if (record.modifiers & 0xc00) text += "Win-";
  }
  text += record.text;
  if (record.count > 1) text += fmt::format(" (x{})", record.count);
  return text;
}

UserInputVisualizer::UserInputVisualizer(Application *app)
    : Plugin(app, "User Input Visualizer"),
      ui_show_user_input("ui_show_user_input", false),
      ui_show_user_input_size("ui_show_user_input_size", 3.0f, 1.0f, 6.0f) {
  ApplicationSettings &registry = application_settings(app);
  registry.register_setting(&ui_show_user_input);
  ui_show_user_input.m_tags |= TAG_UI;
  ui_show_user_input.m_icon = "\U000F086D";
  ui_show_user_input.m_help =
      "This enables a visualization of what you are doing with the mouse and keyboard while operating Pelmora. "
      "This is useful when making screen recordings where you want others to be able to follow easily what "
      "happens.";
  registry.register_setting(&ui_show_user_input_size);
  ui_show_user_input_size.m_tags |= TAG_UI;
  ui_show_user_input_size.m_icon = "\U000F046D";
  ui_show_user_input_size.m_help = "This parameter controls the size of the user input visualization.";
  after_render_listeners(app).push_back([this](Application *) { draw_input_records(); });
}

UserInputVisualizer::~UserInputVisualizer() = default;

uint16_t UserInputVisualizer::keyboard_modifiers() const {
  pelmora::ui::MainWindow *w = main_window(app);
  return w ? w->gui()->window_system().mod_state() : uint16_t(SDL_GetModState());
}

uint64_t UserInputVisualizer::now_ns() const {
  pelmora::ui::MainWindow *w = main_window(app);
  return w ? w->gui()->window_system().ticks_ns() : SDL_GetTicksNS();
}

void UserInputVisualizer::request_redraw() {
  if (pelmora::ui::MainWindow *w = main_window(app)) w->request_redraw();
}

bool UserInputVisualizer::input_event(const SDL_Event &event) {
  Plugin::input_event(event);
  if (ui_show_user_input.get()) record(event);
  return false;
}

void UserInputVisualizer::record(const SDL_Event &event) {
  InputRecord *last = m_records.empty() ? nullptr : &m_records.back();
  InputRecord fresh;
  fresh.time_ns = event.common.timestamp;
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN: {
      if (last && last->keycode == int32_t(event.key.key) && last->modifiers == event.key.mod) {
        ++last->count;
        last->time_ns = event.common.timestamp;
        request_redraw();
        return;
      }
      const char *name = modifier_key_name(event.key.key);
      fresh.text = name ? name : SDL_GetKeyName(event.key.key);
      fresh.r = 0.2f, fresh.g = 0.5f, fresh.b = 0.2f;
      fresh.modifiers = event.key.mod;
      fresh.keycode = int32_t(event.key.key);
      break;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
      if (last && last->button == int32_t(event.button.button)) {
        ++last->count;
        last->time_ns = event.common.timestamp;
        request_redraw();
        return;
      }
      fresh.text = button_name(event.button.button);
      fresh.r = 0.5f, fresh.g = 0.2f, fresh.b = 0.5f;
      fresh.modifiers = keyboard_modifiers();
      fresh.button = event.button.button;
      break;
    }
    case SDL_EVENT_MOUSE_WHEEL: {
      const float y = event.wheel.y;
      const uint16_t mods = keyboard_modifiers();
      if (last && last->scroll != 0 && y != 0 && (last->scroll > 0) == (y > 0) && last->modifiers == mods) {
        last->scroll += y;
        last->text = fmt::format("Scroll {:.1f}", last->scroll);
        last->time_ns = event.common.timestamp;
        request_redraw();
        return;
      }
      fresh.scroll = y;
      fresh.text = fmt::format("Scroll {:.1f}", y);
      fresh.r = 0.5f, fresh.g = 0.2f, fresh.b = 0.7f;
      fresh.modifiers = mods;
      break;
    }
    default:
      return;
  }
  m_records.push_back(std::move(fresh));
  request_continuous_updates();
  request_redraw();
}

void UserInputVisualizer::update(float dt) {
  if (!ui_show_user_input.get()) return;
  if (m_records.empty()) {
    end_continuous_updates();
    return;
  }
  m_redraw_timer -= dt;
  if (m_redraw_timer < 0) request_redraw();
}

std::vector<InputLabel> UserInputVisualizer::take_labels(uint64_t now) {
  std::vector<InputLabel> out;
  for (size_t i = m_records.size(); i-- > 0;) {
    const InputRecord &r = m_records[i];
    const double age = now > r.time_ns ? double(now - r.time_ns) * 1e-9 : 0.0;
    float e = std::min(float(k_lifetime_s - age), 1.0f);
    if (i + 1 == m_records.size()) e *= 1.5f;
    if (e < 0) {
      m_records.erase(m_records.begin() + std::ptrdiff_t(i));
      continue;
    }
    out.push_back({input_label_text(r), e});
  }
  return out;
}

void UserInputVisualizer::draw_input_records() {
  if (!ui_show_user_input.get()) return;
  m_redraw_timer = 0.05f;
  if (m_records.empty()) return;
  pelmora::ui::MainWindow *w = main_window(app);
  if (!w || !w->gui()->root) return;
  // take_labels keeps exactly the records it labels: label i is the i-th newest record.
  const std::vector<InputLabel> labels = take_labels(now_ns());
  vunt::DrawContext &ctx = *w->draw_context();
  vg::Context *vg = ctx.vg;
  const vg::CommandListHandle cl = ctx.layers[4].lists[4];
  const float s = ui_show_user_input_size.get();
  const float W = w->gui()->root->size.x, H = w->gui()->root->size.y;
  vg::TextConfig text;
  text.font = ctx.ui_font;
  text.size = std::floor(11.0f * s);
  text.align = vg::TextAlign::Left | vg::TextAlign::Top;
  const float limit = std::min(0.8f * W - 20 * s, 350 * s);
  float y = H - 20 * s, t = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    const InputLabel &label = labels[i];
    const InputRecord &r = m_records[m_records.size() - 1 - i];
    const float width = vg::measureText(vg, text, 0, 0, label.text.c_str());
    const uint8_t alpha = channel(0.8f * label.fade);
    vg::clBeginPath(vg, cl);
    vg::clRoundedRect(vg, cl, 20 * s + t - 10 * s, y - 4 * s, width + 20 * s, 20 * s, 5 * s);
    vg::clFillPath(vg, cl, vg::color_rgba(channel(r.r), channel(r.g), channel(r.b), alpha), vg::FillFlags::ConvexAA);
    text.color = vg::color_rgba(255, 255, 255, alpha);
    vg::clText(vg, cl, text, 20 * s + t, y, label.text.c_str());
    const float next = t + 23 * s + width;
    if (next > limit) {
      y -= 23 * s;
      t = 0;
    } else {
      t = next;
    }
  }
}

}  // namespace pelmora::plugins::ui
