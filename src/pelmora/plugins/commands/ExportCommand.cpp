/*
 * Splits a command line into words, works out the quality and the target path, and hands the
 * selected edits to the command host's export queue. Path and folder failures are gathered in an
 * Outcome while the remaining edits go on. A refusal by the queue is kept apart and outranks those
 * failures in the answer. album_file_name builds the numbered names and holds them within the
 * length limit.
 */
#include "pelmora/plugins/commands/ExportCommand.h"

#include <array>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/outside_text.h"
#include "pelmora/ExportPath.h"
#include "pelmora/ExportSettings.h"
#include "pelmora/application_services.h"
#include "pelmora/command.h"
#include "pelmora/command_text.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/settings.h"

namespace pelmora::plugins::commands {

namespace {

constexpr size_t k_max_words = 32;
constexpr size_t k_max_file_name = 99;

ExportSettings settings_of(int quality) {
  ExportSettings s;
  s.format = 0;
  s.quality = uint8_t(quality);
  s.bit_depth = 8;
  s.save_exif = true;
  return s;
}

// What the exports of one command run came to: the failures are in the message, and the bar
// stays open on them.
struct Outcome {
  int failed = 0;
  std::string message;

  // Logs the line and adds it to the answer, one line per failure; any failure turns the result
  // into an error.
  void fail(const std::string &line) {
    spdlog::default_logger_raw()->error("{}", corvane::outside_text(line));
    message += line + "\n";
    ++failed;
  }
  CommandResult result() const {
    if (failed == 0) return {0, "ok", true};
    return {1, message, false};
  }
};

CommandResult run_export(const std::string &line, Application *app) {
  std::array<std::string_view, k_max_words> words;
  const size_t count = split_string(line, ' ', words, false);
  int quality = application_settings(app).export_jpeg_quality.get();
  // words[0] is the command itself, so two words mean one argument. With any other count the
  // quality from the settings stays.
  if (count == 2) {
    // Only a plain number from 1 to 100: "best" is no quality 0 and 300 no quality 44.
    const std::string word(words[1]);
    int q = 0;
    // Three characters at most keep std::stoi from overflowing, and digits alone keep it from
    // throwing. "007" passes and means 7.
    const bool digits = !word.empty() && word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos;
    if (digits) q = std::stoi(word);
    if (!digits || q < 1 || q > 100)
      return {1, fmt::format("invalid argument: {} is no JPEG quality from 1 to 100", word), false};
    quality = q;
  }
  CommandHost &host = command_host(app);
  const ExportSettings settings = settings_of(quality);
  Outcome outcome;
  bool refused = false;
  host.for_each_selected_edit([&](const std::shared_ptr<photo::Edit> &edit) {
    corvane::Result<std::filesystem::path> path = default_export_path(edit);
    if (!path) {
      outcome.fail(fmt::format("{}: {}", path.error().message, path.error().system_error.message()));
      return;
    }
    if (!host.queue_export(edit, std::move(path.value()), settings)) refused = true;
  });
  if (refused) return {1, k_not_available, false};
  return outcome.result();
}

CommandResult run_export_album(const std::string &line, Application *app) {
  std::array<std::string_view, k_max_words> words;
  const size_t count = split_string(line, ' ', words, false);
  CommandHost &host = command_host(app);
  if (count < 2) {
    if (!host.open_export_album_ui()) return {1, k_not_available, false};
    return {0, "ok", true};
  }
  const std::string album(words[1]);
  const ExportSettings settings = settings_of(application_settings(app).export_jpeg_quality.get() & 0xff);
  Outcome outcome;
  bool refused = false;
  int counter = 1;
  host.for_each_selected_edit([&](const std::shared_ptr<photo::Edit> &edit) {
    const std::filesystem::path folder = edit->photo->path.parent_path() / "export_album";
    std::error_code ec;
    // A folder that already exists is no error, so later edits from the same photo folder reuse
    // it. Only this last level is created, never its parents.
    std::filesystem::create_directory(folder, ec);
    if (ec) {
      outcome.fail(fmt::format("Cannot create folder {}: {}", folder.string(), ec.message()));
      return;
    }
    if (!host.queue_export(edit, folder / album_file_name(album, counter), settings)) refused = true;
    // An edit whose folder failed has returned before this line, so its number goes to the next
    // one. The count runs on across photo folders.
    ++counter;
  });
  if (refused) return {1, k_not_available, false};
  return outcome.result();
}

// The length of the longest start of `text` within `limit` bytes that ends on a character boundary.
size_t utf8_cut(const std::string &text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[n] is the first byte to be dropped; while it continues a character, the cut moves back.
  // For "aé" (61 C3 A9) and limit 2, A9 moves it to 1, where C3 starts a character, so "a"
  // remains.
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

std::string album_file_name(const std::string &album, int counter) {
  // Counter 7 gives "_007.jpg", 8 bytes, which leaves 91 for the album; counter 1000 takes 9 bytes
  // and leaves 90.
  const std::string tail = fmt::format("_{:03}.jpg", counter);
  // Sanitizing comes before the cut, so that the limit holds for the final text.
  std::string name = sanitize_file_name(album, '_', -1);
  const size_t room = tail.size() < k_max_file_name ? k_max_file_name - tail.size() : 0;
  name.resize(utf8_cut(name, room));
  return name + tail;
}

ExportCommand::ExportCommand(Application *app_) : Plugin(app_, "ExportCommand") {
  auto exp = std::make_shared<FunctionCommand>(3, "export");
  exp->accepts_arguments = true;
  exp->set_callback(run_export);
  commands.push_back(std::move(exp));
  auto album = std::make_shared<FunctionCommand>(1, "export_album");
  album->accepts_arguments = true;
  album->set_callback(run_export_album);
  commands.push_back(std::move(album));
}

}  // namespace pelmora::plugins::commands
