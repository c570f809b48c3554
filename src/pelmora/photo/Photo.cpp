#include "pelmora/photo/Photo.h"

#include <algorithm>

#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/exif/ExifLoading.h"
#include "pelmora/exif/LensCorrection.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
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
  std::vector<std::string> warnings;
  corvane::Result<pelmora::ExifData> exif = read_exif_file(path, &warnings);
  for (const std::string &w : warnings) log::taglore().debug("{}: {}", path.string(), w);
  if (!exif) {
    out.set_failed(std::move(exif).error());
    return Job::Status::FAILED;
  }
  out.set_value(std::make_unique<pelmora::ExifData>(std::move(exif).value()));
  return Job::Status::SUCCESS;
}

}  // namespace

Photo::Photo(std::filesystem::path p) : path(std::move(p)) { m_exif_slot.setup("exif_data", ""); }

Photo::~Photo() {
  m_exif.reset();
  m_exif_slot.release();
}

int32_t Photo::get_priority() const {
  int32_t best = k_no_priority;
  const uint16_t mask = priority_mask.load();
  for (size_t i = 0; i < priorities.size(); ++i) {
    const int32_t v = priorities[i].load();
    if (v == k_no_priority) continue;
    best = std::max(best, (mask & (1u << i)) ? v : v - 90000);
  }
  return std::max(best, k_no_priority);
}

std::function<int32_t()> Photo::create_priority_indicator(const std::shared_ptr<Photo> &photo, int32_t offset) {
  return [weak = std::weak_ptr<Photo>(photo), offset]() -> int32_t {
    const std::shared_ptr<Photo> p = weak.lock();
    return p ? p->get_priority() + offset : 0;
  };
}

ExifRef Photo::get_exif_data(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system,
                             const CameraMetadataRef &camera_metadata) {
  std::lock_guard<std::mutex> lock(photo->mutex);
  if (photo->m_exif) return photo->m_exif;
  auto [ref, op] = photo->m_exif_slot.acquire(job_system, true);
  photo->m_exif = ref;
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

void Photo::request_exif_data(const std::shared_ptr<Photo> &photo, corvane::jrs::JobSystem *job_system,
                              const CameraMetadataRef &camera_metadata) {
  (void)get_exif_data(photo, job_system, camera_metadata);
}

int Photo::get_orientation() {
  if (user_specified_orientation >= 1 && user_specified_orientation <= 8) return user_specified_orientation;
  ExifRef exif;
  {
    std::lock_guard<std::mutex> lock(mutex);
    exif = m_exif;
  }
  if (!exif || exif.state() != corvane::jrs::ResourceState::READY) return 1;
  corvane::Result<const ExifValue *> value = exif.get();
  if (!value || !*value.value()) return 1;
  return (*value.value())->largest_image_orientation();
}

LensLookup Photo::lookup_lens(const LensFunDatabase &db, const taglore::ExifData &exif) {
  LensLookup found = match_lens(db, exif);
  if (found.camera) lens_choice.camera = found.camera;
  return found;
}

void Photo::set_lens_correction(corvane::AdjustmentsModel &adjustments, const LensFunDatabase &db,
                                const LensFunCamera *camera, const LensFunLens *lens, float focal, float f_number,
                                float distance, bool distortion, bool vignetting, bool tca) {
  lens_choice.camera = camera;
  if (lens == nullptr) {
    lens_choice.lens_maker.clear();
    lens_choice.lens_model.clear();
    lens_choice.distortion = lens_choice.vignetting = lens_choice.tca = false;
    lens_choice.max_valid_r = 16.0f;
    adjustments.reset_groups(k_lens_group);
    return;
  }
  lens_choice.lens_maker = lens->maker_count ? std::string(db.makers[lens->makers[0]]) : std::string();
  lens_choice.lens_model = std::string(lens->model);
  lens_choice.distortion = distortion;
  lens_choice.vignetting = vignetting;
  lens_choice.tca = tca;
  lens_choice.focal = focal;
  lens_choice.f_number = f_number;
  lens_choice.distance = distance;
  lens_choice.crop_factor = camera ? camera->crop_factor : lens->crop_factor;
  LensCorrectionSettings settings;
  settings.camera_crop_factor = lens_choice.crop_factor;
  settings.focal = focal;
  settings.f_number = f_number;
  settings.distance = distance;
  settings.distortion = distortion;
  settings.vignetting = vignetting;
  settings.tca = tca;
  compute_lens_correction(*lens, settings, adjustments);
  adjustments.m_modified_groups |= k_lens_group;
  lens_choice.max_valid_r = adjustments.max_valid_r;
}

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
