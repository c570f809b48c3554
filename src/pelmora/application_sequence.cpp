// Application: opening photos and folders, switching and rescanning the sequence, pausing thumbnails.
#include <algorithm>
#include <system_error>
#include <utility>

#include "base/outside_text.h"
#include "corvane/engine.h"
#include "pelmora/application.h"
#include "pelmora/error_report.h"
#include "pelmora/event_bus.h"
#include "pelmora/logging.h"
#include "pelmora/ui/develop/DevelopWorkspace.h"
#include "pelmora/ui/main_window.h"
#include "pelmora/photo/DirectoryScan.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {
namespace {

std::string forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The title of the scan's error dialog: the icon font's folder-alert glyph, U+F0770.
constexpr const char *k_scan_error_title = "\xf3\xb0\x9d\xb0";

}  // namespace

void Application::open_path(const std::filesystem::path &path) {
  try {
    const std::filesystem::path absolute = std::filesystem::absolute(path);
    const bool named_file = std::filesystem::is_regular_file(absolute);
    const std::shared_ptr<photo::EditSequence> opened =
        open_folder(named_file ? absolute.parent_path() : absolute, false, true);
    if (!opened) return;
    if (opened->photos.empty()) {
      log::pm().warn("No compatible RAW image files found in {}.",
                     corvane::outside_text(forward_slashes(opened->folder.string())));
      return;
    }
    if (named_file) {
      const std::shared_ptr<photo::Photo> photo = opened->find_photo(absolute);
      // Its first edit opens in the develop workspace, which the workspaces bring.
      if (photo && !photo->edits.empty())
        log::pm().debug("Opened {} in its folder's sequence.", corvane::outside_text(photo->path.string()));
    }
  } catch (const std::filesystem::filesystem_error &e) {
    log::pm().error("Cannot open {} as an image or folder. Reason: {}", corvane::outside_text(path.string()),
                    corvane::outside_text(e.what()));
  }
}

std::shared_ptr<photo::EditSequence> Application::open_folder(std::filesystem::path folder, bool recursive, bool reveal) {
  try {
    // One spelling per folder, so that the open one is recognised.
    folder = std::filesystem::path(photo::folder_text(std::filesystem::absolute(folder)));
    if (sequence && sequence->folder == folder) {
      if (sequence->recursive != recursive) {
        sequence->recursive = recursive;
        // A failure is in the log and leaves no sequence, which the caller gets.
        if (corvane::Result<corvane::Empty> r = rescan_sequence(); !r)
          log::pm().error("Cannot rescan {}: {}", corvane::outside_text(folder.string()), r.error());
      }
      return sequence;
    }

    auto next = std::make_shared<photo::EditSequence>(folder, recursive, settings->photo_include_jpeg.get(),
                                                      thumbnail_provider_factory);
    if (sequence) {
      next->filter_flags = sequence->filter_flags;
      next->filter_rating_mask = sequence->filter_rating_mask;
    }
    corvane::Result<std::vector<std::shared_ptr<photo::Photo>>> scanned = next->rescan_directory(&engine->job_system);
    if (!scanned) {
      set_sequence(nullptr);  // the scan's error is not shown: the empty grid says it
      return sequence;
    }
    // With `reveal` the grid's file browser shows the folder; it comes with the grid workspace.
    (void)reveal;
    set_sequence(std::move(next));
  } catch (const std::filesystem::filesystem_error &e) {
    log::pm().error("Cannot open {} as an image folder. Reason: {}", corvane::outside_text(folder.string()),
                    corvane::outside_text(e.what()));
    return nullptr;
  }
  return sequence;
}

void Application::install_scan_result(photo::DirectoryScanResult result) {
  // A scan that finishes while the program shuts down has nobody left to show it to.
  if (!event_bus) return;
  if (result.error) {
    report_error(*result.error, ReportError{k_scan_error_title, false, false});
    return;
  }
  set_sequence(result.sequence);
  // The named photo's edit opens in the develop workspace and the file browser shows the
  // path once the workspaces exist.
  if (result.edit) {
    log::pm().debug("Opened {} in its folder's sequence.", corvane::outside_text(result.edit->path_utf8));
    if (main_window)
      if (auto *develop = dynamic_cast<ui::workspaces::DevelopWorkspace *>(main_window->develop_workspace.get())) {
        main_window->show_develop_workspace();
        develop->set_edit(result.edit);
      }
  }
}

void Application::set_sequence(std::shared_ptr<photo::EditSequence> next) {
  // The grid's tiles and the develop view let go of the old photos first, once they exist.
  if (next)
    for (const std::shared_ptr<photo::Photo> &p : next->photos)
      photo::Photo::request_exif_data(p, &engine->job_system, engine->camera_metadata);
  // The old sequence is announced while it is still current and its photos still hold their
  // edits, so that whoever saves or lets go of them finds them whole; it goes at the end.
  if (event_bus) event_bus->e_app_sequence_unloading();
  const std::shared_ptr<photo::EditSequence> previous = std::exchange(sequence, std::move(next));
  if (!event_bus) return;
  event_bus->e_app_sequence_filter_changed();
  event_bus->e_app_sequence_changed();
}

corvane::Result<corvane::Empty> Application::rescan_sequence() {
  if (!sequence) return corvane::Empty{};
  corvane::Result<std::vector<std::shared_ptr<photo::Photo>>> previous =
      sequence->rescan_directory(&engine->job_system);
  if (!previous) {
    corvane::Error error = std::move(previous.error());
    close_sequence();
    return error;
  }
  if (event_bus) {
    for (const std::shared_ptr<photo::Photo> &gone : previous.value()) {
      if (!gone) continue;
      event_bus->e_edit_photo_unloaded(gone);
      for (const std::shared_ptr<photo::Edit> &edit : gone->edits) event_bus->e_edit_unloaded(edit);
    }
    event_bus->e_app_sequence_unloading();
    event_bus->e_app_sequence_changed();
  }
  // Announced: now nothing keeps them but their holders.
  photo::release_photos(previous.value());
  return corvane::Empty{};
}

void Application::close_sequence() {
  if (!sequence) return;
  const std::shared_ptr<photo::EditSequence> closing = sequence;
  if (event_bus) {
    for (const std::shared_ptr<photo::Photo> &p : closing->photos) {
      event_bus->e_edit_photo_unloaded(p);
      for (const std::shared_ptr<photo::Edit> &edit : p->edits) event_bus->e_edit_unloaded(edit);
    }
  }
  set_sequence(nullptr);
}

void Application::update_thumbnail_pausing() {
  if (!sequence) return;
  const bool pause = !settings->grid_load_thumbnails_in_background.get() && !in_grid_workspace();
  log::pm().debug("pause thumbnails: {}", pause);
  for (const std::shared_ptr<photo::Edit> &edit : sequence->edits) {
    const std::shared_ptr<photo::Photo> &p = edit->photo;
    const bool unwanted = p->highest_claim({photo::DEVELOP, photo::PRELOAD, photo::SPARE}) <= photo::k_no_priority;
    p->set_loading_paused(pause && unwanted);
  }
  if (!pause) {
    corvane::jrs::JobSystem::Lock lock(engine->job_system);
    engine->job_system.schedule(lock, true, true, true);
  }
}

}  // namespace pelmora
