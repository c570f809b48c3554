/*
 * Finds faces with an ONNX network run on the CPU by OpenCV. Each call cuts the image into the
 * whole and nine overlapping tiles, shrinks or enlarges each to the network's square input and
 * runs them as one batch, so a face too small in the whole image appears larger in a tile. The
 * outputs are decoded to image pixels and merged, best score first. load() must succeed
 * beforehand, else the result is empty. The mutex guards the network and its loaded flag.
 */
#include "pelmora/ai/FaceKit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "corvane/common/cpu_features.h"
#include "pelmora/ai/AiLog.h"

namespace pelmora::ai {
namespace {

constexpr int k_input = 192;
// Each cell covers 192 / 48 = 4 input pixels, which makes 2304 candidates per region.
constexpr int k_grid = 48;
// Below this, the marked photographs showed fur and rock as faces (0.52 to 0.61); their faces scored 0.76 and above.
constexpr float k_min_score = 0.65f;
constexpr float k_nms_iou = 0.3f;
constexpr int k_tiles = 3;
constexpr float k_overlap = 0.25f;

struct Region {
  int x, y, w, h;
};

float sigmoid(float v) { return 1.0f / (1.0f + std::exp(-std::clamp(v, -100.0f, 100.0f))); }

// Boxes that only touch count as 0. Two 10x10 boxes shifted by 5 share 50 of 150, about 0.33,
// which is already above k_nms_iou.
float iou(const KitFaceRecord &a, const KitFaceRecord &b) {
  const int l = std::max(a.x, b.x), r = std::min(a.x + a.width, b.x + b.width);
  const int t = std::max(a.y, b.y), d = std::min(a.y + a.height, b.y + b.height);
  if (r <= l || d <= t) return 0.0f;
  const float inter = float(r - l) * float(d - t);
  return inter / (float(a.width) * float(a.height) + float(b.width) * float(b.height) - inter);
}

// The regions of one call: the whole image, then the tiles.
std::vector<Region> regions(int w, int h) {
  std::vector<Region> out{{0, 0, w, h}};
  // Three tiles overlapping by a quarter span 2.5 tile widths: a width of 1000 gives tiles of 400
  // starting at 0, 300 and 600.
  const float tw = float(w) / (k_tiles - (k_tiles - 1) * k_overlap), th = float(h) / (k_tiles - (k_tiles - 1) * k_overlap);
  for (int j = 0; j < k_tiles; ++j)
    for (int i = 0; i < k_tiles; ++i) {
      const int x = int(std::lround(i * (float(w) - tw) / (k_tiles - 1)));
      const int y = int(std::lround(j * (float(h) - th) / (k_tiles - 1)));
      // The start is rounded, so the size is cut to what is left; a rectangle past the edge would
      // make OpenCV throw.
      out.push_back({x, y, std::min(int(tw), w - x), std::min(int(th), h - y)});
    }
  return out;
}

}  // namespace

struct FaceKit::Net {
  mutable std::mutex mutex;  // the network keeps per-run buffers
  cv::dnn::Net net;
  bool loaded = false;
};

FaceKit::FaceKit() : m_net(std::make_unique<Net>()) {}
// Defined here, where Net is complete, because the unique_ptr has to delete it.
FaceKit::~FaceKit() = default;

bool FaceKit::loaded() const {
  std::lock_guard<std::mutex> lock(m_net->mutex);
  return m_net->loaded;
}

FaceKitBuild choose_face_build(uint32_t cpu_mask) {
  if (cpu_mask & corvane::CPU_AVX512BW) return FaceKitBuild::AVX512BW;
  if (cpu_mask & corvane::CPU_AVX2) return FaceKitBuild::AVX2;
  return FaceKitBuild::GENERIC;
}

// Once a model is loaded, further calls return true without reading the path; after a failure it
// may be called again.
bool FaceKit::load(const std::string &model_path) {
  Net &k = *m_net;
  std::lock_guard<std::mutex> lock(k.mutex);
  if (k.loaded) return true;
  if (!std::filesystem::is_regular_file(model_path)) {
    ai_log().warn("Face detection model missing: {}", model_path);
    return false;
  }
  try {
    k.net = cv::dnn::readNetFromONNX(model_path);
    k.net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    k.net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    k.loaded = !k.net.empty();
  } catch (const cv::Exception &e) {
    ai_log().warn("Face detection model refused: {}: {}", model_path, e.what());
    k.loaded = false;
  }
  return k.loaded;
}

std::vector<KitFaceRecord> FaceKit::facedetect_cnn(FaceKitBuild, const uint8_t *bgr, int width, int height,
                                                   int stride) const {
  std::vector<KitFaceRecord> faces;
  Net &k = *m_net;
  if (bgr == nullptr || width < 1 || height < 1) return faces;
  // Wraps the caller's pixels without a copy, with stride in bytes; they are only read, which is
  // why the const_cast is harmless.
  const cv::Mat image(height, width, CV_8UC3, const_cast<uint8_t *>(bgr), size_t(stride));
  const std::vector<Region> rs = regions(width, height);
  // Each region letterboxed into the square input, scaled to fit.
  std::vector<cv::Mat> inputs;
  std::vector<float> scales;
  for (const Region &r : rs) {
    // The longer side becomes 192: a 400x300 region has scale 0.48 and fills 192x144, the rest
    // staying black. It sits in the top left corner, so mapping back needs no margin.
    const float scale = float(k_input) / float(std::max(r.w, r.h));
    const int w = std::max(1, int(std::lround(r.w * scale))), h = std::max(1, int(std::lround(r.h * scale)));
    cv::Mat square(k_input, k_input, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::resize(image(cv::Rect(r.x, r.y, r.w, r.h)), square(cv::Rect(0, 0, std::min(w, k_input), std::min(h, k_input))),
               cv::Size(std::min(w, k_input), std::min(h, k_input)), 0, 0, cv::INTER_AREA);
    inputs.push_back(square);
    scales.push_back(scale);
  }
  // Maps samples from 0..255 to -1..1, and the final true swaps BGR to RGB.
  const cv::Mat blob = cv::dnn::blobFromImages(inputs, 1.0 / 127.5, cv::Size(), cv::Scalar(127.5, 127.5, 127.5), true);
  std::vector<cv::Mat> outs;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    if (!k.loaded) return faces;
    k.net.setInput(blob, "input");
    // The order of these names decides that outs[0] holds the scores and outs[1] the boxes.
    k.net.forward(outs, std::vector<std::string>{"classifier", "regressor"});
  }
  const cv::Mat &scores = outs[0], &boxes = outs[1];
  std::vector<KitFaceRecord> candidates;
  for (size_t n = 0; n < rs.size(); ++n) {
    const float *sc = scores.ptr<float>(int(n));
    const float *rg = boxes.ptr<float>(int(n));
    // Equals the region's longer side, 400 in a 400x300 tile, so a fraction of the square times s
    // is a distance in image pixels.
    const float s = float(k_input) / scales[n];  // network units to image pixels
    for (int cell = 0; cell < k_grid * k_grid; ++cell) {
      const float score = sigmoid(sc[cell]);
      if (score < k_min_score) continue;
      // Values lie channel by channel, 2304 each: 0 to 3 are the box, 4 to 11 the x and y of the
      // four points.
      auto at = [&](int c) { return rg[c * k_grid * k_grid + cell]; };
      // The cell's centre as a fraction of the input: cell 50 is column 2, row 1, so ax = 2.5 / 48
      // and ay = 1.5 / 48. Box centre and points are offsets from it.
      const float ax = (float(cell % k_grid) + 0.5f) / k_grid, ay = (float(cell / k_grid) + 0.5f) / k_grid;
      const float cx = (at(0) / k_input + ax) * s + float(rs[n].x), cy = (at(1) / k_input + ay) * s + float(rs[n].y);
      const float bw = at(2) / k_input * s, bh = at(3) / k_input * s;
      KitFaceRecord f{};
      f.score = score;
      f.x = int(std::lround(cx - bw / 2));
      f.y = int(std::lround(cy - bh / 2));
      f.width = int(std::lround(bw));
      f.height = int(std::lround(bh));
      // Also keeps the area that divides in the overlap test below from being zero.
      if (f.width < 2 || f.height < 2) continue;
      // Right eye, left eye, nose tip, mouth centre of the network; the kit's mouth corners lie
      // either side of the centre, a quarter of the eye distance out.
      float kp[4][2];
      for (int i = 0; i < 4; ++i) {
        kp[i][0] = (at(4 + 2 * i) / k_input + ax) * s + float(rs[n].x);
        kp[i][1] = (at(5 + 2 * i) / k_input + ay) * s + float(rs[n].y);
      }
      // For level eyes 40 pixels apart the mouth corners land 10 pixels left and right of the
      // centre; a tilted face tilts them too.
      const float ex = (kp[1][0] - kp[0][0]) * 0.25f, ey = (kp[1][1] - kp[0][1]) * 0.25f;
      const float points[5][2] = {{kp[0][0], kp[0][1]},
                                  {kp[1][0], kp[1][1]},
                                  {kp[2][0], kp[2][1]},
                                  {kp[3][0] - ex, kp[3][1] - ey},
                                  {kp[3][0] + ex, kp[3][1] + ey}};
      for (int i = 0; i < 5; ++i) {
        f.landmarks[2 * i] = int(std::lround(points[i][0]));
        f.landmarks[2 * i + 1] = int(std::lround(points[i][1]));
      }
      candidates.push_back(f);
    }
  }
  // The merge below compares a candidate only with faces already kept, so this order makes the
  // best of each group survive.
  std::sort(candidates.begin(), candidates.end(),
            [](const KitFaceRecord &a, const KitFaceRecord &b) { return a.score > b.score; });
  for (const KitFaceRecord &c : candidates) {
    const bool overlaps = std::any_of(faces.begin(), faces.end(), [&](const KitFaceRecord &f) {
      // A face cut by a tile's edge is a smaller box inside the whole one.
      const int l = std::max(c.x, f.x), r = std::min(c.x + c.width, f.x + f.width);
      const int t = std::max(c.y, f.y), d = std::min(c.y + c.height, f.y + f.height);
      const float inside = (r > l && d > t) ? float(r - l) * float(d - t) / float(c.width * c.height) : 0.0f;
      // The second test catches what the first misses: a 20x20 piece within a kept 60x60 face has
      // an IoU of only 0.11, but lies wholly inside and is dropped.
      return iou(c, f) > k_nms_iou || inside > 0.6f;
    });
    if (!overlaps) faces.push_back(c);
  }
  return faces;
}

}  // namespace pelmora::ai
