// The real detectors on real photographs (from Debian's opencv-doc and python3-skimage, unpacked
// by the set-up): the faces and persons marked by looking at each photograph are found, and
// photographs without people get no face.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include "corvane/color/Constants.h"
#include "corvane/jrs/JobSystem.h"
#include "pelmora/ai/DarknetObjectDetection.h"
#include "pelmora/ai/FeatureExtractorSuite.h"
#include "pelmora/ai/LibfacedetctionFaceDetection.h"

namespace pelmora::ai {
namespace {

namespace fs = std::filesystem;

const fs::path k_photos = fs::path(PM_SOURCE_DIR) / "tests/data/photos";

// Corners are left, top, right and bottom in the upright photograph, and matches() counts the
// edges as inside.
struct Box {
  int x0, y0, x1, y1;  // pixels
};

struct Marked {
  const char *file;
  std::vector<Box> faces, persons;
};

// Marked by looking at each photograph. Persons far in the background (messi5's crowd) are
// not marked: finding them is neither required nor an error.
const Marked k_marked[] = {
    {"astronaut.png", {{165, 55, 290, 185}}, {{0, 0, 370, 512}}},
    {"basketball1.png", {{68, 82, 115, 135}}, {{30, 75, 165, 480}, {425, 15, 640, 480}}},
    {"basketball2.png", {{68, 82, 115, 135}}, {{30, 75, 165, 480}, {425, 15, 640, 480}}},
    {"camera.png", {{185, 100, 285, 205}}, {{0, 50, 340, 512}}},
    {"messi5.jpg", {{210, 85, 265, 140}}, {{60, 60, 480, 342}}},
};
// No person in them; the wallpapers come with the set-up's Debian packages.
const char *const k_without_people[] = {"coffee.png", "fruits.jpg", "home.jpg", "motorcycle_left.png", "rocket.jpg"};
// This directory lies outside the source tree and may be missing; the face test then runs on the
// listed photographs only.
const fs::path k_wallpapers = "/usr/share/backgrounds";

// The width stays 0 when the file cannot be opened, and the tests use that to recognise it.
struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

Image read(const fs::path &path) {
  Image im;
  int n = 0;
  // The last argument forces three channels whatever the file holds, so the size computed below
  // fits; `n` receives the file's own count and is not used.
  unsigned char *data = stbi_load(path.c_str(), &im.w, &im.h, &n, 3);
  if (data != nullptr) im.rgb.assign(data, data + size_t(im.w) * im.h * 3);
  // Freeing is harmless when loading failed, because a null pointer is accepted here.
  stbi_image_free(data);
  return im;
}

std::vector<Face> faces_of(LibfacedetctionFaceDetection &detector, const Image &im) {
  std::vector<unsigned char> pixels(im.rgb.size());
  for (size_t i = 0; i < pixels.size(); i += 3)
    for (int c = 0; c < 3; ++c) pixels[i + c] = im.rgb[i + 2 - c];
  corvane::HalideBuffer<unsigned char, 3> b(im.w, im.h, 3);
  b.dim[0].stride = 3;
  b.dim[1].stride = 3 * im.w;
  b.dim[2].stride = 1;
  b.set_host(pixels.data());
  // The buffer points into the local `pixels`, which lives until detect() has returned its own
  // list of faces.
  return detector.detect(b);
}

// The network input as the extraction makes it: the whole photo resized, planar, 0 to 1.
std::vector<DetectedObject> objects_of(DarknetObjectDetection &detector, const Image &im) {
  int w = 0, h = 0, c = 0;
  // The network dictates its input size, so it is asked for and not assumed.
  detector.input_size(w, h, c);
  corvane::HalideBuffer<float, 3> b(w, h, 3);
  b.allocate_host();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixel centres are mapped onto each other. Halving a width of 640 to 320 puts x = 0 at 0.5
      // * 2 - 0.5 = 0.5, midway between the first two source pixels. The clamp keeps enlarged
      // images from reading before the first or past the last pixel.
      const float sx = std::clamp((x + 0.5f) * im.w / w - 0.5f, 0.0f, im.w - 1.0f);
      const float sy = std::clamp((y + 0.5f) * im.h / h - 0.5f, 0.0f, im.h - 1.0f);
      // In the last column and row the second neighbour is the pixel itself, so the blend never
      // reads outside the image.
      const int x0 = int(sx), y0 = int(sy), x1 = std::min(x0 + 1, im.w - 1), y1 = std::min(y0 + 1, im.h - 1);
      const float fx = sx - x0, fy = sy - y0;
      for (int ch = 0; ch < 3; ++ch) {
        auto at = [&](int xx, int yy) { return float(im.rgb[(size_t(yy) * im.w + xx) * 3 + ch]); };
        // The target is planar, with one whole channel after the other, while the source is
        // interleaved.
        b.data()[(size_t(ch) * h + y) * w + x] = ((at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy) /
                      255.0f;
      }
    }
  return detector.detect(b);
}

// A detection matches a marked box when each one's centre lies inside the other.
bool matches(const DetectedObject &o, const Box &m, const Image &im) {
  const float cx = o.center.x() * im.w, cy = o.center.y() * im.h;
  // Extents are half sizes, so the box runs from centre minus extent to centre plus extent.
  const float l = (o.center.x() - o.extent.x()) * im.w, r = (o.center.x() + o.extent.x()) * im.w;
  const float t = (o.center.y() - o.extent.y()) * im.h, b = (o.center.y() + o.extent.y()) * im.h;
  const float mx = (m.x0 + m.x1) * 0.5f, my = (m.y0 + m.y1) * 0.5f;
  // Asking both ways rejects boxes of a very different size. A box around the whole astronaut has
  // its centre at (185, 256), below the marked face that ends at y = 185, so it does not pass as
  // that face.
  return cx >= m.x0 && cx <= m.x1 && cy >= m.y0 && cy <= m.y1 && mx >= l && mx <= r && my >= t && my <= b;
}

// One photograph stands for the whole set. The model files must be checked here, because the face
// detector's load() succeeds even without its model.
bool have_models() {
  return fs::exists(fs::path(PM_SOURCE_DIR) / k_face_model_path) &&
         fs::exists(fs::path(PM_SOURCE_DIR) / "res/pelmora/darknet/yolov7-tiny.weights") &&
         fs::exists(k_photos / "astronaut.png");
}

TEST(RealPhotoDetection, FindsTheMarkedFacesAndNoOthers) {
  if (!have_models()) GTEST_SKIP() << "scripts/setup.sh installs the models and photographs";
  LibfacedetctionFaceDetection detector(std::string(PM_SOURCE_DIR) + "/" + k_face_model_path);
  ASSERT_TRUE(detector.load());
  // Found out of marked is the recall, right out of detections is the precision; both are judged
  // once all photographs are through.
  int marked = 0, found = 0, detections = 0, right = 0;
  for (const Marked &m : k_marked) {
    const Image im = read(k_photos / m.file);
    // A marked photograph that cannot be opened stops the test, since its faces would otherwise
    // count as missed.
    ASSERT_GT(im.w, 0) << m.file;
    const std::vector<Face> faces = faces_of(detector, im);
    detections += int(faces.size());
    for (const Box &box : m.faces) {
      ++marked;
      bool hit = false;
      for (const Face &f : faces) hit = hit || matches(f.face_rectangle, box, im);
      found += hit;
      EXPECT_TRUE(hit) << m.file;
    }
    // The same comparison from the other side: each detection must fit some marked face. Two
    // detections on one face would both count as right.
    for (const Face &f : faces) {
      bool hit = false;
      for (const Box &box : m.faces) hit = hit || matches(f.face_rectangle, box, im);
      right += hit;
      EXPECT_TRUE(hit) << m.file << " false face at " << f.face_rectangle.center.transpose();
    }
  }
  std::vector<fs::path> empty;
  for (const char *f : k_without_people) empty.push_back(k_photos / f);
  if (fs::is_directory(k_wallpapers))
    for (const auto &e : fs::directory_iterator(k_wallpapers))
      if (e.path().extension() == ".jpg") empty.push_back(e.path());
  for (const fs::path &p : empty) {
    const Image im = read(p);
    // A photograph that cannot be opened is passed over and has no effect on the counts.
    if (im.w == 0) continue;
    const std::vector<Face> faces = faces_of(detector, im);
    // Faces found here raise the number of detections but never the number right, so they lower
    // the precision.
    detections += int(faces.size());
    EXPECT_TRUE(faces.empty()) << p << " " << faces.size();
  }
  // Integer division rounds down: five marked faces give 475 / 100 = 4, so one miss still meets
  // this bound. The check per face above reports that miss all the same.
  EXPECT_GE(found, marked * 95 / 100) << "recall";
  EXPECT_GE(right, detections * 95 / 100) << "precision";
}

TEST(RealPhotoDetection, FindsTheMarkedPersons) {
  if (!have_models()) GTEST_SKIP() << "scripts/setup.sh installs the models and photographs";
  DarknetObjectDetection detector(0, 0, std::string(PM_SOURCE_DIR) + "/res/pelmora/darknet/");
  ASSERT_TRUE(detector.load());
  int marked = 0, found = 0;
  for (const Marked &m : k_marked) {
    const Image im = read(k_photos / m.file);
    const std::vector<DetectedObject> objects = objects_of(detector, im);
    for (const Box &box : m.persons) {
      ++marked;
      bool hit = false;
      // The object detector also reports other kinds, so a box in the right place counts only when
      // it is named a person.
      for (const DetectedObject &o : objects) hit = hit || (o.what == "person" && matches(o, box, im));
      found += hit;
    }
  }
  // Seven persons are marked, so found * 10 must reach 56, which takes six of them. Misses are not
  // reported one by one here, as they are for faces.
  EXPECT_GE(found * 10, marked * 8) << found << " of " << marked;
  for (const char *f : {"coffee.png", "fruits.jpg"}) {
    const Image im = read(k_photos / f);
    for (const DetectedObject &o : objects_of(detector, im)) EXPECT_NE(o.what, "person") << f << " " << o.confidence;
  }
}

// The whole extraction on a photograph given as linear camera values of an identity camera,
// with the photograph's bottom half turned as orientation 3 undoes: the detectors see their
// inputs as the extraction makes them.
TEST(RealPhotoDetection, ExtractionFindsTheFaceAndPersonThroughItsOwnInputs) {
  if (!have_models()) GTEST_SKIP() << "scripts/setup.sh installs the models and photographs";
  const Image im = read(k_photos / "astronaut.png");
  corvane::EngineDataFrameLOD lod;
  lod.image = corvane::HalideBuffer<uint16_t, 3>(im.w, im.h, 3);
  lod.image.allocate_host();
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Stored upside down, as a camera held upside down would (orientation 3).
        const float v = im.rgb[(size_t(im.h - 1 - y) * im.w + (im.w - 1 - x)) * 3 + c] / 255.0f;
        // Squaring roughly undoes the display curve of the file and gives nearly linear values: v
        // = 0.5 becomes 10000. White lands at 40000, below the 65535 that the type can hold.
        lod.image.data()[(size_t(c) * im.h + y) * im.w + x] = uint16_t(v * v * 40000.0f);
      }
  corvane::ds::ColorInfo info;
  info.set_identity(3);
  info.illuminant_xy = color::whitepointD65xy();
  // The job system is declared before the suite, so it is destroyed after it.
  corvane::jrs::JobSystem js(2);
  SuiteRef suite = make_feature_extractors(js, 0, {std::string(PM_SOURCE_DIR) + "/res/pelmora/darknet/",
                                                    std::string(PM_SOURCE_DIR) + "/" + k_face_model_path});
  // The models load as jobs. Without this wait the state could still be unfinished at the check
  // below, and that check has to pass before the suite is unpacked.
  js.wait_until_idle();
  ASSERT_EQ(suite.state(), corvane::jrs::ResourceState::READY);
  PhotoFeatures f;
  corvane::TimerSuite timers("pm:ai", "test");
  (*suite.get().value())->extract(f, info, timers, lod, 3);
  // Entry 0 must stay the astronaut, the file read above. Its boxes were marked upright, so they
  // match only if the extraction turns the stored image back and reports positions in the upright
  // frame.
  const Marked &marked = k_marked[0];
  ASSERT_EQ(f.faces.size(), 1u);
  EXPECT_TRUE(matches(f.faces[0].face_rectangle, marked.faces[0], im));
  bool person = false;
  for (const DetectedObject &o : f.objects) person = person || (o.what == "person" && matches(o, marked.persons[0], im));
  EXPECT_TRUE(person);
  EXPECT_TRUE(f.faces[0].face_rectangle.mean_color.allFinite());
  // The second component is the luminance. A positive value shows that the extraction measured the
  // colour inside the face box and did not leave it at zero.
  EXPECT_GT(f.faces[0].face_rectangle.mean_color.y(), 0.0);
}

}  // namespace
}  // namespace pelmora::ai
