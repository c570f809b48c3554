// pelmora::plugins::bindings::DevelopBindings: the keys of photo editing (next and previous
// photo, side panes, rotation, paste, export, analysis) and the automatic edit with the table
// it learns.
#pragma once

#include "pelmora/auto_edit.h"
#include "pelmora/plugin.h"

namespace pelmora::plugins::bindings {

class DevelopBindings : public Plugin {
 public:
  explicit DevelopBindings(Application *app);
  ~DevelopBindings() override;

  // The shortcuts, unless a text field is being typed into.
  bool input_event(const SDL_Event &event) override;

  // The automatic edit of every selected edit; learning it afresh from them.
  void auto_edit_selected();
  void learn_from_selected();

  // Holds the learned-parameter table of the automatic edit.
  AutoEdit m_auto_edit;
};

}  // namespace pelmora::plugins::bindings
