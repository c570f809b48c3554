// pelmora::ui::components::create_editor: the control that edits one setting (check box,
// slider, text field, drop-down list or a read-only label), with the function that reads the
// setting back into it.
#pragma once

#include <functional>
#include <memory>

#include "pelmora/setting.h"
#include "vunt/Component.h"

namespace pelmora::ui::components {

using Refresh = std::function<void()>;

// Each fills `refresh` and returns the editor, owned by the caller. A change in the editor is
// written into the setting at once; a slider writes when its drag ends (its final value), so
// that a setting whose change resets the swap chain is not set at every motion.
std::unique_ptr<vunt::Component> create_editor(BoolSetting *setting, Refresh &refresh);
// The slider's value truncated towards zero.
std::unique_ptr<vunt::Component> create_editor(IntSetting *setting, Refresh &refresh);
std::unique_ptr<vunt::Component> create_editor(FloatSetting *setting, Refresh &refresh);
// The field's text is written on Tab and on Return; typing alone changes nothing.
std::unique_ptr<vunt::Component> create_editor(StringSetting *setting, Refresh &refresh);
std::unique_ptr<vunt::Component> create_editor(EnumSettingI *setting, Refresh &refresh);
// A read-only label with the value as text.
std::unique_ptr<vunt::Component> create_editor(Setting *setting, Refresh &refresh);
// By the setting's dynamic type: bool, int, float, string, enumeration, else the label.
std::unique_ptr<vunt::Component> create_editor_for(Setting *setting, Refresh &refresh);

}  // namespace pelmora::ui::components
