// pelmora::plugins::photo::AutoExporter: with `export_automatic` on, exports the edit the user
// leaves for another photo or for the grid, once; the command `autoexport` switches it.
#pragma once

#include <memory>

#include "pelmora/command.h"
#include "pelmora/plugin.h"
#include "pelmora/setting.h"

namespace pelmora::plugins::photo {

class AutoExporter;

class ConfigureAutoExporterCommand : public FunctionCommand {
 public:
  explicit ConfigureAutoExporterCommand(AutoExporter *exporter);
  std::vector<Completion> argument_completions(const std::string &input, Application *app) override;

  AutoExporter *exporter;
};

class AutoExporter : public Plugin {
 public:
  explicit AutoExporter(Application *app);

  void e_develop_edit_opened(EditRef edit) override;
  void e_workspace_entered_grid() override;
  void e_app_sequence_changed() override;

  std::shared_ptr<pelmora::photo::Edit> current_edit;
  bool exported = false;
  BoolSetting export_automatic{"export_automatic", false};

 private:
  void export_current();
};

}  // namespace pelmora::plugins::photo
