// pelmora::ui::components::CreatePresetPanel: the form that names a preset and chooses the
// adjustment groups it carries; it validates and hands both to its owner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pelmora/ui/components/BitsViz.h"
#include "vunt/Button.h"
#include "vunt/Checkbox.h"
#include "vunt/Container.h"
#include "vunt/TextField.h"

namespace pelmora::ui::components {

class CreatePresetPanel : public vunt::Container {
 public:
  struct Group {
    vunt::Checkbox *box;
    uint64_t bit;
  };

  CreatePresetPanel();

  // Refreshes the chosen mask; with `update_visuals` the invalid marks and the Save opacity
  // too, and with `shake` the offending controls shake. True when a name and a group are given.
  bool validate(bool update_visuals, bool shake);
  // The OR of the checked groups.
  uint64_t mask() const;
  // "Save": m_on_save with the name as typed and the mask, when valid.
  void save();

  vunt::TextField *m_name = nullptr;
  vunt::Button *m_check_all = nullptr, *m_uncheck_all = nullptr, *m_save = nullptr;
  // Shows the mask of the ticked groups.
  BitsViz *m_bits = nullptr;
  std::vector<Group> m_groups;
  std::function<void(const std::string &name, uint64_t mask)> m_on_save;

 private:
  void set_all(bool checked);
};

}  // namespace pelmora::ui::components
