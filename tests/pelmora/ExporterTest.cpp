// The Exporter on the GL back end (EGL): a texture filled through the graphics layer stands for
// the full-resolution render; it is read back, compressed with the photo's EXIF and written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/Texture.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/ExportEncoding.h"
#include "pelmora/ExportReadBack.h"
#include "pelmora/Exporter.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "platform/gfx/gfx.h"
#include "platform/ljpeg/lossless_jpeg.h"
#include "taglore/ExifWriter.h"
#include "JpegDecode.h"
#include "photo/PhotoFixture.h"
#include "support/log_capture.h"
#include "taglore/Exiftool.h"

namespace {

using corvane::gpu::Texture;
using corvane::jrs::JobSystem;
using corvane::jrs::ResourceState;
using pelmora::EditRenderHandle;
using pelmora::Exporter;
using pelmora::ExportSettings;

// A file that cannot be opened gives an empty vector, so a missing export shows up later as a
// failed decode or check.
std::vector<uint8_t> file_bytes(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has_exif_segment(const std::vector<uint8_t> &jpeg) {
  static const uint8_t marker[] = {0xFF, 0xE1};
  // Starts after the two-byte start marker. The segment's marker is at i, its length at i + 2 and
  // the identifier from i + 4 to i + 9, so i + 10 may equal the size but not pass it. With the
  // addition on the left, an empty file ends the loop at once.
  for (size_t i = 2; i + 10 <= jpeg.size(); ++i)
    if (jpeg[i] == marker[0] && jpeg[i + 1] == marker[1] && std::memcmp(&jpeg[i + 4], "Exif\0\0", 6) == 0) return true;
  return false;
}

// What Pillow makes of the file: "width height mode", an error text, or nothing without Pillow.
std::optional<std::string> pillow_reads(const std::filesystem::path &file) {
  // Exit status 3 is set aside for a failed import of Pillow and gives nullopt. Another failure of
  // the script comes back as text, since stderr is joined to the output, and then differs from the
  // line the caller expects.
  const std::string command = "/usr/bin/python3 -c \"import sys\ntry:\n from PIL import Image\nexcept ImportError:\n"
                              " sys.exit(3)\nim = Image.open(sys.argv[1]); im.load(); print(im.size[0], im.size[1], im.mode)\" '" +
                              file.string() + "' 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  const int status = pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
  return out;
}

// The "render": a texture of a known picture, uploaded through the graphics layer; counts how
// many are alive at once.
struct FakeRender {
  JobSystem *js = nullptr;
  uint32_t width = 64, height = 48;
  std::vector<uint8_t> pixels;     // RGBA8, for 8 bits
  std::vector<uint16_t> pixels16;  // RGBA16, for 16 bits
  Texture::Region region;
  bool fail = false;
  // Guards the counters and bits_asked. The texture's deleter takes the same mutex, which is not
  // recursive, so a handle must not be destroyed while operator() still holds the lock.
  std::mutex mutex;
  std::vector<uint8_t> bits_asked;
  int live = 0, max_live = 0, started = 0;
  // Exports whose file is written; with it, the most exports between render and file at once.
  std::function<int()> finished;
  int max_running = 0;

  // Left of x = 32 a flat colour, right of it a gradient.
  void make_picture() {
    // At 64 by 48 no channel of the gradient wraps: red reaches 252, green 235, and blue falls to
    // 129. A wider picture would fold the red.
    pixels.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t *p = &pixels[(size_t(y) * width + x) * 4];
        if (x < 32) {
          p[0] = 180, p[1] = 60, p[2] = 30;
        } else {
          p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 5), p[2] = uint8_t(255 - x * 2);
        }
        p[3] = 255;
      }
    // Every bit of the samples used: a lossy or 8-bit path changes some of them.
    pixels16.resize(size_t(width) * height * 4);
    // The cast keeps bits 7 to 22 of the product, so neighbouring samples lie about 28400 apart,
    // modulo 65536.
    for (size_t i = 0; i < pixels16.size(); ++i) pixels16[i] = uint16_t((i * 2654435761u) >> 7);
  }

  // Serves as the exporter's render service. The request is recorded before the failure test, so a
  // failing render still shows which bit depth was asked for, but it does not count as started.
  corvane::Result<EditRenderHandle> operator()(const std::shared_ptr<pelmora::photo::Edit> &, uint8_t bits) {
    std::lock_guard<std::mutex> lock(mutex);
    bits_asked.push_back(bits);
    if (fail) return corvane::Error("render", "decode failed");
    ++started;
    max_live = std::max(max_live, ++live);
    // finished() is called under the lock and counts the exports that have ended, so the
    // difference is the number in progress, this one included: the third start with one file done
    // gives 2.
    if (finished) max_running = std::max(max_running, started - finished());
    EditRenderHandle handle;
    // The last reference may be dropped on another thread, while the texture has to be freed on
    // the GPU thread. The deleter therefore lowers live at once and hands the delete to the job
    // system, which has to outlive every handle.
    handle.texture = std::shared_ptr<Texture>(new Texture, [this](Texture *t) {
      {
        std::lock_guard<std::mutex> l(mutex);
        --live;
      }
      js->destroy_on_gpu_thread([t] { delete t; }, "Texture");
    });
    const bool deep = bits == 16;
    handle.texture->allocate_2d(int32_t(width), int32_t(height), false,
                                deep ? bgfx::TextureFormat::RGBA16 : bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_RT);
    handle.texture->region = region;
    handle.texture->upload_2d(deep ? reinterpret_cast<const uint8_t *>(pixels16.data()) : pixels.data());
    corvane::jrs::ResSlot<corvane::jrs::Signal> slot;
    slot.make_signal("render signal");
    handle.signal = slot.acquire(js, true).first;
    // The signal is ready before the handle is returned, so the exporter finds the picture already
    // there.
    handle.signal.set_ready();
    return handle;
  }
};

class ExporterTest : public testing::Test {
 protected:
  void SetUp() override {
    bgfx::Init init;
    init.type = bgfx::RendererType::OpenGL;
    init.resolution.width = 16;
    init.resolution.height = 16;
    ASSERT_TRUE(bgfx::init(init));
    js = std::make_unique<JobSystem>(2);
    // This thread plays the GPU thread, so GPU jobs run when a test pumps and not before. That
    // lets a test look at queued exports first.
    js->m_gpu_thread_id = std::this_thread::get_id();
    render.js = js.get();
    render.make_picture();
    photo_file = folder.path / "DSC_0001.jpg";
    write_camera_jpeg(photo_file);
    Exporter::Services services;
    services.job_system = js.get();
    // Wrapped in a lambda so that the service calls this very FakeRender and the tests can read
    // its counters; the struct holds a mutex and could not be copied into a std::function.
    services.render = [this](const std::shared_ptr<pelmora::photo::Edit> &e, uint8_t bits) { return render(e, bits); };
    services.report_error = [this](const corvane::Error &e) {
      reported.push_back(e);
      if (reenter) exporter->collect_finished();  // as a status message would
    };
    exporter = std::make_unique<Exporter>(services);
    edit = edit_of(photo_file);
  }

  void TearDown() override {
    // The exporter goes first, so that no further exports start. Jobs already launched may still
    // need the GPU thread, so they are pumped to their end before the shutdown, and bgfx goes last
    // because the textures they delete belong to it.
    exporter.reset();
    edit.reset();
    pump_until([&] { return js->launched_count() == js->finished_count(); });
    js->shutdown();
    js.reset();
    bgfx::shutdown();
  }

  // A camera's JPEG: the EXIF the export copies, turned a quarter (the export must say 1).
  static void write_camera_jpeg(const std::filesystem::path &path) {
    taglore::ExifData exif;
    exif.store("Pelmoracam", exif.make);
    exif.store("PX-1", exif.model);
    // 1/250 s is the 0.004, and 28/10 the 2.8, that the exiftool check expects.
    exif.exposure_time.set({1, 250});
    exif.f_number.set({28, 10});
    exif.iso_speed.set(400);
    exif.orientation.set(6);
    pelmora::Image image = pelmora::Image::allocate(16, 16, 8);
    std::memset(image.pixels.get(), 128, image.byte_size());
    // Made with encode_export itself, so a failure there already shows in the set-up of every test
    // in this fixture.
    corvane::Result<std::vector<uint8_t>> jpeg = pelmora::encode_export(image, 90, taglore::write_exif_app1(exif));
    ASSERT_TRUE(jpeg.has_value());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(jpeg.value().data()),
                                                std::streamsize(jpeg.value().size()));
  }

  static std::shared_ptr<pelmora::photo::Edit> edit_of(const std::filesystem::path &file) {
    auto photo = std::make_shared<pelmora::photo::Photo>(file);
    return std::make_shared<pelmora::photo::Edit>(photo);
  }

  // Runs GPU jobs on this thread, as the frame loop does, until `done` or 60 s.
  template <typename Pred>
  bool pump_until(Pred done) {
    // The condition is tested before the clock, so one that holds at once runs no job. Running out
    // of time returns false instead of hanging the test.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      // A GPU job may depend on the workers, so an idle turn sleeps a millisecond instead of
      // spinning. The frame after it submits what the jobs recorded, and idle turns make one too,
      // so that results due some frames later still arrive.
      if (js->run_gpu_thread_jobs(10.0f).jobs_run == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      bgfx::frame();
    }
    return true;
  }
  // READY means ended, with a path or an error alike, so callers still have to look at the result.
  bool finish(const pelmora::ExportRef &ref) {
    return pump_until([&] { return ref.state() == ResourceState::READY; });
  }

  ExportSettings settings(uint8_t quality = 100) const {
    ExportSettings s;
    s.quality = quality;
    return s;
  }

  pm_test::ScratchFolder folder{"exporter"};
  std::filesystem::path photo_file;
  std::unique_ptr<JobSystem> js;
  FakeRender render;
  std::vector<corvane::Error> reported;
  // When set, the error callback calls collect_finished from inside the call that is reporting.
  bool reenter = false;
  std::unique_ptr<Exporter> exporter;
  std::shared_ptr<pelmora::photo::Edit> edit;
};

TEST_F(ExporterTest, WritesTheTextureAsAJpegWithThePhotosExif) {
  const std::filesystem::path target = folder.path / "out.jpg";
  pelmora::ExportRef ref = exporter->queue_export(edit, target, settings(100));
  // An export counts as pending until it is collected, not until its file is written; the count
  // falls to 0 after collect_finished below.
  EXPECT_EQ(exporter->pending_count(), 1);
  ASSERT_TRUE(finish(ref));
  ASSERT_TRUE(ref.get().has_value()) << ref.get().error();
  EXPECT_EQ(*ref.get().value(), target);
  EXPECT_EQ(render.bits_asked, std::vector<uint8_t>{8});

  // libjpeg-turbo reads it; the flat part is the texture's colour within one unit.
  const std::vector<uint8_t> jpeg = file_bytes(target);
  int w = 0, h = 0;
  const std::vector<uint8_t> rgbx = pm_test::decode_jpeg(jpeg, w, h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  ASSERT_FALSE(rgbx.empty());
  double error_sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t *got = &rgbx[(size_t(y) * w + x) * 4];
      const uint8_t *want = &render.pixels[(size_t(y) * w + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // The flat colour ends at 32; stopping at 24 leaves out the last 8-pixel block before the
        // edge.
        if (x < 24) {
          ASSERT_LE(std::abs(got[c] - want[c]), 1) << x << "," << y << " channel " << c;
        }
        error_sum += std::abs(got[c] - want[c]);
      }
    }
  // A picture upside down would miss by far: green in the gradient half would be off by 120 on
  // average, which spread over both halves and three channels is 20 a sample.
  EXPECT_LT(error_sum / (w * h * 3), 1.5);  // rows top first, not flipped, not shifted

  // Pillow reads it too.
  if (std::optional<std::string> pillow = pillow_reads(target)) {
    EXPECT_EQ(*pillow, "64 48 RGB\n");
  }

  // exiftool: the camera's make, model and exposure, and Orientation 1 (the pixels are upright).
  if (taglore_test::have_exiftool()) {
    std::optional<nlohmann::json> tags = taglore_test::exiftool_json(target.string());
    ASSERT_TRUE(tags.has_value());
    EXPECT_EQ((*tags)["IFD0:Make"], "Pelmoracam");
    EXPECT_EQ((*tags)["IFD0:Model"], "PX-1");
    EXPECT_DOUBLE_EQ((*tags)["ExifIFD:ExposureTime"].get<double>(), 0.004);
    EXPECT_DOUBLE_EQ((*tags)["ExifIFD:FNumber"].get<double>(), 2.8);
    EXPECT_EQ((*tags)["IFD0:Orientation"], 1);
    EXPECT_EQ((*tags)["ExifIFD:ExifImageWidth"], 64);
    EXPECT_EQ((*tags)["ExifIFD:ComponentsConfiguration"], "1 2 3 0");  // Y, Cb, Cr
    EXPECT_EQ(taglore_test::exiftool_validate(target.string()), std::vector<std::string>());
  }

  // A success is logged, never reported.
  EXPECT_EQ(exporter->collect_finished(), 1);
  EXPECT_EQ(exporter->pending_count(), 0);
  EXPECT_TRUE(reported.empty());
}

TEST_F(ExporterTest, SixteenBitsAreWrittenLosslesslyWithTheExif) {
  const std::filesystem::path target = folder.path / "deep.jpg";
  // Quality 80 must have no effect: the samples are compared for equality below, which a lossy
  // step would break.
  ExportSettings s = settings(80);
  s.bit_depth = 12;  // the panel's 9 to 12 give 16-bit output
  pelmora::ExportRef ref = exporter->queue_export(edit, target, s);
  ASSERT_TRUE(finish(ref));
  ASSERT_TRUE(ref.get().has_value()) << ref.get().error();
  EXPECT_EQ(render.bits_asked, std::vector<uint8_t>{16});
  const std::vector<uint8_t> jpeg = file_bytes(target);
  EXPECT_TRUE(has_exif_segment(jpeg));
  corvane::Result<ljpeg::FrameInfo> info = ljpeg::read_frame_info(jpeg);
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_EQ(info.value().precision, 16);
  EXPECT_EQ(info.value().components, 3);
  ASSERT_EQ(info.value().width, 64);
  ASSERT_EQ(info.value().height, 48);
  std::vector<uint16_t> rgb(size_t(64) * 48 * 3);
  ASSERT_TRUE(ljpeg::decode16(jpeg, rgb).has_value());
  // Decoded pixels have three samples and the source four, hence the strides 3 and 4. Counting the
  // differences gives one figure on failure instead of up to 9216 messages.
  size_t differing = 0;
  for (size_t i = 0; i < size_t(64) * 48; ++i)
    for (size_t c = 0; c < 3; ++c) differing += rgb[i * 3 + c] != render.pixels16[i * 4 + c];
  EXPECT_EQ(differing, 0u);
  if (taglore_test::have_exiftool()) {
    std::optional<nlohmann::json> tags = taglore_test::exiftool_json(target.string());
    ASSERT_TRUE(tags.has_value());
    EXPECT_EQ((*tags)["IFD0:Model"], "PX-1");
    EXPECT_EQ((*tags)["IFD0:Orientation"], 1);
    EXPECT_EQ((*tags)["ExifIFD:ComponentsConfiguration"], "4 5 6 0");  // R, G, B
    EXPECT_EQ(taglore_test::exiftool_validate(target.string()), std::vector<std::string>());
  }
}

TEST_F(ExporterTest, AReadBackSeesARenderRecordedInTheSameFrame) {
  // The render draws in a view after the one the read-back copies in, and has not run yet.
  Texture target;
  target.allocate_2d(8, 4, false, bgfx::TextureFormat::RGBA8, bgfx::TEXTURE_RT);
  corvane::gpu::FrameBuffer fb;
  fb.prepare(target);
  bgfx::setViewFrameBuffer(20, fb.handle);
  // The clear colour is packed as RGBA, so red is 0x11 and alpha 0x44. touch() submits view 20
  // without a draw call; without it the clear would not run.
  bgfx::setViewClear(20, bgfx::CLEAR_COLOR, 0x11223344);
  bgfx::touch(20);
  // Called straight on this thread with no frame in between, so the clear is still only recorded.
  // The copy has to take place after view 20, or the pixels would be what the texture held before.
  corvane::Result<pelmora::Image> image = pelmora::read_back_texture(target);
  ASSERT_TRUE(image.has_value()) << image.error();
  ASSERT_EQ(image.value().width, 8u);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const uint8_t *p = image.value().row(y) + 4 * x;
      ASSERT_EQ(p[0], 0x11);
      ASSERT_EQ(p[3], 0x44);
    }
}

TEST_F(ExporterTest, OnlyTheTexturesValidRegionIsExported) {
  // In the order x, y, width, height: the file must be 16 by 24 and begin at the texture's column
  // 32 and row 8.
  render.region = {32, 8, 16, 24};  // inside the gradient
  const std::filesystem::path target = folder.path / "region.jpg";
  pelmora::ExportRef ref = exporter->queue_export(edit, target, settings(100));
  ASSERT_TRUE(finish(ref));
  ASSERT_TRUE(ref.get().has_value()) << ref.get().error();
  int w = 0, h = 0;
  const std::vector<uint8_t> rgbx = pm_test::decode_jpeg(file_bytes(target), w, h);
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 24);
  // The gradient's red rises 4 a column from x = 32: the first column is 128, not the flat 180.
  EXPECT_NEAR(rgbx[4 * (size_t(12) * 16 + 0)], 128, 6);
}

TEST_F(ExporterTest, BitDepthsOtherThan8AskTheRenderFor16Bits) {
  render.fail = true;  // only the request matters here
  const uint8_t depths[] = {8, 9, 10, 11, 12, 16};
  std::vector<pelmora::ExportRef> refs;
  for (uint8_t d : depths) {
    ExportSettings s = settings();
    s.bit_depth = d;
    refs.push_back(exporter->queue_export(edit, folder.path / ("d" + std::to_string(d) + ".jpg"), s));
  }
  // Every one of these ends with an error, which finish() takes as done. After the loop no render
  // is running, so bits_asked can be read without the mutex.
  for (const pelmora::ExportRef &r : refs) ASSERT_TRUE(finish(r));
  // Two lanes: the order of starts is not the order of queueing, the multiset is.
  std::vector<uint8_t> asked = render.bits_asked;
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<uint8_t>{8, 16, 16, 16, 16, 16}));
}

TEST_F(ExporterTest, AFailureIsReportedExactlyOnceEvenWhenTheReportComesBack) {
  reenter = true;
  pelmora::ExportRef good = exporter->queue_export(edit, folder.path / "good.jpg", settings());
  ASSERT_TRUE(finish(good));
  good.reset();  // the exporter keeps its own reference
  render.fail = true;
  pelmora::ExportRef bad = exporter->queue_export(edit, folder.path / "bad.jpg", settings());
  EXPECT_TRUE(reported.empty());  // queueing collected the success without a report
  EXPECT_EQ(exporter->pending_count(), 1);
  ASSERT_TRUE(finish(bad));
  bad.reset();
  // The callback calls collect_finished again during this call. An export still on the list at
  // that moment would be reported a second time, or without end.
  EXPECT_EQ(exporter->collect_finished(), 1);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_STREQ(reported[0].category, "render");
  EXPECT_EQ(reported[0].message, "decode failed");
  EXPECT_EQ(exporter->collect_finished(), 0);
  EXPECT_EQ(exporter->pending_count(), 0);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder.path / "bad.jpg"));
}

TEST_F(ExporterTest, WithoutSaveExifTheFileHasNoExifSegment) {
  ExportSettings s = settings(90);
  pelmora::ExportRef with = exporter->queue_export(edit, folder.path / "with.jpg", s);
  // The first export is already queued and must keep the settings as they were: with.jpg still has
  // to contain EXIF.
  s.save_exif = false;
  pelmora::ExportRef without = exporter->queue_export(edit, folder.path / "without.jpg", s);
  ASSERT_TRUE(finish(with) && finish(without));
  ASSERT_TRUE(with.get().has_value());
  ASSERT_TRUE(without.get().has_value());
  EXPECT_TRUE(has_exif_segment(file_bytes(folder.path / "with.jpg")));
  const std::vector<uint8_t> bytes = file_bytes(folder.path / "without.jpg");
  EXPECT_FALSE(has_exif_segment(bytes));
  int w = 0, h = 0;
  // An empty or missing file would also lack the segment, so the decode proves that a picture is
  // there.
  EXPECT_FALSE(pm_test::decode_jpeg(bytes, w, h).empty());
}

TEST_F(ExporterTest, AnExportToATargetStillPendingIsRefused) {
  // The folder "sub" below is never made, so telling that both spellings mean one file cannot
  // depend on its being there.
  const std::filesystem::path target = folder.path / "same.jpg";
  pelmora::ExportRef first = exporter->queue_export(edit, target, settings());
  // The same file by another spelling.
  pelmora::ExportRef second = exporter->queue_export(edit, folder.path / "sub" / ".." / "same.jpg", settings());
  // Refused without a pump: the reference is READY as soon as queue_export returns.
  ASSERT_EQ(second.state(), ResourceState::READY);
  ASSERT_TRUE(second.get().is_error());
  EXPECT_NE(second.get().error().message.find("Already exporting to"), std::string::npos);
  ASSERT_TRUE(finish(first));
  EXPECT_TRUE(first.get().has_value());
  // The refused export is collected like a finished one: two collected, one of them reported, and
  // a single render started.
  EXPECT_EQ(exporter->collect_finished(), 2);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(render.started, 1);
  // Once collected, the target is free again.
  pelmora::ExportRef again = exporter->queue_export(edit, target, settings());
  ASSERT_TRUE(finish(again));
  EXPECT_TRUE(again.get().has_value());
}

TEST_F(ExporterTest, ABatchRunsAtMostTwoExportsAtATime) {
  std::vector<pelmora::ExportRef> refs;
  render.finished = [&] {
    int n = 0;
    for (const pelmora::ExportRef &r : refs) n += r.state() == ResourceState::READY;
    return n;
  };
  for (int i = 0; i < 6; ++i)
    refs.push_back(exporter->queue_export(edit, folder.path / ("b" + std::to_string(i) + ".jpg"), settings()));
  for (const pelmora::ExportRef &r : refs) ASSERT_TRUE(finish(r));
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(refs[size_t(i)].get().has_value()) << i;
    EXPECT_TRUE(std::filesystem::exists(folder.path / ("b" + std::to_string(i) + ".jpg"))) << i;
  }
  EXPECT_EQ(render.started, 6);
  // A render and its read-back image are hundreds of megabytes each at full resolution.
  EXPECT_EQ(render.max_running, Exporter::k_max_running);
  // A texture can be let go before its export's file is written, so fewer may be alive than
  // exports are running; this is a limit, not an equality like the check above.
  EXPECT_LE(render.max_live, Exporter::k_max_running);
}

TEST_F(ExporterTest, AnUnwritableTargetIsReportedAsCannotWrite) {
  // Neither the test nor the exporter makes this folder, so the write has to fail.
  const std::filesystem::path target = folder.path / "missing" / "x.jpg";
  pelmora::ExportRef ref = exporter->queue_export(edit, target, settings());
  ASSERT_TRUE(finish(ref));
  ASSERT_TRUE(ref.get().is_error());
  EXPECT_STREQ(ref.get().error().category, "export");
  EXPECT_EQ(ref.get().error().message, "Cannot write " + target.string());
  EXPECT_EQ(exporter->collect_finished(), 1);
  EXPECT_EQ(reported.size(), 1u);
}

// The photo's and the target's names reach the log escaped, each line one line.
TEST_F(ExporterTest, NamesReachTheLogEscapedOnOneLine) {
  // A raw newline would let a name begin what looks like a log line of its own, and the escape
  // character could colour a terminal.
  const std::string hostile = "DSC\n[12:00:00] forged \x1b[31m";
  pm_test::LogCapture log({&pelmora::log::pm(), &corvane::log::jrs()});
  const auto without_exif = edit_of(folder.path / (hostile + "gone.jpg"));  // no file: no EXIF
  const std::filesystem::path target = folder.path / (hostile + "out.jpg");
  const std::filesystem::path unwritable = folder.path / (hostile + "missing") / "x.jpg";
  // A photo that is not there costs the EXIF but not the export, whose pixels come from the
  // render.
  pelmora::ExportRef good = exporter->queue_export(without_exif, target, settings());
  pelmora::ExportRef bad = exporter->queue_export(edit, unwritable, settings());
  ASSERT_TRUE(finish(good) && finish(bad));
  ASSERT_TRUE(good.get().has_value()) << good.get().error();
  EXPECT_EQ(exporter->collect_finished(), 2);

  // The empty string is the wanted answer: no captured line holds the name as it is.
  EXPECT_EQ(log.unescaped_line(hostile), "");
  EXPECT_TRUE(log.contains("Exporting " + corvane::outside_text(without_exif->path_utf8) + " without EXIF"))
      << log.text();
  EXPECT_TRUE(log.contains("Exported " + corvane::outside_text(target.string())));
  EXPECT_TRUE(log.contains(corvane::outside_text("Cannot write " + unwritable.string())));
}

TEST_F(ExporterTest, DestroyingTheExporterDropsPendingExportsUnreported) {
  // Nothing is pumped before the reset, so all three are still waiting.
  for (int i = 0; i < 3; ++i) exporter->queue_export(edit, folder.path / ("p" + std::to_string(i) + ".jpg"), settings());
  EXPECT_EQ(exporter->pending_count(), 3);
  exporter.reset();
  // Jobs launched for the dropped exports must still come to an end; otherwise TearDown, which
  // waits for the same counts, would run into its 60 s limit.
  ASSERT_TRUE(pump_until([&] { return js->launched_count() == js->finished_count(); }));
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(render.started, 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::filesystem::exists(folder.path / ("p" + std::to_string(i) + ".jpg")));
}

}  // namespace
