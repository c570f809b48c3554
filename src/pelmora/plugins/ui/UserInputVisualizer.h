// pelmora::plugins::ui::UserInputVisualizer ("User Input Visualizer"): for screen recordings,
// shows each key press, mouse-button press and scroll as a fading label at the bottom left,
// repeats merged into one label with a count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pelmora/plugin.h"
#include "pelmora/setting.h"

namespace pelmora::plugins::ui {

struct InputRecord {
  uint64_t time_ns = 0;  // of the latest merged event
  std::string text;
  float r = 0, g = 0, b = 0;
  uint32_t modifiers = 0;
  int32_t keycode = 0;
  int32_t button = -1;
  int32_t count = 1;
  float scroll = 0;
};

// One label as drawn: its text (with modifier prefixes and count) and its fade (below 0: gone).
struct InputLabel {
  std::string text;
  float fade;
};

class UserInputVisualizer : public Plugin {
 public:
  explicit UserInputVisualizer(Application *app);
  ~UserInputVisualizer() override;

  // Records while `ui_show_user_input` is on; never consumes the event.
  bool input_event(const SDL_Event &event) override;
  void update(float dt) override;
  // Drops the records that have faded out and gives the others, newest first.
  std::vector<InputLabel> take_labels(uint64_t now_ns);
  void draw_input_records();

  std::vector<InputRecord> m_records;  // oldest first
  float m_redraw_timer = 0;
  BoolSetting ui_show_user_input;
  FloatSetting ui_show_user_input_size;

 private:
  void record(const SDL_Event &event);
  uint16_t keyboard_modifiers() const;
  uint64_t now_ns() const;
  void request_redraw();
};

// "Shift-", "Ctrl-", "Alt-", "Win-" for the held modifiers (none on a modifier key itself),
// the text, and " (xN)" above one.
std::string input_label_text(const InputRecord &record);

}  // namespace pelmora::plugins::ui
