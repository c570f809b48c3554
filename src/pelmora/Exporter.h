// pelmora::Exporter: the export queue: full-resolution render, read-back, JPEG with EXIF, written atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/result.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/ExportSettings.h"
#include "pelmora/Handles.h"
#include "pelmora/photo/Photo.h"

namespace pelmora {

class Application;
namespace photo {
class Edit;
}

using ExportRef = corvane::jrs::ResRef<std::filesystem::path>;

class Exporter {
 public:
  // Starts the full-resolution render of an edit with 8 or 16 bits per channel. Called on the
  // GPU thread; the handle's signal is READY once its texture holds the picture.
  using RenderSource = std::function<corvane::Result<EditRenderHandle>(const std::shared_ptr<photo::Edit> &, uint8_t bits)>;

  struct Services {
    corvane::jrs::JobSystem *job_system = nullptr;
    RenderSource render;
    std::function<void(const corvane::Error &)> report_error;
    photo::CameraMetadataRef camera_metadata;  // may be empty
  };

  // A full-resolution export holds a render and an image of hundreds of megabytes until its
  // file is written, so only this many run at a time; the others wait for one of them.
  static constexpr int k_max_running = 2;

  // An exporter of the Application's engine, render and error report, with nothing pending.
  explicit Exporter(Application *app);
  explicit Exporter(Services services);
  // Drops the pending exports without reporting them; their jobs are cancelled unless running.
  ~Exporter();
  Exporter(const Exporter &) = delete;
  Exporter &operator=(const Exporter &) = delete;

  // Collects finished exports, then starts the export of `edit` to `path` and keeps its
  // result; the caller may drop the returned reference. An export to a target that is still
  // pending is refused: its result is that error, reported like any other. Main thread.
  ExportRef queue_export(const std::shared_ptr<photo::Edit> &edit, std::filesystem::path path,
                         const ExportSettings &settings);
  // queue_export to `build_export_path` of the edit, `index` and the settings.
  ExportRef queue_numbered_export(const std::shared_ptr<photo::Edit> &edit, int index, const ExportSettings &settings);

  // Removes finished exports, reporting each failure (a success only to the log), and returns
  // how many it removed. A report may call this again: it then finds what is left.
  int collect_finished();

  // The exports queued and not yet collected.
  int pending_count() const { return int(m_pending.size()); }

 private:
  struct Pending {
    std::filesystem::path target;
    ExportRef result;
  };

  ExportRef refused(std::filesystem::path target, corvane::Error error);

  Services m_services;
  std::vector<Pending> m_pending;
  // The result of the export queued last on each lane; the next one on that lane waits for it.
  ExportRef m_lanes[k_max_running];
  uint32_t m_next_lane = 0;
};

}  // namespace pelmora
