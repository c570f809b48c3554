// A child saves a sidecar in a loop and is killed with SIGKILL at random moments: every time,
// the sidecar left behind parses and holds one whole state, never an older one than before,
// and the temporaries of killed saves do not pile up beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "PhotoFixture.h"
#include "corvane/adjustments/AdjustmentGroups.h"
#include "pelmora/atomic_file.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/Sidecar.h"

namespace pelmora::photo {
namespace {

constexpr int k_edits = 20;
constexpr int k_curve_points = 60;  // about 100 KB of sidecar: a write that takes its time

// State number k, written into every edit and the lens choice.
void set_state(Photo &photo, int64_t k) {
  photo.lens_choice.focal = float(k);
  for (const std::shared_ptr<Edit> &e : photo.edits) {
    e->rating = int8_t(k % 6);
    e->rejected = (k / 6) % 2 == 1;
    e->adjustments->base_exposure.value = float(k % 64) / 16.0f;
    e->adjustments->smart_curve.clear();
    for (int i = 0; i < k_curve_points; ++i)
      e->adjustments->smart_curve.emplace_back(float(i) / k_curve_points, float((i + k) % k_curve_points) / 256.0f);
    e->adjustments->m_modified_groups |= corvane::adjustment_groups::EXPOSURE | corvane::adjustment_groups::CURVE;
  }
}

// The state the sidecar holds, or -1 when its edits disagree.
int64_t state_of(const Photo &photo) {
  const auto k = int64_t(photo.lens_choice.focal);
  if (photo.edits.size() != size_t(k_edits)) return -1;
  for (const std::shared_ptr<Edit> &e : photo.edits) {
    if (e->rating != k % 6 || e->rejected != ((k / 6) % 2 == 1)) return -1;
    if (e->adjustments->base_exposure.value != float(k % 64) / 16.0f) return -1;
    if (e->adjustments->smart_curve.size() != size_t(k_curve_points)) return -1;
    if (e->adjustments->smart_curve[1].y() != float((1 + k) % k_curve_points) / 256.0f) return -1;
  }
  return k;
}

// Tells the parent through `progress` once the sidecar is read ('r') and after every save
// ('s'), and saves until killed.
[[noreturn]] void save_forever(const std::filesystem::path &photo_path, int progress) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto photo = std::make_shared<Photo>(photo_path);
  Photo::load_sidecar(photo, nullptr);
  while (photo->edits.size() < size_t(k_edits)) photo->edits.push_back(std::make_shared<Edit>(photo));
  if (::write(progress, "r", 1) != 1) _exit(4);
  for (int64_t k = int64_t(photo->lens_choice.focal) + 1;; ++k) {
    set_state(*photo, k);
    if (!save_sidecar(*photo)) _exit(3);
    if (::write(progress, "s", 1) != 1) _exit(4);
  }
}

size_t temporaries_in(const std::filesystem::path &folder) {
  size_t n = 0;
  for (const std::filesystem::directory_entry &e : std::filesystem::directory_iterator(folder))
    n += is_atomic_temporary_name(e.path().filename().string()) ? 1 : 0;
  return n;
}

TEST(SidecarCrash, AKilledSaveLeavesTheOldOrTheNewSidecarWhole) {
  pm_test::ScratchFolder dir("crash");
  const std::filesystem::path photo_path = dir.file("crash.nef");
  const std::filesystem::path sidecar = sidecar_path_of(photo_path);
  std::mt19937 rng(20240611);
  using clock = std::chrono::steady_clock;
  double save_seconds = 0.01;  // how long one save takes here, learnt from the rounds
  int64_t last = 0;
  int rounds_after_a_save = 0;
  for (int round = 0; round < 200; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(photo_path, progress[1]);
    close(progress[1]);
    char byte = 0;
    ASSERT_EQ(::read(progress[0], &byte, 1), 1);
    // Let 0, 1 or 2 saves finish, then kill at a random moment of the next one: however
    // slow the disk, the kill meets a save under way.
    const int saves = int(rng() % 3);
    auto since = clock::now();
    for (int i = 0; i < saves; ++i) {
      ASSERT_EQ(::read(progress[0], &byte, 1), 1);
      const auto now = clock::now();
      save_seconds = 0.8 * save_seconds + 0.2 * std::chrono::duration<double>(now - since).count();
      since = now;
    }
    rounds_after_a_save += saves > 0;
    std::this_thread::sleep_for(std::chrono::duration<double>(save_seconds * double(rng() % 1000) / 1000.0));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    close(progress[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
    // The next save takes over what a killed one left.
    ASSERT_LE(temporaries_in(dir.path), 1u) << "round " << round;

    if (!std::filesystem::exists(sidecar)) {
      ASSERT_EQ(last, 0) << "round " << round << ": the sidecar went away";
      continue;
    }
    auto photo = std::make_shared<Photo>(photo_path);
    const SidecarState state = Photo::load_sidecar(photo, nullptr);
    ASSERT_EQ(state, SidecarState::LOADED) << "round " << round << ": a torn sidecar";
    const int64_t k = state_of(*photo);
    photo->edits.clear();
    ASSERT_GE(k, last) << "round " << round << ": the sidecar holds an older state, or a mixed one";
    if (saves > 0) {
      EXPECT_GT(k, last) << "round " << round << ": a finished save is not in the sidecar";
    }
    last = k;
  }
  EXPECT_FALSE(std::filesystem::exists(damaged_sidecar_path_of(photo_path)));
  EXPECT_GT(rounds_after_a_save, 100);

  auto photo = std::make_shared<Photo>(photo_path);
  ASSERT_EQ(Photo::load_sidecar(photo, nullptr), SidecarState::LOADED);
  ASSERT_TRUE(save_sidecar(*photo));
  photo->edits.clear();
  EXPECT_EQ(temporaries_in(dir.path), 0u);
}

}  // namespace
}  // namespace pelmora::photo
