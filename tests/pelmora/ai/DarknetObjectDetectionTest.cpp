// The object detector over the project's detector library with its synthetic back end: build
// choice, thresholds, best class, suppression and its branch, box conversion, class names, the
// checks before use and the lock around a run.
#include "pelmora/ai/DarknetObjectDetection.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/common/cpu_features.h"
#include "pelmora/ai/AiLog.h"
#include "platform/sdl/sdl3.h"
#include "support/log_capture.h"

namespace pelmora::ai {
namespace {

namespace fs = std::filesystem;

// Runs DarknetObjectDetection on a copy of the detector library from the build tree, with
// detections dictated as text. A Folder lays out the library, network description, weights and
// class names, and a detector built on its path loads them and turns an input buffer into
// DetectedObjects. A failed load leaves a detector whose detect returns nothing. The library
// counts its own calls, so a test that reads the counters has to keep its detector alive until it
// has done so.
const fs::path k_library = fs::path(PM_BINARY_DIR) / "res/pelmora/darknet/darknet_x64.so";

// Past the first line, a name carries its class index, so a test can tell from "class2" that index
// 2 was chosen. Without the final line feed the last name ends at the end of the file.
std::string coco_names(int lines, bool final_line_feed) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    out += i == 0 ? "person" : "class" + std::to_string(i);
    if (i + 1 < lines || final_line_feed) out += '\n';
  }
  return out;
}

// Parent directories are created first because a stream does not make cfg or data itself. Binary
// mode keeps "\r\n" as given, and the temporary stream closes at the end of the statement, so the
// file is complete before a detector opens it.
void write(const fs::path &path, const std::string &text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A detector folder: the library, a synthetic network of 64 x 48 and `classes` classes whose
// detections are the lines of `weights` ("x y w h p0 p1 ..."), and the class names.
struct Folder {
  // The Folder owns this directory and deletes it when destroyed, so it is declared before the
  // detector that reads from it and is not to be copied.
  fs::path root;
  explicit Folder(const std::string &weights, int nms_kind = 0, int classes = 3, std::string names = "") {
    // Process id and object address keep parallel test runs and Folders alive together apart. An
    // address can be reused later, hence the removal of leftovers before the library is copied in,
    // as copy_file fails on an existing target.
    root = fs::temp_directory_path() /
           ("pm_darknet_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::remove_all(root);
    fs::create_directories(root);
    // A copy per Folder is a different file to the loader, so it is loaded as a library of its own
    // with its own counters.
    fs::copy_file(k_library, root / "darknet_x64.so");
    write(root / "cfg/yolov7-tiny.cfg", "[net]\nbackend=synthetic\nwidth=64\nheight=48\nchannels=3\nbatch=4\nclasses=" +
                                            std::to_string(classes) + "\nnms_kind=" + std::to_string(nms_kind) +
                                            "\nbeta_nms=0.6\n");
    write(root / "yolov7-tiny.weights", weights);
    write(root / "data/coco.names", names.empty() ? coco_names(classes, true) : names);
  }
  ~Folder() { fs::remove_all(root); }
  // The slash belongs to the value: file names are appended to it directly, as the expected
  // "Loaded ..." log text shows.
  std::string path() const { return root.string() + "/"; }
};

// The library's own call counters: network_predict, get_network_boxes, do_nms_sort,
// diounms_sort, free_detections, detection arrays not freed.
std::vector<int> calls(const Folder &folder) {
  // Opening a library that is already loaded gives another reference to the same instance, so
  // these are the detector's counters. With no detector holding it open, a fresh load would start
  // them again. The unload below gives back just this reference.
  SDL_SharedObject *lib = SDL_LoadObject((folder.root / "darknet_x64.so").c_str());
  auto fn = reinterpret_cast<void (*)(int *)>(SDL_LoadFunction(lib, "pm_darknet_calls"));
  // The library writes six integers through the bare pointer, so the vector must have that size
  // before the call.
  std::vector<int> out(6);
  fn(out.data());
  SDL_UnloadObject(lib);
  return out;
}

// The default size matches the network in Folder. The grey value has no bearing on the results,
// since the synthetic detections come from the weights file.
corvane::HalideBuffer<float, 3> input(int w = 64, int h = 48) {
  corvane::HalideBuffer<float, 3> b(w, h, 3);
  b.allocate_host();
  b.fill(0.5f);
  return b;
}

// The detector is local and closes the library on return, so this helper does not suit tests that
// read the call counters afterwards.
std::vector<DetectedObject> run(const Folder &folder) {
  DarknetObjectDetection detector(0, 0, folder.path());
  EXPECT_TRUE(detector.load());
  return detector.detect(input());
}

TEST(DarknetObjectDetection, BuildOrderFollowsComputeApiAndAvx2) {
  const struct {
    int api;
    uint32_t mask;
    std::vector<std::string> order;
  } cases[] = {
      {1, corvane::CPU_AVX2, {"darknet_x64_avx_cuda_cudnn", "darknet_x64_cuda_cudnn", "darknet_x64_avx", "darknet_x64"}},
      {1, 0, {"darknet_x64_cuda_cudnn", "darknet_x64"}},
      {2, corvane::CPU_AVX2, {"darknet_x64_avx", "darknet_x64"}},
      {0, corvane::CPU_AVX2 | corvane::CPU_AVX512BW, {"darknet_x64_avx", "darknet_x64"}},
      {0, 0, {"darknet_x64"}},
  };
  // Whole vectors are compared, so both the order and the absence of a build are checked. API 1
  // puts the CUDA builds first, AVX2 adds the AVX variants, and AVX512BW changes nothing.
  for (const auto &c : cases) EXPECT_EQ(darknet_build_order(c.api, c.mask), c.order) << c.api << " " << c.mask;
}

TEST(DarknetObjectDetection, KeepsTheBestClassAtOrAboveThreshold) {
  // The boxes do not overlap, so suppression has nothing to remove and just the threshold and the
  // class choice decide. Three of the four rows survive, in file order.
  const Folder folder(
      "0.1 0.1 0.1 0.1  0.30 0.0 0.0\n"   // exactly at the threshold: kept
      "0.3 0.3 0.1 0.1  0.29 0.1 0.0\n"   // below it: dropped
      "0.6 0.6 0.1 0.1  0.6 0.6 0.1\n"    // a tie: the lower index
      "0.9 0.9 0.1 0.1  0.2 0.5 0.7\n");  // the strict maximum
  const std::vector<DetectedObject> found = run(folder);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].what, "person");
  EXPECT_FLOAT_EQ(found[0].confidence, 0.3f);
  EXPECT_EQ(found[1].what, "person");
  EXPECT_FLOAT_EQ(found[1].confidence, 0.6f);
  EXPECT_EQ(found[2].what, "class2");
  EXPECT_FLOAT_EQ(found[2].confidence, 0.7f);
  // Colours are not the detector's work, but Eigen leaves fixed-size members uninitialised by
  // default, so these zeros have to be set explicitly.
  for (const DetectedObject &o : found) {
    EXPECT_EQ(o.mean_color, Eigen::Vector3d::Zero());
    EXPECT_EQ(o.covar_color, Eigen::Matrix3d::Zero());
  }
}

TEST(DarknetObjectDetection, BoxBecomesCentreAndHalfExtent) {
  // Four different numbers show up any swap of axes or fields: the centre passes through
  // unchanged, and the full size 0.2 x 0.6 becomes 0.1 x 0.3.
  const Folder folder("0.5 0.4 0.2 0.6  0.9 0 0\n");
  const std::vector<DetectedObject> found = run(folder);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FLOAT_EQ(found[0].center.x(), 0.5f);
  EXPECT_FLOAT_EQ(found[0].center.y(), 0.4f);
  EXPECT_FLOAT_EQ(found[0].extent.x(), 0.1f);
  EXPECT_FLOAT_EQ(found[0].extent.y(), 0.3f);
}

TEST(DarknetObjectDetection, SuppressionBranchFollowsTheLastLayersKind) {
  // Two boxes of one class overlapping by far more than 0.45, and one apart.
  const std::string weights =
      "0.50 0.50 0.20 0.20  0.9 0 0\n"
      "0.51 0.50 0.20 0.20  0.8 0 0\n"
      "0.10 0.10 0.10 0.10  0.7 0 0\n";
  // The first two boxes share 0.19 * 0.20 = 0.038 of a union of 0.042, an overlap of about 0.90.
  // The more confident one must survive whichever routine runs, so the counters are needed to tell
  // the branches apart.
  for (int kind : {0, 2}) {
    const Folder folder(weights, kind);
    DarknetObjectDetection detector(0, 0, folder.path());  // kept open: the counters live in the library
    ASSERT_TRUE(detector.load());
    const std::vector<DetectedObject> found = detector.detect(input());
    ASSERT_EQ(found.size(), 2u) << kind;
    EXPECT_FLOAT_EQ(found[0].confidence, 0.9f);
    EXPECT_FLOAT_EQ(found[1].confidence, 0.7f);
    const std::vector<int> n = calls(folder);
    EXPECT_EQ(n[2], kind == 0 ? 1 : 0) << "do_nms_sort";
    EXPECT_EQ(n[3], kind == 0 ? 0 : 1) << "diounms_sort";
    EXPECT_EQ(n[4], 1) << "free_detections once per detect";
    EXPECT_EQ(n[5], 0) << "every detection array freed";
  }
}

TEST(DarknetObjectDetection, ClassNamesAreLinesEndingAtLineFeeds) {
  const struct {
    std::string names;
    size_t count;
  } cases[] = {
      {coco_names(80, true), 80},
      {coco_names(80, false), 80},  // the last line without a line feed still counts
      {"person\r\nbike\n", 2},     // nothing but the line feed is stripped
  };
  for (const auto &c : cases) {
    // The network keeps 3 classes while the file lists up to 80 names: the count comes from the
    // file alone.
    const Folder folder("0.5 0.5 0.1 0.1 0.9\n", 0, 3, c.names);
    // The capture has to exist before the detector, because construction already loads the files
    // and writes these messages.
    pm_test::LogCapture log({&ai_log(), &pm_log()});
    DarknetObjectDetection detector(0, 0, folder.path());
    EXPECT_EQ(detector.class_names().size(), c.count);
    EXPECT_TRUE(log.contains("Loaded " + std::to_string(c.count) + " classnames."));
    EXPECT_TRUE(log.contains("Loaded " + folder.path() + "darknet_x64.so"));
  }
  const Folder crlf("0.5 0.5 0.1 0.1 0.9\n", 0, 3, "person\r\nbike\n");
  // The carriage return stays part of the name, so a comparison with plain "person" would not
  // match.
  EXPECT_EQ(DarknetObjectDetection(0, 0, crlf.path()).class_names()[0], "person\r");
}

TEST(DarknetObjectDetection, ClassBeyondTheNamesIsSkipped) {
  // The first box is best in class 2, but the file names class 0 alone. It is dropped instead of
  // indexing past the end of the names, and the box after it is still reported.
  const Folder folder("0.2 0.2 0.1 0.1  0 0 0.9\n0.7 0.7 0.1 0.1  0.8 0 0\n", 0, 3, "person\n");
  const std::vector<DetectedObject> found = run(folder);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].what, "person");
}

TEST(DarknetObjectDetection, LogsNetworkInputAndBatch) {
  // Empty weights still load: the network is valid and simply finds nothing.
  const Folder folder("");
  pm_test::LogCapture log({&ai_log(), &pm_log()});
  DarknetObjectDetection detector(0, 0, folder.path());
  ASSERT_TRUE(detector.load());
  int w = 0, h = 0, c = 0;
  detector.input_size(w, h, c);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(c, 3);
  EXPECT_TRUE(log.contains("Network input: 64x48x3"));
  // The cfg file asks for batch=4, so this shows that the network is loaded with a batch of one,
  // whatever the file says.
  EXPECT_TRUE(log.contains("Network batch: 1"));
  EXPECT_TRUE(detector.detect(input()).empty());
}

TEST(DarknetObjectDetection, WithoutLibraryOrFilesLoadFailsWithOneWarning) {
  const fs::path empty = fs::temp_directory_path() / ("pm_darknet_empty_" + std::to_string(::getpid()));
  fs::create_directories(empty);
  const fs::path not_darknet = fs::temp_directory_path() / ("pm_darknet_other_" + std::to_string(::getpid()));
  fs::create_directories(not_darknet);
  // A shared library that opens but has none of the entry points.
  fs::copy_file("/lib/x86_64-linux-gnu/libz.so.1", not_darknet / "darknet_x64.so", fs::copy_options::overwrite_existing);
  for (const fs::path &folder : {empty, not_darknet}) {
    pm_test::LogCapture log({&ai_log(), &pm_log()});
    // With AVX2 two library names are tried, and load and detect are called again after the
    // failure. The warning must still appear once, not once per name or call.
    DarknetObjectDetection detector(0, corvane::CPU_AVX2, folder.string() + "/");
    EXPECT_FALSE(detector.loaded());
    EXPECT_FALSE(detector.load());
    // Starting at -1 proves that input_size writes all three values without a network: 0 x 0 with
    // 3 channels.
    int w = -1, h = -1, c = -1;
    detector.input_size(w, h, c);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(c, 3);
    EXPECT_TRUE(detector.detect(input()).empty());
    EXPECT_EQ(log.texts(spdlog::level::warn), std::vector<std::string>{"Could not load any Darknet library."}) << folder;
  }
  fs::remove_all(empty);
  fs::remove_all(not_darknet);

  // One file is removed at a time with the library present, so none of the three is optional.
  for (const char *missing : {"yolov7-tiny.weights", "cfg/yolov7-tiny.cfg", "data/coco.names"}) {
    const Folder folder("0.5 0.5 0.1 0.1 0.9\n");
    fs::remove(folder.root / missing);
    pm_test::LogCapture log({&ai_log(), &pm_log()});
    DarknetObjectDetection detector(0, 0, folder.path());
    EXPECT_FALSE(detector.load()) << missing;
    EXPECT_EQ(log.texts(spdlog::level::warn).size(), 1u) << missing;
    EXPECT_TRUE(detector.detect(input()).empty());
  }
}

TEST(DarknetObjectDetection, RunsFromManyThreadsOneAtATime) {
  const Folder folder("0.5 0.4 0.2 0.6  0.9 0 0\n0.1 0.1 0.1 0.1  0 0.8 0\n");
  DarknetObjectDetection detector(0, 0, folder.path());
  ASSERT_TRUE(detector.load());
  constexpr int k_threads = 4, k_runs = 50;
  std::vector<std::thread> threads;
  // Each thread writes its own element, so no lock is needed, and the vector is read after the
  // joins.
  std::vector<int> wrong(k_threads, 0);
  for (int t = 0; t < k_threads; ++t)
    threads.emplace_back([&, t] {
      const corvane::HalideBuffer<float, 3> image = input();
      for (int i = 0; i < k_runs; ++i)
        if (detector.detect(image).size() != 2) ++wrong[size_t(t)];
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(k_threads, 0));
  // Four threads with 50 runs make 200 predictions and 200 frees on one shared detector, with no
  // detection array left over.
  const std::vector<int> n = calls(folder);
  EXPECT_EQ(n[0], k_threads * k_runs);
  EXPECT_EQ(n[4], k_threads * k_runs);
  EXPECT_EQ(n[5], 0);
}

}  // namespace
}  // namespace pelmora::ai
