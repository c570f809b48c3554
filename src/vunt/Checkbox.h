// vunt::Checkbox: a labelled box that toggles on click.
#pragma once

#include <functional>
#include <string>

#include "platform/vg/vg.h"
#include "vunt/Component.h"

namespace vunt {

class Checkbox : public Component {
 public:
  Checkbox() : Checkbox(std::string(), false) {}
  explicit Checkbox(const std::string &label) : Checkbox(label, false) {}
  Checkbox(std::string label, bool checked);

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;

  bool checked = false;
  std::string label;
  std::function<void(bool checked)> on_change;

 private:
  bool on_event(const Event &e);
  std::string m_name;
  // The label's width, measured again only when the label, font or size changed.
  std::string m_measured;
  float m_measured_size = 0, m_text_width = 0;
  vg::FontHandle m_measured_font;
};

}  // namespace vunt
