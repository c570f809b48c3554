/*
 * Loads, holds and writes back what belongs to one photo. The exif record comes from a job started
 * at the first request, and exif_if_ready looks at it without waiting. load_sidecar reads the
 * file, parses it and takes it apart only when the whole text is usable; otherwise the damaged
 * file is put aside by keep_damaged_sidecar, and to_json is the way back. The exif reference, the
 * semaphore token and the engine frame are looked up under the photo's mutex, while the edits, the
 * lens choice and the features are used here without it.
 */
#include "pelmora/photo/Photo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "corvane/adjustments/JsonInteger.h"
#include "base/outside_text.h"
#include "corvane/engine.h"
#include "pelmora/ai/PhotoFeaturesJson.h"
#include "pelmora/atomic_file.h"
#include "pelmora/exif/ExifLoading.h"
#include "pelmora/exif/LensCorrection.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Sidecar.h"
#include "pelmora/photo/UnknownKeys.h"
#include "platform/rawspeed/CameraMetaData.h"

namespace pelmora::photo {
namespace {

using corvane::jrs::Job;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using ExifValue = std::unique_ptr<pelmora::ExifData>;
using ExifSpec = TypeSpec<Types<ExifValue>, Uints<0>>;

constexpr uint64_t k_lens_group = corvane::adjustment_groups::LENS_CORRECTIONS;

// Reads the record; a file that cannot be mapped fails the resource, anything
// readable gives a record (empty when nothing in it is understood).
Job::Status load_into(const std::filesystem::path &path, corvane::jrs::ResRef<ExifValue> &out) {
  // Warnings go to the debug log only; they do not fail the load.
  std::vector<std::string> warnings;
  corvane::Result<pelmora::ExifData> exif = read_exif_file(path, &warnings);
  for (const std::string &w : warnings)
    log::taglore().debug("{}: {}", corvane::outside(path.string()), corvane::outside(w));
  if (!exif) {
    out.set_failed(std::move(exif).error());
    return Job::Status::FAILED;
  }
  out.set_value(std::make_unique<pelmora::ExifData>(std::move(exif).value()));
  return Job::Status::SUCCESS;
}

// The whole file, or the errno of the first call that failed.
int read_whole_file(const std::filesystem::path &file, std::string &text) {
  // O_NONBLOCK: a fifo of that name must not hang the scan.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st {};
  // Anything that is not a regular file, a fifo as well as a folder, is reported as EISDIR, so
  // load_sidecar takes it for damage and not for a missing sidecar.
  const int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EISDIR;
  if (error != 0) {
    ::close(fd);
    return error;
  }
  text.resize(size_t(st.st_size));
  size_t done = 0;
  for (;;) {
    // Without free room read would be asked for 0 bytes and return 0, which looks like the end of
    // the file. A file of 100 bytes is read in one go, the buffer grows to 4196, and the next read
    // returns 0 and ends the loop.
    if (done == text.size()) text.resize(text.size() + 4096);  // the file may have grown
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  // Cuts off the room that was added but never filled.
  text.resize(done);
  ::close(fd);
  return 0;
}

// Why the parsed text cannot be taken as a sidecar without losing part of it; empty when it can.
std::string unusable_because(const nlohmann::json &j) {
  if (j.is_discarded()) return "not valid JSON";
  if (!j.is_object()) return "not a JSON object";
  const auto edits = j.find("edits");
  // No "edits" member is no damage: load_sidecar then adds a default edit.
  if (edits == j.end()) return {};
  if (!edits->is_array()) return "\"edits\" is not a list";
  for (const nlohmann::json &e : *edits)
    if (!e.is_object()) return "an entry of \"edits\" is not an object";
  return {};
}

// Every member this version writes for an edit, at every depth, lists with one entry each.
const nlohmann::json &known_edit_form() {
  static const nlohmann::json form = [] {
    Edit edit(nullptr);
    corvane::AdjustmentsModel &m = *edit.adjustments;
    m.source_illuminant.xy = Eigen::Vector2d(0.3127, 0.329);
    // One entry per list, because an empty list would not show which members its entries have.
    m.spot_healing.emplace_back();
    m.linear_gradients.emplace_back();
    m.elliptical_gradients.emplace_back();
    m.m_modified_groups = ~corvane::AdjustmentGroups(0);
    return edit.to_json();
  }();
  return form;
}

// The members this version writes at the sidecar's top level. The edits keep their own
// unknown members, and stored features are taken whole or not at all.
const nlohmann::json &known_photo_form() {
  static const nlohmann::json form = {{"edits", nullptr},
                                      {"features", nullptr},
                                      {"user_specified_orientation", -1},
                                      {"lens_correction", to_json(LensChoice{})}};
  return form;
}

// Never refuses an object: a member that is missing or of the wrong type leaves the new edit's
// default in place.
std::shared_ptr<Edit> edit_from_json(const std::shared_ptr<Photo> &photo, const nlohmann::json &object) {
  auto edit = std::make_shared<Edit>(photo);
  if (const auto it = object.find("adjustments"); it != object.end() && it->is_object())
    edit->adjustments->from_json(*it);
  // Clamped before the narrowing cast: 300 becomes 5, where a bare int8_t cast would give 44.
  // Negative ratings become 0.
  if (const auto it = object.find("rating"); it != object.end() && it->is_number())
    edit->rating = int8_t(std::clamp(corvane::saturated_int32(*it), 0, 5));
  if (const auto it = object.find("rejected"); it != object.end() && it->is_boolean()) edit->rejected = it->get<bool>();
  // Compared with what this version now writes for the edit, so that a list it has changed
  // since does not get members of entries that are gone.
  if (UnknownKeys unknown = UnknownKeys::of(object, known_edit_form(), edit->to_json()); !unknown.empty())
    edit->unknown_keys = std::make_shared<const UnknownKeys>(std::move(unknown));
  return edit;
}

}  // namespace

Photo::Photo(std::filesystem::path p) : path(std::move(p)) {
  // "exif_data" is set up when first asked for: most photos of a large folder never are.
  features_slot.setup("photo_features", "");
  thumbdb_entry_offset_slot.setup("thumbdb_entry_offset", "");
}

// Each reference is dropped before its slot is released.
Photo::~Photo() {
  thumbdb_entry_offset.reset();
  thumbdb_entry_offset_slot.release();
  features.reset();
  features_slot.release();
  m_exif.reset();
  m_exif_slot.release();
}

// The photo holds the token weakly, so callers share one token for as long as any of them keeps
// it, and the next call after that makes a new one. The lock covers both the look and the making,
// so two threads cannot make two.
std::shared_ptr<corvane::jrs::SemaphoreToken> Photo::get_semaphore_token(corvane::Engine *engine) {
  std::lock_guard<std::mutex> lock(mutex);
  if (std::shared_ptr<corvane::jrs::SemaphoreToken> token = m_semaphore_token.lock()) return token;
  std::shared_ptr<corvane::jrs::SemaphoreToken> token =
      engine->job_system.make_semaphore_token(uint8_t(engine->photo_semaphore));
  m_semaphore_token = token;
  return token;
}

// Holds the photo weakly, so a waiting job does not keep it alive. Once the photo is gone the
// priority is plain 0, without the offset.
std::function<int32_t()> Photo::create_priority_indicator(const std::shared_ptr<Photo> &photo, int32_t offset) {
  return [weak = std::weak_ptr<Photo>(photo), offset]() -> int32_t {
    const std::shared_ptr<Photo> p = weak.lock();
    return p ? p->get_priority() + offset : 0;
  };
}

ExifRef Photo::get_exif_data(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system,
                             const CameraMetadataRef &camera_metadata) {
  // Held to the end of the method, so that two callers cannot both find m_exif empty and set up
  // the slot twice.
  std::lock_guard<std::mutex> lock(photo->mutex);
  if (photo->m_exif) return photo->m_exif;
  photo->m_exif_slot.setup("exif_data", "");
  auto [ref, op] = photo->m_exif_slot.acquire(job_system, true);
  photo->m_exif = ref;
  // Only the call that created the resource has to produce its value; otherwise the reference is
  // enough and no second job is started.
  if (op != corvane::jrs::AcquireOp::CREATED) return photo->m_exif;

  std::shared_ptr<Job> job = job_system->create_job("load exif data");
  job->kind = Job::CPU;
  job->cost = 0.2f;
  job->set_priority_callback(create_priority_indicator(photo, 0));
  job->set_products(ref);
  // The task holds the path, not the photo: a job must not keep its photo alive.
  if (camera_metadata) {
    // Optional: the record does not need the camera database, so a missing
    // "cameras.xml" does not keep photos from showing.
    const corvane::jrs::ResRef<std::unique_ptr<rawspeed::CameraMetaData>, 1> cameras(camera_metadata);
    job->set_dependencies(cameras);
    job->set_task(
        [path = photo->path](corvane::Result<const std::unique_ptr<rawspeed::CameraMetaData> *>,
                             corvane::jrs::ResRef<ExifValue> &out) { return load_into(path, out); },
        TypeSpec<Types<std::unique_ptr<rawspeed::CameraMetaData>>, Uints<1>>{}, ExifSpec{});
  } else {
    job->set_task([path = photo->path](corvane::jrs::ResRef<ExifValue> &out) { return load_into(path, out); },
                  TypeSpec<Types<>, Uints<>>{}, ExifSpec{});
  }
  job->launch();
  return photo->m_exif;
}

// The returned reference can be dropped because m_exif keeps one; exif_if_ready finds the record
// later.
void Photo::request_exif_data(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system,
                              const CameraMetadataRef &camera_metadata) {
  (void)get_exif_data(photo, job_system, camera_metadata);
}

// Neither starts a load nor waits for one: null means not requested, still loading or failed. The
// result is a bare pointer, good only while the photo holds m_exif.
const pelmora::ExifData *Photo::exif_if_ready() {
  ExifRef exif;
  {
    std::lock_guard<std::mutex> lock(mutex);
    exif = m_exif;
  }
  if (!exif || exif.state() != corvane::jrs::ResourceState::READY) return nullptr;
  corvane::Result<const ExifValue *> value = exif.get();
  // The photo's own reference keeps the record alive after `exif` goes.
  return value && *value.value() ? value.value()->get() : nullptr;
}

// The user's choice of 1 to 8 wins; any other value, such as -1, falls back to the exif record.
// Until that record is ready the answer is 1, so it can change between calls: 1 at first, then
// perhaps 6. Don't keep an early answer.
int Photo::get_orientation() {
  const int user = user_specified_orientation.load();
  if (user >= 1 && user <= 8) return user;
  const pelmora::ExifData *exif = exif_if_ready();
  return exif ? exif->largest_image_orientation() : 1;
}

// Acts on the frame that exists now. Without one the call does nothing, and the wish is not
// remembered for a later frame.
void Photo::set_loading_paused(bool paused) {
  std::shared_ptr<corvane::EngineDataFrame> frame;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The strong reference keeps the frame alive after the lock is let go.
    frame = engine_data_frame.lock();
  }
  if (frame) frame->paused.store(paused);
}

nlohmann::json Photo::to_json() const {
  nlohmann::json list = nlohmann::json::array();
  for (const std::shared_ptr<Edit> &edit : edits)
    if (edit) list.push_back(edit->to_json());
  nlohmann::json out = nlohmann::json::object();
  out["edits"] = std::move(list);
  // Features that are not ready are left out; writing does not wait for them.
  if (features && features.state() == corvane::jrs::ResourceState::READY) {
    if (corvane::Result<const ai::PhotoFeatures *> value = features.get()) {
      nlohmann::json stored;
      ai::to_json(stored, *value.value());
      out["features"] = std::move(stored);
    }
  }
  out["user_specified_orientation"] = user_specified_orientation.load();
  out["lens_correction"] = photo::to_json(lens_choice);
  // Puts back the members load_sidecar kept without understanding them, among them the "features"
  // of a newer analysis.
  if (unknown_keys) unknown_keys->write_into(out);
  return out;
}

std::filesystem::path Photo::sidecar_path() const { return sidecar_path_of(path); }

// Meant for a fresh photo: edits are appended, so a second call would double them. Whatever the
// file holds, the photo ends up with at least one edit. The state returned tells a missing sidecar
// from a damaged one.
SidecarState Photo::load_sidecar(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system) {
  const std::filesystem::path file = photo->sidecar_path();
  std::string text;
  const int read_error = read_whole_file(file, text);
  SidecarState state = SidecarState::ABSENT;
  std::string damage;
  nlohmann::json j;
  // Only ENOENT means there is no sidecar. Any other error, such as EACCES, means that something
  // is there which could not be read, and counts as damage.
  if (read_error == ENOENT) {
    state = SidecarState::ABSENT;
  } else if (read_error != 0) {
    damage = std::strerror(read_error);
  } else {
    // With exceptions turned off, bad text gives a discarded value, which unusable_because
    // reports.
    j = nlohmann::json::parse(text, nullptr, false);
    damage = unusable_because(j);
  }

  if (!damage.empty()) {
    state = SidecarState::DAMAGED;
    // Has to be set before keep_damaged_sidecar is called, which otherwise returns true at once
    // and keeps nothing.
    photo->m_damaged_sidecar_unkept = true;
    // After a failed read there is no complete text to hold, so keep_damaged_sidecar copies the
    // file itself.
    if (read_error == 0) photo->m_damaged_sidecar_text = std::move(text);
    const std::filesystem::path bad = damaged_sidecar_path_of(photo->path);
    if (photo->keep_damaged_sidecar())
      log::pm().warn("Sidecar {} cannot be used ({}); kept it as {}. The photo opens with one default edit.",
                     corvane::outside_text(file.string()), damage, corvane::outside_text(bad.string()));
    else
      log::pm().warn("Sidecar {} cannot be used ({}) nor kept as {}; it is not written over. The photo opens "
                     "with one default edit.",
                     corvane::outside_text(file.string()), damage, corvane::outside_text(bad.string()));
  } else if (read_error == 0) {
    state = SidecarState::LOADED;
    if (const auto it = j.find("edits"); it != j.end())
      for (const nlohmann::json &e : *it) photo->edits.push_back(edit_from_json(photo, e));
    if (const auto it = j.find("user_specified_orientation"); it != j.end() && it->is_number_integer()) {
      // Range-checked as 64 bits before it is narrowed: 4294967297 becomes -1 here, where a direct
      // cast to int would make it a valid-looking 1.
      const int64_t v = it->get<int64_t>();
      photo->user_specified_orientation.store(v >= 1 && v <= 8 ? int(v) : -1);
    }
    // A value that is not an object leaves the lens choice at its defaults.
    if (const auto it = j.find("lens_correction"); it != j.end()) from_json(*it, photo->lens_choice);
    UnknownKeys unknown = UnknownKeys::of(j, known_photo_form(), nlohmann::json());
    if (const auto it = j.find("features"); it != j.end()) {
      ai::PhotoFeatures stored;
      if (stored.load_checked(*it)) {
        // No job is needed: the value is at hand and is set on the spot, if this call created the
        // resource.
        auto [ref, op] = photo->features_slot.acquire(job_system, true);
        if (op == corvane::jrs::AcquireOp::CREATED) ref.set_value(std::move(stored));
        photo->features = std::move(ref);
      } else if (ai::from_a_newer_analysis(*it)) {
        unknown.keep_whole("features", *it);  // until this version has analysed the photo itself
      }
    }
    if (!unknown.empty()) photo->unknown_keys = std::make_shared<const UnknownKeys>(std::move(unknown));
  }
  // Covers a missing sidecar, a damaged one, and a usable one whose "edits" is absent or empty.
  if (photo->edits.empty()) photo->edits.push_back(std::make_shared<Edit>(photo));
  return state;
}

// True means nothing is left to keep, so it can be called again at any time. After a failure the
// flag and the text stay, and the next call tries again; after a success later calls write
// nothing.
bool Photo::keep_damaged_sidecar() {
  if (!m_damaged_sidecar_unkept) return true;
  const std::filesystem::path bad = damaged_sidecar_path_of(path);
  bool kept = false;
  // The text from memory is what was judged damaged, even if the file has changed since.
  if (m_damaged_sidecar_text) {
    kept = write_file_atomically(bad, *m_damaged_sidecar_text).has_value();
  } else {
    // With an error code a failed copy gives false instead of an exception.
    std::error_code ec;
    kept = std::filesystem::copy_file(sidecar_path(), bad, std::filesystem::copy_options::overwrite_existing, ec);
  }
  if (kept) {
    m_damaged_sidecar_unkept = false;
    m_damaged_sidecar_text.reset();
  }
  return kept;
}

// Only the camera is taken over, and a look-up without one leaves the earlier camera in place. The
// lens found is just returned; set_lens_correction is what applies one.
LensLookup Photo::lookup_lens(const LensFunDatabase &db, const taglore::ExifData &exif) {
  LensLookup found = match_lens(db, exif);
  if (found.camera) lens_choice.camera = found.camera;
  return found;
}

void Photo::set_lens_correction(corvane::AdjustmentsModel &adjustments, const LensFunDatabase &db,
                                const LensFunCamera *camera, const LensFunLens *lens, float focal, float f_number,
                                float distance, bool distortion, bool vignetting, bool tca) {
  // Stored as a bare pointer, so the camera must outlive its use through lens_choice. It is set
  // even when no lens is given.
  lens_choice.camera = camera;
  // No lens turns the correction off and forgets the names, but focal, f_number, distance and
  // crop_factor keep their last values.
  if (lens == nullptr) {
    lens_choice.lens_maker.clear();
    lens_choice.lens_model.clear();
    lens_choice.distortion = lens_choice.vignetting = lens_choice.tca = false;
    lens_choice.max_valid_r = 16.0f;
    adjustments.reset_groups(k_lens_group);
    return;
  }
  // A lens can list several makers; the first one is stored, or an empty name when there is none.
  lens_choice.lens_maker = lens->maker_count ? std::string(db.makers[lens->makers[0]]) : std::string();
  lens_choice.lens_model = std::string(lens->model);
  lens_choice.distortion = distortion;
  lens_choice.vignetting = vignetting;
  lens_choice.tca = tca;
  // Logged before lens_value turns the value into 0, while it can still be shown.
  for (const auto &[name, value] : {std::pair{"focal length", focal}, {"f-number", f_number}, {"distance", distance}})
    if (!std::isfinite(value))
      log::pm().warn("Lens correction of {}: the {} {} is refused; it counts as unknown",
                     corvane::outside_text(path.string()), name, value);
  lens_choice.focal = lens_value(focal);
  lens_choice.f_number = lens_value(f_number);
  lens_choice.distance = lens_value(distance);
  // The camera's crop factor comes first; the lens's own stands in when no camera is known.
  lens_choice.crop_factor = lens_value(camera ? camera->crop_factor : lens->crop_factor);
  LensCorrectionSettings settings;
  settings.camera_crop_factor = lens_choice.crop_factor;
  settings.focal = lens_choice.focal;
  settings.f_number = lens_choice.f_number;
  settings.distance = lens_choice.distance;
  settings.distortion = distortion;
  settings.vignetting = vignetting;
  settings.tca = tca;
  // The image size is passed on only once color_info is there; until then the settings keep their
  // default size.
  if (color_info) settings.image_width = color_info->width, settings.image_height = color_info->height;
  compute_lens_correction(*lens, settings, adjustments);
  adjustments.m_modified_groups |= k_lens_group;
  // Read back last, because compute_lens_correction is handed the adjustments to fill in.
  lens_choice.max_valid_r = adjustments.max_valid_r;
}

// The lens choice belongs to the photo, so the correction is taken out of all its edits, not just
// one. Unlike set_lens_correction without a lens, this keeps the lens names and the camera.
void Photo::disable_lens_correction() {
  lens_choice.distortion = lens_choice.vignetting = lens_choice.tca = false;
  lens_choice.max_valid_r = 16.0f;
  for (const std::shared_ptr<Edit> &edit : edits) {
    if (!edit || !edit->adjustments) continue;
    edit->adjustments->reset_groups(k_lens_group);
    edit->adjustments->m_modified_groups |= k_lens_group;
  }
}

}  // namespace pelmora::photo
