// The photo's EXIF job, its semaphore token, the pause of its data frame and its lens choice.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "../exif/LensFunFixture.h"
#include "support/log_capture.h"
#include "DngWriter.h"
#include "corvane/engine.h"
#include "Scene.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Photo.h"
#include "platform/rawspeed/CameraMetaData.h"

namespace pelmora::photo {
namespace {

using corvane::jrs::ResourceState;

// Each test gets its own job system and scratch folder. TearDown shuts the job system down before
// it removes the folder, because EXIF jobs read files there and would otherwise find them gone
// halfway.
class PhotoExifTest : public testing::Test {
 protected:
  void SetUp() override { dir = pm_test::scratch_folder("photo"); }
  void TearDown() override {
    js.shutdown();
    std::filesystem::remove_all(dir);
  }
  // The stream is a temporary that ends with its statement, so the file is flushed and closed
  // before a Photo exists that could read it.
  std::shared_ptr<Photo> photo_of(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return std::make_shared<Photo>(dir / name);
  }

  corvane::jrs::JobSystem js{2};
  std::filesystem::path dir;
};

// The smallest picture that serves here, 64 by 48 pixels. Its ISO of 200 is set so that a test can
// recognise this very file in the record read back.
std::vector<uint8_t> dng() {
  dngwrite::DngParams params;
  params.width = 64;
  params.height = 48;
  params.iso = 200;
  return dngwrite::write_dng(params, dngwrite::scene_mosaic(params));
}

// Requests the same record three times, first as a prefetch whose result is thrown away, then
// twice through references that are kept. The jobs get an empty camera reference, so nothing holds
// them back.
TEST_F(PhotoExifTest, OneJobForRequestAndGetAndThePrefetchIsNotCancelled) {
  std::shared_ptr<Photo> photo = photo_of("a.dng", dng());
  Photo::request_exif_data(photo, &js, {});  // nobody keeps the prefetch's reference...
  js.wait_until_idle();
  ExifRef exif = Photo::get_exif_data(photo, &js, {});
  ExifRef again = Photo::get_exif_data(photo, &js, {});
  // An equal control block means both calls were given the one shared resource, not two jobs with
  // equal results.
  EXPECT_EQ(exif.control_block, again.control_block);
  js.wait_until_idle();
  ASSERT_EQ(exif.state(), ResourceState::READY);  // ...but the photo does, so it ran
  // The result holds a pointer to a unique_ptr, which is why the checks below dereference twice to
  // reach the record.
  corvane::Result<const std::unique_ptr<pelmora::ExifData> *> value = exif.get();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ((*value.value())->string((*value.value())->make), "Pelmora");
  EXPECT_EQ((*value.value())->iso_speed.value, 200);
  EXPECT_EQ(photo->get_orientation(), 1);
  // An orientation chosen by the user wins over the one found before: the photo answers 1 until
  // this line and 6 after it, although the EXIF record stays as it was.
  photo->user_specified_orientation = 6;
  EXPECT_EQ(photo->get_orientation(), 6);
}

// Separates two outcomes: a file that can be read but not understood still has a value, with no
// field set, while a file that cannot be opened has an error. In both cases the job finishes.
TEST_F(PhotoExifTest, UnreadableContentGivesAnEmptyRecordAMissingFileAnError) {
  std::shared_ptr<Photo> noise = photo_of("noise.nef", std::vector<uint8_t>(30000, 7));
  std::shared_ptr<Photo> missing = std::make_shared<Photo>(dir / "gone.nef");
  EXPECT_EQ(missing->get_orientation(), 1);  // before EXIF is ready
  ExifRef a = Photo::get_exif_data(noise, &js, {});
  ExifRef b = Photo::get_exif_data(missing, &js, {});
  js.wait_until_idle();
  ASSERT_EQ(a.state(), ResourceState::READY);
  ASSERT_TRUE(a.get().has_value());
  EXPECT_FALSE((*a.get().value())->make.is_set);
  EXPECT_EQ(noise->get_orientation(), 1);
  // READY means only that the job has ended. A failed read is READY too, and the error shows up in
  // get(), so callers have to check both.
  ASSERT_EQ(b.state(), ResourceState::READY);
  ASSERT_FALSE(b.get().has_value());
  EXPECT_STREQ(b.get().error().category, "taglore");
}

// The test plays the part of the camera database's loader: it acquires the resource, leaves it
// unfinished for a while and then fails it.
TEST_F(PhotoExifTest, TheCameraDatabaseIsWaitedForButNotRequired) {
  corvane::jrs::ResSlot<std::unique_ptr<rawspeed::CameraMetaData>> slot;
  slot.setup("camera_metadata", "");
  auto [cameras, op] = slot.acquire(&js, true);
  std::shared_ptr<Photo> photo = photo_of("b.dng", dng());
  ExifRef exif = Photo::get_exif_data(photo, &js, cameras);
  // The pause gives a job that did not wait enough time to finish, so that PENDING below means
  // something. A slow machine cannot make this check fail, since the job stays blocked until the
  // resource is settled.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the job waits for the database
  EXPECT_EQ(exif.state(), ResourceState::PENDING);
  // Failing the resource releases the waiting job just as a value would, and the EXIF record then
  // comes out without a camera database.
  cameras.set_failed(corvane::Error("rawspeed", "no cameras.xml"));
  js.wait_until_idle();
  ASSERT_EQ(exif.state(), ResourceState::READY);
  EXPECT_TRUE(exif.get().has_value());
}

// The engine is given paths that do not exist, as neither its camera database nor its filters
// matter here. The photos' paths do not exist either: tokens and pausing need no file content.
TEST(PhotoEngine, OneSemaphoreTokenWhileHeldAndThePauseReachesALiveDataFrame) {
  corvane::EngineMemoryPools pools;
  corvane::EngineResources nothing;
  nothing.camera_database = "/nowhere/cameras.xml";
  nothing.denoising_filters = "/nowhere/bank.blade";
  corvane::Engine engine(pools, nothing);
  auto a = std::make_shared<Photo>("/nowhere/a.nef");
  auto b = std::make_shared<Photo>("/nowhere/b.nef");

  // While somebody holds the token, asking again returns the same one, and another photo has its
  // own. The index ties the token to the engine's photo semaphore.
  std::shared_ptr<corvane::jrs::SemaphoreToken> held = a->get_semaphore_token(&engine);
  EXPECT_EQ(a->get_semaphore_token(&engine), held);
  EXPECT_NE(b->get_semaphore_token(&engine), held);
  EXPECT_EQ(held->idx, uint8_t(engine.photo_semaphore));
  const corvane::jrs::SemaphoreToken *old = held.get();
  held.reset();
  std::shared_ptr<corvane::jrs::SemaphoreToken> fresh = a->get_semaphore_token(&engine);
  EXPECT_TRUE(fresh);
  (void)old;  // the photo kept it only weakly: it is gone, a new one was made

  a->set_loading_paused(true);  // no data frame: nothing to do
  std::shared_ptr<corvane::EngineDataFrame> frame(engine.create_data_frame(corvane::ds::DataSource(a->path)));
  a->engine_data_frame = frame;
  a->set_loading_paused(true);
  EXPECT_TRUE(frame->paused.load());
  a->set_loading_paused(false);
  EXPECT_FALSE(frame->paused.load());
  // With the frame released, pausing once more has nothing left to change. There is no value to
  // check: the call just has to return.
  frame.reset();
  a->set_loading_paused(true);
  engine.shutdown();
}

// The lens database is loaded once for the whole suite and then only read. Lens choices point into
// it, and tests compare addresses such as that of its first camera, so it has to stay in place
// until the last test is done.
class PhotoLensTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto dir = pm_test::scratch_folder("photo-lens");
    pm_test::write_fixture_database(dir);
    // The loaded database is moved to the heap and held in memory from here on, so its folder can
    // be removed at once.
    db = new LensFunDatabase(std::move(load_lensfun_database(dir).value()));
    std::filesystem::remove_all(dir);
  }
  static void TearDownTestSuite() { delete db; }
  static inline LensFunDatabase *db = nullptr;
};

// Follows the user's path: look the lens up from EXIF names, apply the first candidate, then
// choose no lens. The EXIF lens name differs in spelling from the database's, and the choice
// stores the database's.
TEST_F(PhotoLensTest, ChoosingALensAndNone) {
  auto photo = std::make_shared<Photo>("/nowhere/x.cr2");
  taglore::ExifData exif;
  exif.store(std::string_view("Canon"), exif.make);
  exif.store(std::string_view("Canon EOS 30D"), exif.model);
  exif.store(std::string_view("EF-S18-55mm f/3.5-5.6"), exif.lens_model);
  // The lookup also notes the camera it found in the photo's lens choice, which the next line
  // checks.
  const LensLookup found = photo->lookup_lens(*db, exif);
  EXPECT_EQ(photo->lens_choice.camera, &db->cameras[0]);
  ASSERT_GT(found.candidate_count, 0);

  corvane::AdjustmentsModel adj;
  // The three numbers are focal length, f-number and distance. The flags stand for distortion,
  // vignetting and TCA in that order, so here only TCA is off.
  photo->set_lens_correction(adj, *db, found.camera, found.candidates[0].lens, 22, 5.6f, 3.0f, true, true, false);
  EXPECT_EQ(photo->lens_choice.lens_maker, "Canon");
  EXPECT_EQ(photo->lens_choice.lens_model, "Canon EF-S 18-55mm f/3.5-5.6");
  EXPECT_TRUE(photo->lens_choice.distortion);
  EXPECT_FALSE(photo->lens_choice.tca);
  EXPECT_FLOAT_EQ(photo->lens_choice.crop_factor, 1.6f);
  // A first term other than 1 shows that the lens profile reached the adjustments.
  EXPECT_NE(adj.distortion.terms[0], 1.0f);
  EXPECT_EQ(adj.tca.terms, corvane::LensTca().terms);  // switched off
  EXPECT_TRUE(adj.m_modified_groups & corvane::adjustment_groups::LENS_CORRECTIONS);

  // "None" empties both names, so the lens is not restored by name on the next open.
  photo->set_lens_correction(adj, *db, found.camera, nullptr, 22, 5.6f, 3.0f, true, true, true);
  EXPECT_TRUE(photo->lens_choice.lens_maker.empty());
  EXPECT_TRUE(photo->lens_choice.lens_model.empty());
  // All three flags were passed as true, yet without a lens none of them is kept, and the modified
  // mark set by the first choice is taken back.
  EXPECT_FALSE(photo->lens_choice.distortion || photo->lens_choice.vignetting || photo->lens_choice.tca);
  EXPECT_EQ(adj.distortion.terms, corvane::LensDistortion().terms);
  EXPECT_FALSE(adj.m_modified_groups & corvane::adjustment_groups::LENS_CORRECTIONS);
}

// A record's "n/0" gives an infinite focal length or f-number: it counts as unknown, so the
// sidecar stores numbers (never null) and the terms stay finite.
TEST_F(PhotoLensTest, ShotValuesThatAreNotFiniteAreRefused) {
  auto photo = std::make_shared<Photo>("/nowhere/x.cr2");
  corvane::AdjustmentsModel adj;
  pm_test::LogCapture log(log::pm());
  // Infinity, NaN and negative infinity stand for focal length, f-number and distance. Each is
  // stored as 0, with a warning of its own, hence the three log lines.
  photo->set_lens_correction(adj, *db, nullptr, &db->lenses[0], INFINITY, NAN, -INFINITY, true, true, true);
  EXPECT_EQ(photo->lens_choice.focal, 0.0f);
  EXPECT_EQ(photo->lens_choice.f_number, 0.0f);
  EXPECT_EQ(photo->lens_choice.distance, 0.0f);
  EXPECT_EQ(log.texts(spdlog::level::warn).size(), 3u);
  for (float t : adj.distortion.terms) EXPECT_TRUE(std::isfinite(t));
  for (float t : adj.vignetting.terms) EXPECT_TRUE(std::isfinite(t));
  // The factor k is the diagonal of a 1.5 by 1 frame, about 1.803. The fourth term belongs to the
  // cube of the radius, so a change of the radius unit enters as k cubed, about 5.859, giving 0.01
  // * 5.859 = 0.0586.
  const float k = std::sqrt(1.5f * 1.5f + 1);  // no camera: the lens's own sensor, of aspect ratio 3:2
  EXPECT_FLOAT_EQ(adj.distortion.terms[3], 0.01f * k * k * k);  // a of 18 mm, the shortest calibrated

  const nlohmann::json stored = photo->to_json()["lens_correction"];
  for (const char *key : {"focal", "f_number", "distance", "crop_factor", "max_valid_r"})
    EXPECT_TRUE(stored[key].is_number()) << key;
}

// The decoded photo's size sets where the terms count the radius from.
TEST_F(PhotoLensTest, TheDecodedSizeReachesTheTerms) {
  auto photo = std::make_shared<Photo>("/nowhere/x.cr2");
  corvane::AdjustmentsModel before, after;
  photo->set_lens_correction(before, *db, nullptr, &db->lenses[0], 22, 5.6f, 3, true, false, false);
  // The first correction was made without a decoded size, the second gets one of 30 by 20 pixels.
  // All other arguments are equal, so any difference in the terms comes from the size.
  photo->color_info.emplace();
  photo->color_info->width = 30;
  photo->color_info->height = 20;
  photo->set_lens_correction(after, *db, nullptr, &db->lenses[0], 22, 5.6f, 3, true, false, false);
  // Between the first and last of 30 pixel centres lie 29 steps, so s is 36.056 / 34.670, about
  // 1.040, and its cube about 1.125. The tiny size makes this visible: at 6000 by 4000 the cube
  // would be about 1.0006. The constant term does not depend on the radius unit.
  const double s = std::hypot(30.0, 20.0) / std::hypot(29.0, 19.0);
  EXPECT_FLOAT_EQ(after.distortion.terms[0], before.distortion.terms[0]);
  EXPECT_NEAR(after.distortion.terms[3], before.distortion.terms[3] * s * s * s, 1e-6);
}

TEST_F(PhotoLensTest, DisablingResetsEveryEditAndMarksItChanged) {
  auto photo = std::make_shared<Photo>("/nowhere/x.cr2");
  // Each edit holds its photo and the photo holds its edits, so the test has to break this circle
  // itself before it ends.
  photo->edits = {std::make_shared<Edit>(photo), std::make_shared<Edit>(photo)};
  for (const auto &e : photo->edits) {
    photo->set_lens_correction(*e->adjustments, *db, nullptr, &db->lenses[0], 18, 3.5f, 10, true, true, true);
    // Clears the marks left by applying the lens, so that the mark found after disabling can only
    // come from disabling.
    e->adjustments->m_modified_groups = 0;
  }
  photo->disable_lens_correction();
  EXPECT_FALSE(photo->lens_choice.distortion || photo->lens_choice.vignetting || photo->lens_choice.tca);
  for (const auto &e : photo->edits) {
    EXPECT_EQ(e->adjustments->distortion.terms, corvane::LensDistortion().terms);
    EXPECT_EQ(e->adjustments->vignetting.terms, corvane::LensVignetting().terms);
    EXPECT_EQ(e->adjustments->max_valid_r, 16.0f);
    // Disabling leaves the group marked as modified although its terms are neutral again, unlike
    // choosing no lens, which clears the mark. The exact comparison also shows that no other group
    // was touched.
    EXPECT_EQ(e->adjustments->m_modified_groups, corvane::adjustment_groups::LENS_CORRECTIONS);
  }
  for (auto &e : photo->edits) e->photo.reset();  // the Photo-Edit cycle
}

}  // namespace
}  // namespace pelmora::photo
