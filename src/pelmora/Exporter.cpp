/*
 * Runs each export as a chain of jobs: a start job asks for the render, a download job reads its
 * texture into host memory, and a compress job adds the EXIF data, encodes the JPEG and writes the
 * file. The result made in queue_export is first the start job's product and then the compress
 * job's, so it becomes READY when the file is written or a step has failed it. Lanes limit how
 * many chains run by making a start job wait for an earlier result. The jobs report nothing
 * themselves: collect_finished must be called to log, report and remove what is done.
 */
#include "pelmora/Exporter.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/outside_text.h"
#include "pelmora/ExportEncoding.h"
#include "pelmora/ExportReadBack.h"
#include "pelmora/ExportPath.h"
#include "pelmora/atomic_file.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "taglore/ExifWriter.h"

namespace pelmora {

namespace {

using corvane::jrs::Job;
using corvane::jrs::ResRef;
using corvane::jrs::ResSlot;
using corvane::jrs::Signal;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using ExifValue = std::unique_ptr<pelmora::ExifData>;
using Path = std::filesystem::path;

// A fresh resource of its own for each export: nothing is shared between two of them.
template <typename T>
ResRef<T> fresh_resource(corvane::jrs::JobSystem *js, const char *name, const std::string &description) {
  // The slot lives only for this call, so no later acquire can find the same resource; the
  // returned reference is what is left of it.
  ResSlot<T> slot;
  slot.setup(name, description.c_str());
  return slot.acquire(js, true).first;
}

// The target as pending exports are compared: absolute and without "." or "..".
Path comparable(const Path &path) {
  std::error_code ec;
  const Path absolute = std::filesystem::absolute(path, ec);
  // The comparison is by text alone: "out/./a.jpg" and "out/x/../a.jpg" are equal, but links are
  // not followed and case is not folded. When the absolute path cannot be had, the path as given
  // is normalized instead.
  return (ec ? path : absolute).lexically_normal();
}

// What the compress job needs, held by value, so that this job keeps no reference to the edit or
// the exporter for it.
struct EncodeRequest {
  Path target;
  int quality = 80;
  bool save_exif = true;
  std::string photo_name;  // for log lines
  corvane::jrs::JobSystem *job_system = nullptr;  // whose workers share the encoding
};

// "JPEG Compress / EXIF": the APP1 payload when wanted and known, the JPEG, the file.
Job::Status compress_and_write(const EncodeRequest &request, const Image &image,
                               const corvane::Result<const ExifValue *> &exif, ResRef<Path> &out) {
  // Stays empty unless the last branch fills it. A failed or absent record costs a warning, and
  // the export goes on without EXIF.
  std::vector<uint8_t> app1;
  if (!request.save_exif) {
    log::pm().debug("No EXIF for {}: intentionally not exporting", corvane::outside(request.photo_name));
  } else if (exif.is_error()) {
    log::pm().warn("Exporting {} without EXIF: {}", corvane::outside(request.photo_name),
                   corvane::outside(exif.error().to_string()));
  } else if (*exif.value() == nullptr) {
    log::pm().warn("Exporting {} without EXIF: no record", corvane::outside(request.photo_name));
  } else {
    taglore::App1Options options;
    options.software = "Pelmora";
    // The size of the picture, not of the texture's storage: a valid region 4000 wide in a texture
    // 4096 wide gives 4000 here.
    options.pixel_width = image.width;
    options.pixel_height = image.height;
    options.rgb_components = image.bits != 8;  // the lossless 16-bit JPEG holds R, G, B
    app1 = taglore::write_exif_app1(**exif.value(), options);
  }
  corvane::Result<std::vector<uint8_t>> jpeg =
      encode_export(image, request.quality, app1, parallel_for_of(*request.job_system));
  // An encoding failure returns before the target is touched.
  if (!jpeg) {
    out.set_failed(std::move(jpeg.error()));
    return Job::Status::FAILED;
  }
  // The write gets a view of these bytes and not a copy, so jpeg has to live until it returns.
  const std::vector<uint8_t> &bytes = jpeg.value();
  corvane::Result<corvane::Empty> written = write_file_atomically(
      request.target, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
  if (!written) {
    const corvane::Error &cause = written.error();
    // The new error names the target and keeps the system's code; the message of the lower layer
    // moves to the reason.
    corvane::Error e("export", "Cannot write " + request.target.string(), cause.system_error);
    e.reason = cause.message;
    out.set_failed(std::move(e));
    return Job::Status::FAILED;
  }
  out.set_value(request.target);
  return Job::Status::SUCCESS;
}

// Owned by the start job. The edit is held here because the export may wait on its lane long after
// the caller has let go of it.
struct StartRequest {
  std::shared_ptr<photo::Edit> edit;
  uint8_t bits = 8;
  EncodeRequest encode;
};

// Runs on the GPU thread: starts the render, then the read-back and the JPEG job, which takes
// the result over.
Job::Status start_export(const Exporter::Services &services, StartRequest &request, ResRef<Path> &out) {
  corvane::jrs::JobSystem *js = services.job_system;
  corvane::Result<EditRenderHandle> rendered = services.render(request.edit, request.bits);
  if (!rendered) {
    out.set_failed(std::move(rendered.error()));
    return Job::Status::FAILED;
  }
  EditRenderHandle render = std::move(rendered.value());
  // The download job dereferences the texture and waits for the signal, so a render without either
  // must end the export here.
  if (!render.texture || !render.signal) {
    out.set_failed(corvane::Error("export", "The render gave no picture for " + request.encode.photo_name));
    return Job::Status::FAILED;
  }
  // Made while the request still holds the edit; both jobs below get a copy.
  const std::function<int32_t()> priority = photo::Edit::create_priority_indicator(request.edit, 0);

  ResRef<Image> image = fresh_resource<Image>(js, "export_image", request.encode.photo_name);
  std::shared_ptr<Job> download = js->create_job("Download RGBA data");
  download->kind = Job::GPU;
  download->cost = 1.0f;
  download->set_priority_callback(priority);
  // Must come before the task is set, because the capture there moves the render away and its
  // signal with it.
  download->set_dependencies(render.signal);
  download->set_products(image);
  // The render's texture and engine frame are let go as soon as their pixels are read.
  download->set_task(
      [render = std::move(render)](const Signal &, ResRef<Image> &out_image) mutable {
        corvane::Result<Image> pixels = read_back_texture(*render.texture);
        // Replaces the captured handle at once, on failure as well, instead of leaving the render
        // to live as long as the job object.
        render = EditRenderHandle();
        if (!pixels) {
          out_image.set_failed(std::move(pixels.error()));
          return Job::Status::FAILED;
        }
        out_image.set_value(std::move(pixels.value()));
        return Job::Status::SUCCESS;
      },
      TypeSpec<Types<Signal>, Uints<0>>{}, TypeSpec<Types<Image>, Uints<0>>{});

  // Optional, so that a photo whose metadata cannot be read is still exported: the compress job
  // then runs with an error in place of the record.
  const ResRef<ExifValue, corvane::jrs::k_optional> exif =
      photo::Photo::get_exif_data(request.edit->photo, js, services.camera_metadata);
  std::shared_ptr<Job> compress = js->create_job("JPEG Compress / EXIF");
  compress->kind = Job::CPU;
  compress->cost = 1.0f;
  compress->set_priority_callback(priority);
  compress->set_dependencies(image, exif);
  // The start job's product is handed on to this job. That is why start_export returns SUCCESS
  // below without setting a value: the result stays open until the file is written.
  compress->set_products(out);
  compress->set_task(
      [encode = std::move(request.encode)](const Image &pixels, corvane::Result<const ExifValue *> exif_value,
                                           ResRef<Path> &result) {
        return compress_and_write(encode, pixels, exif_value, result);
      },
      TypeSpec<Types<Image, ExifValue>, Uints<0, corvane::jrs::k_optional>>{},
      TypeSpec<Types<Path>, Uints<0>>{});
  // The render, the priority and the EXIF request have been made by now, so the request need not
  // hold the edit while the pixels are read and encoded.
  request.edit.reset();
  compress->launch();
  download->launch();
  return Job::Status::SUCCESS;
}

}  // namespace

Exporter::Exporter(Services services) : m_services(std::move(services)) {}

Exporter::~Exporter() {
  // Dropping the results is what cancels the exports that have not started.
  for (ExportRef &lane : m_lanes) lane.reset();
  // The lanes and the pending list refer to the same results, so both have to let go of them.
  m_pending.clear();
}

// Gives a result that has failed from the start and lists it as pending, so that the next
// collect_finished reports it the same way as a failed job.
ExportRef Exporter::refused(Path target, corvane::Error error) {
  ExportRef result = fresh_resource<Path>(m_services.job_system, "export_result", target.string());
  result.set_failed(std::move(error));
  m_pending.push_back({std::move(target), result});
  return result;
}

ExportRef Exporter::queue_export(const std::shared_ptr<photo::Edit> &edit, Path path, const ExportSettings &settings) {
  // Comes before the duplicate check, so a target whose export has finished, or was refused
  // earlier, can be queued again.
  collect_finished();
  const Path target = comparable(path);
  for (const Pending &p : m_pending)
    if (p.target == target)
      return refused(target, corvane::Error("export", "Already exporting to " + path.string(), 1));

  corvane::jrs::JobSystem *js = m_services.job_system;
  ExportRef result = fresh_resource<Path>(js, "export_result", path.string());

  StartRequest request;
  request.edit = edit;
  request.bits = export_output_bits(settings);
  // The path is written as the caller gave it; the normalized form serves the comparison of
  // pending targets.
  request.encode.target = path;
  request.encode.quality = export_quality(settings);
  request.encode.save_exif = settings.save_exif;
  request.encode.photo_name = edit->path_utf8;
  request.encode.job_system = js;

  // A free lane starts at once; else the export waits for the one queued last on its lane.
  uint32_t lane = m_next_lane;
  for (uint32_t i = 0; i < uint32_t(k_max_running); ++i)
    if (!m_lanes[i] || m_lanes[i].state() == corvane::jrs::ResourceState::READY) {
      lane = i;
      break;
    }
  // With both lanes busy the waiting exports alternate: the first two run on lanes 0 and 1, the
  // third waits on lane 0, the fourth on lane 1, and the fifth on lane 0 behind the third.
  m_next_lane = (lane + 1) % uint32_t(k_max_running);
  ExportRef before = m_lanes[lane];
  // A finished predecessor needs no waiting, and dropping it selects the branch without a
  // dependency.
  if (before && before.state() == corvane::jrs::ResourceState::READY) before.reset();

  std::shared_ptr<Job> start = js->create_job("Start export");
  start->kind = Job::GPU;
  start->cost = 0.1f;
  start->set_priority_callback(photo::Edit::create_priority_indicator(edit, 0));
  // The task runs once; what it holds goes with it.
  if (before) {
    // Optional, so that a failed export does not take the next one on its lane down with it; the
    // task ignores the value it gets.
    const ResRef<Path, corvane::jrs::k_optional> wait_for(before);
    start->set_dependencies(wait_for);
    start->set_products(result);
    start->set_task(
        [services = m_services, request = std::move(request)](corvane::Result<const Path *>,
                                                              ResRef<Path> &out) mutable {
          return start_export(services, request, out);
        },
        TypeSpec<Types<Path>, Uints<corvane::jrs::k_optional>>{}, TypeSpec<Types<Path>, Uints<0>>{});
  } else {
    start->set_products(result);
    start->set_task(
        [services = m_services, request = std::move(request)](ResRef<Path> &out) mutable {
          return start_export(services, request, out);
        },
        TypeSpec<Types<>, Uints<>>{}, TypeSpec<Types<Path>, Uints<0>>{});
  }
  start->launch();

  m_lanes[lane] = result;
  // This reference keeps the export wanted when the caller drops the returned one.
  m_pending.push_back({target, result});
  return result;
}

ExportRef Exporter::queue_numbered_export(const std::shared_ptr<photo::Edit> &edit, int index,
                                          const ExportSettings &settings) {
  const std::string path = build_export_path(edit, index, settings);
  return queue_export(edit, Path(std::u8string(path.begin(), path.end())), settings);
}

int Exporter::collect_finished() {
  std::vector<Pending> finished;
  auto done = [](const Pending &p) { return p.result.state() == corvane::jrs::ResourceState::READY; };
  // Moving an entry out leaves its result reference empty, and the erase below uses that as its
  // mark. Entries still running keep their reference and their order.
  for (Pending &p : m_pending)
    if (done(p)) finished.push_back(std::move(p));
  std::erase_if(m_pending, [](const Pending &p) { return !p.result; });
  // Reported after the list is consistent again: a report may come back here.
  for (const Pending &p : finished) {
    // A failed result is READY too, so success and failure are told apart only here.
    corvane::Result<const Path *> value = p.result.get();
    if (value.is_error()) {
      if (m_services.report_error) m_services.report_error(value.error());
    } else {
      log::pm().info("Exported {}", corvane::outside(value.value()->string()));
    }
  }
  return int(finished.size());
}

}  // namespace pelmora
