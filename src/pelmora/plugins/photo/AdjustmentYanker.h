// pelmora::plugins::photo::AdjustmentYanker: copies chosen adjustment groups of one edit and pastes them onto others; loads and stores presets.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/result.h"
#include "corvane/adjustments/AdjustmentsModel.h"
#include "pelmora/plugin.h"

namespace vunt {
class Popup;
}

namespace pelmora::plugins::photo {

class AdjustmentYanker : public Plugin {
 public:
  explicit AdjustmentYanker(Application *app);

  // The buffer holds exactly the masked groups of the focused edit; without one nothing happens.
  void copy(const std::string &buffer, uint64_t mask);
  // Each selected edit takes the groups of `mask` that the buffer holds, announced as final.
  void paste(const std::string &buffer, uint64_t mask);
  // The preset's groups join the current buffer (nothing else in it goes), then the buffer
  // is pasted onto the focused edit.
  corvane::Result<void> load(const std::string &preset);
  // The focused edit's modified groups become the preset `preset`.
  corvane::Result<void> store(const std::string &preset);
  // The radial dialog at the mouse in which the sections to copy are picked.
  vunt::Popup *open_copy_dialog();

  std::unordered_map<std::string, corvane::AdjustmentsModel> m_buffers;
  std::string m_current_buffer = "0";
  uint64_t m_remembered_selection = 0;  // the sections last copied with "Remember selection"
};

}  // namespace pelmora::plugins::photo
