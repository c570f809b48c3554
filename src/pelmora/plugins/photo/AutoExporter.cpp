/*
 * Turns workspace events into exports: opening an edit records it in current_edit, and the next
 * edit opened or the entry into the grid sends the recorded one through export_current to the
 * command host's queue. The exported flag, shared by the handlers, keeps a grid visit followed by
 * another photo from exporting the same edit twice. A change of sequence drops the recorded edit
 * without exporting it. The command half parses its argument into the same setting that the
 * handlers read at each event.
 */
#include "pelmora/plugins/photo/AutoExporter.h"

#include <array>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/outside_text.h"
#include "pelmora/ExportPath.h"
#include "pelmora/ExportSettings.h"
#include "pelmora/application_services.h"
#include "pelmora/command_text.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/settings.h"

namespace pelmora::plugins::photo {

ConfigureAutoExporterCommand::ConfigureAutoExporterCommand(AutoExporter *exporter_)
    : FunctionCommand(-1, "autoexport"), exporter(exporter_) {
  accepts_arguments = true;
  // The command name counts as one of the two words, so "autoexport" alone, or with two arguments,
  // answers ok and leaves the setting as it is.
  set_callback([exporter_](const std::string &line, Application *) -> CommandResult {
    std::array<std::string_view, 8> words;
    if (split_string(line, ' ', words, false) != 2) return {0, "ok", true};
    const std::string_view arg = words[1];
    if (arg == "on" || arg == "true") {
      exporter_->export_automatic.set(true);
    } else if (arg == "off" || arg == "false") {
      exporter_->export_automatic.set(false);
    } else {
      return {1, fmt::format("invalid argument: {}", arg), false};
    }
    return {0, "ok", true};
  });
}

std::vector<Completion> ConfigureAutoExporterCommand::argument_completions(const std::string &input, Application *) {
  std::vector<Completion> out;
  if (count_command_arguments(input) < 1) return out;
  const std::string arg = get_command_argument(input, 0);
  for (const char *word : {"true", "false", "on", "off"}) {
    const std::string_view w(word);
    // An argument longer than the word compares unequal and is skipped, so the line below appends
    // just the missing rest: "autoexport o" is offered as "autoexport on" and "autoexport off".
    if (w.compare(0, arg.size(), arg) != 0) continue;
    out.push_back({this, input + std::string(w.substr(std::min(arg.size(), w.size()))), "autoexport <on|off>", "<on|off>"});
  }
  return out;
}

AutoExporter::AutoExporter(Application *app_) : Plugin(app_, "AutoExporter") {
  event_mask = EVENT_GROUP_APP | EVENT_GROUP_WORKSPACE | EVENT_GROUP_DEVELOP;
  export_automatic.m_tags = TAG_SYSTEM | TAG_PERFORMANCE;
  export_automatic.m_icon = "\xf3\xb0\x88\x87";  // U+F0207
  application_settings(app).register_setting(&export_automatic);
  commands.push_back(std::make_shared<ConfigureAutoExporterCommand>(this));
}

void AutoExporter::export_current() {
  ExportSettings settings;
  settings.format = 0;
  settings.quality = uint8_t(application_settings(app).export_jpeg_quality.get() & 0xff);
  settings.bit_depth = 8;
  settings.save_exif = true;
  corvane::Result<std::filesystem::path> path = default_export_path(current_edit);
  if (!path) {
    spdlog::default_logger_raw()->error("Automatic export of {} not started: {}",
                                        corvane::outside_text(current_edit->path_utf8), path.error());
    return;
  }
  if (!commands::command_host(app).queue_export(current_edit, std::move(path.value()), settings))
    spdlog::default_logger_raw()->warn("Automatic export of {}: {}", corvane::outside_text(current_edit->path_utf8),
                                       commands::k_not_available);
}

void AutoExporter::e_develop_edit_opened(EditRef edit) {
  // Has to run before current_edit is replaced: export_current reads the member, which here is
  // still the edit being left.
  if (export_automatic.get() && current_edit && !exported && !current_edit->rejected) export_current();
  current_edit = edit;
  exported = false;
}

void AutoExporter::e_workspace_entered_grid() {
  if (!export_automatic.get() || !current_edit || exported) return;
  export_current();
  // Set whatever came of export_current, so an export that was refused is not tried again on the
  // next entry into the grid unless an edit has been opened since.
  exported = true;
}

void AutoExporter::e_app_sequence_changed() {
  current_edit.reset();
  exported = false;
}

}  // namespace pelmora::plugins::photo
