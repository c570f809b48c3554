/*
 * Registers the application-wide commands and the full screen shortcut; nearly all of their
 * callbacks reach the running program through command_host(app). The largest, move_rejected, walks
 * the photos of the open sequence, checks that both target names are free, and moves photo and
 * sidecar with rename_no_replace, undoing the first move when the second fails. Failures are
 * collected as lines of the answer and do not stop the loop. The sequence is closed only after the
 * last photo has been handled.
 */
#include "pelmora/plugins/commands/ApplicationCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/outside_text.h"
#include "pelmora/application_services.h"
#include "pelmora/event_bus.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/plugins/commands/CommandHost.h"
#include "pelmora/settings.h"

namespace pelmora::plugins::commands {

namespace {

// For messages only; file operations use the path itself. A backslash within a Linux file name is
// changed too, so a\b reads a/b.
std::string shown(const std::filesystem::path &path) {
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The kind is captured by value because the callback runs long after this function has returned.
std::shared_ptr<FunctionCommand> workspace_command(std::initializer_list<std::string> names, int kind) {
  auto c = std::make_shared<FunctionCommand>(-1, names);
  c->set_callback([kind](const std::string &, Application *app) -> CommandResult {
    if (!command_host(app).show_workspace(kind)) return {1, k_not_available, false};
    return {0, "ok", true};
  });
  return c;
}

bool all_rejected(const photo::Photo &p) {
  // A photo whose edits are not known is no rejected photo.
  if (p.edits.empty()) return false;
  // A null edit counts as not rejected, so a single one keeps the photo in place.
  return std::all_of(p.edits.begin(), p.edits.end(), [](const auto &e) { return e && e->rejected; });
}

// symlink_status does not follow links, so a dangling symlink also counts as a name that is taken.
bool something_at(const std::filesystem::path &path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

// The kernel's no-replace flag makes the check and the rename one step. Only when that is
// unsupported does the code fall back to a look followed by a plain rename, which by itself would
// replace an existing file.
corvane::Result<corvane::Empty> rename_no_replace(const std::filesystem::path &from, const std::filesystem::path &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return corvane::Empty{};
  // Saved at once, since later calls may overwrite errno.
  const int err = errno;
  // EINVAL and ENOSYS mean that the flag or the call is not supported here. Other errors, EEXIST
  // among them, are final and go to the caller.
  if (err != EINVAL && err != ENOSYS)
    return corvane::Error("photo", "rename", std::error_code(err, std::generic_category()));
  // A file system without the no-replace rename: look first.
  if (something_at(to)) return corvane::Error("photo", "rename", std::make_error_code(std::errc::file_exists));
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (ec) return corvane::Error("photo", "rename", ec);
  return corvane::Empty{};
}

CommandResult move_rejected(Application *app) {
  CommandHost &host = command_host(app);
  // The edit on show in the develop workspace is announced as leaving before any file moves and
  // before the sequence closes.
  if (std::shared_ptr<photo::Edit> shown_edit = host.develop_edit())
    if (EventBus *bus = event_bus(app)) bus->e_edit_leaving(shown_edit);
  const std::shared_ptr<photo::EditSequence> sequence = host.sequence();
  if (!sequence) return {0, "No folder opened", false};

  int moved = 0, failed = 0;
  std::string errors;
  // Puts one failure into the log, the answer's text and the count, so the three agree; the caller
  // then goes on to the next photo.
  auto fail = [&](const std::string &line) {
    spdlog::default_logger_raw()->error("{}", corvane::outside_text(line));
    errors += line + "\n";
    ++failed;
  };
  for (const std::shared_ptr<photo::Photo> &p : sequence->photos) {
    if (!p || !all_rejected(*p)) continue;
    const std::filesystem::path src = p->path;
    const std::filesystem::path dir = src.parent_path() / "rejected";
    const std::filesystem::path dst = dir / src.filename();
    std::error_code ec;
    // A directory that already exists is no error here, so the second rejected photo of a folder
    // passes as well.
    std::filesystem::create_directory(dir, ec);
    if (ec) {
      fail(fmt::format("Cannot create directory {} because {}", shown(dir), ec.message()));
      continue;
    }
    const std::filesystem::path sidecar = p->sidecar_path();
    const std::filesystem::path sidecar_dst = dir / sidecar.filename();
    // A sidecar is optional; without one the photo moves alone.
    const bool has_sidecar = something_at(sidecar);
    // Both names are looked at first, so that neither file moves when the other cannot.
    if (something_at(dst) || (has_sidecar && something_at(sidecar_dst))) {
      fail(fmt::format("Cannot move {} to {} because {}", shown(src), shown(dst),
                       std::make_error_code(std::errc::file_exists).message()));
      continue;
    }
    corvane::Result<corvane::Empty> r = rename_no_replace(src, dst);
    if (!r) {
      fail(fmt::format("Cannot move {} to {} because {}", shown(src), shown(dst), r.error().system_error.message()));
      continue;
    }
    if (has_sidecar) {
      corvane::Result<corvane::Empty> rs = rename_no_replace(sidecar, sidecar_dst);
      if (!rs) {
        // The photo has already moved at this point. It is put back under the same no-replace
        // rule, and the message says where it ended up. It counts as failed either way.
        const corvane::Result<corvane::Empty> back = rename_no_replace(dst, src);
        fail(fmt::format("Cannot move {} to {} because {}{}", shown(sidecar), shown(sidecar_dst),
                         rs.error().system_error.message(),
                         back ? "; the photo stays where it was" : "; the photo stays in " + shown(dir)));
        continue;
      }
    }
    spdlog::default_logger_raw()->info("Moved {} to {}", corvane::outside_text(shown(src)),
                                       corvane::outside_text(shown(dst)));
    if (has_sidecar)
      spdlog::default_logger_raw()->info("Moved {} to {}", corvane::outside_text(shown(sidecar)),
                                         corvane::outside_text(shown(sidecar_dst)));
    ++moved;
  }
  // With two photos moved and one failed the text starts "Moved 2 photos succesfully (1 failed)."
  // and the code is 1; the collected error lines follow.
  std::string message = fmt::format("Moved {} photos succesfully ({} failed).\n", moved, failed) + errors;
  // Must come after the loop, because closing empties the sequence being walked. It happens even
  // when nothing was moved.
  host.close_sequence();
  return {failed > 0 ? 1 : 0, std::move(message), false};
}

ApplicationCommands::ApplicationCommands(Application *app_) : Plugin(app_, "ApplicationCommands") {
  event_mask = EVENT_INPUT_KEYBOARD;
  commands.push_back(workspace_command({"grid", "g"}, 1));
  commands.push_back(workspace_command({"develop", "edit", "e", "d"}, 2));
  commands.push_back(workspace_command({"config", "settings"}, 4));

  auto quit = std::make_shared<FunctionCommand>(-1, std::initializer_list<std::string>{"quit", "q"});
  quit->set_callback([](const std::string &, Application *app) -> CommandResult {
    command_host(app).request_quit();
    return {0, "ok", true};
  });
  commands.push_back(std::move(quit));

  auto blender = std::make_shared<FunctionCommand>(-1, "blender");
  blender->set_callback([](const std::string &, Application *app) -> CommandResult {
    application_settings(app).bindings_type.set(BindingsType::BLENDER);
    return {0, "ok", true};
  });
  commands.push_back(std::move(blender));

  auto rejected = std::make_shared<FunctionCommand>(-1, "move_rejected");
  rejected->set_callback([](const std::string &, Application *app) { return move_rejected(app); });
  commands.push_back(std::move(rejected));

  // F11 is matched by its scancode, while Return puts KEY_BY_KEYCODE in the scancode's place and
  // is matched by keycode.
  auto fullscreen = std::make_shared<KeyboardShortcut>(
      0xFFFFFFFFu, "fullscreen",
      std::initializer_list<KeyCombination>{{0xFFFFFFFFu, 0, SDL_SCANCODE_F11, 0, {}},
                                            {0xFFFFFFFFu, SDL_KMOD_ALT, KEY_BY_KEYCODE, SDLK_RETURN, {}}},
      [](Application *app) { command_host(app).toggle_fullscreen(); });
  // Made from the shortcut so that key and command run the same action. This must precede the move
  // below, which leaves `fullscreen` null.
  std::shared_ptr<FunctionCommand> fs = fullscreen->create_simple_command();
  fs->add_name("fs");
  shortcuts.push_back(std::move(fullscreen));
  commands.push_back(std::move(fs));
}

}  // namespace pelmora::plugins::commands
