// The object-detector library the program loads at run time: the ten entry points over a back end
// chosen by the network description. "centernet" runs the converted CenterNet network through
// OpenCV's DNN module; "synthetic" reads its detections from the weights file, for tests of
// everything around the network.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "pelmora/ai/darknet/pm_darknet_abi.h"

// C linkage keeps the plain symbol names that a run-time lookup needs, and default visibility
// exports them even if the library is built with hidden symbols.
#define PM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A detection held inside the back end, with the box relative to the network input and one
// probability per class. get_network_boxes() copies it into the C record.
struct SyntheticDetection {
  box bbox;
  std::vector<float> prob;
};

// CenterNet: class heat-maps and box edges on a grid of a quarter of the input size.
constexpr int k_centernet_stride = 4;
// Limits the peaks over all classes together, not per class.
constexpr int k_centernet_max_peaks = 100;

// What network::state points to: created by load_network_custom() and deleted by free_network().
// network_predict() leaves its results here for get_network_boxes() to read.
struct State {
  bool centernet = false;
  std::vector<SyntheticDetection> detections;  // synthetic: the fixed list; centernet: the last run's
  int predictions = 0;
  cv::dnn::Net net;
};

// The peaks of the heat-maps (the largest value of their 3 x 3 neighbourhood) at `thresh` or
// above, strongest first, each a box of one class.
void decode_centernet(State &state, const cv::Mat &keypoints, const cv::Mat &wh, int w, int h, int classes,
                      float thresh) {
  state.detections.clear();
  // The output is laid out as batch, class, row, column, so sizes 2 and 3 are the grid's height
  // and width.
  const int gh = keypoints.size[2], gw = keypoints.size[3];
  const float *heat = keypoints.ptr<float>();
  const float *edges = wh.ptr<float>();
  struct Peak {
    float score;
    int cls, x, y;
  };
  std::vector<Peak> peaks;
  // The smaller count keeps the loop inside the tensor if the description names more classes than
  // the network has planes.
  for (int k = 0; k < std::min(classes, keypoints.size[1]); ++k) {
    const float *plane = heat + size_t(k) * gw * gh;
    for (int y = 0; y < gh; ++y)
      for (int x = 0; x < gw; ++x) {
        const float v = plane[y * gw + x];
        // The negated form also skips NaN.
        if (!(v >= thresh)) continue;
        bool peak = true;
        for (int dy = -1; dy <= 1 && peak; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int yy = y + dy, xx = x + dx;
            // Neighbours outside the grid are ignored, so border cells can be peaks. The
            // comparison is strict: two equal adjacent cells both remain, and their overlapping
            // boxes are left to the suppression step.
            if (yy >= 0 && yy < gh && xx >= 0 && xx < gw && plane[yy * gw + xx] > v) {
              peak = false;
              break;
            }
          }
        if (peak) peaks.push_back({v, k, x, y});
      }
  }
  // Sorting has to come before the cut, so that the weakest peaks are the ones dropped.
  std::sort(peaks.begin(), peaks.end(), [](const Peak &a, const Peak &b) { return a.score > b.score; });
  if (peaks.size() > size_t(k_centernet_max_peaks)) peaks.resize(k_centernet_max_peaks);
  const size_t plane = size_t(gw) * gh;
  for (const Peak &p : peaks) {
    const size_t at = size_t(p.y) * gw + p.x;
    // Grid cell to input pixel: cell 10 lies at pixel 40.
    const float cx = float(p.x * k_centernet_stride), cy = float(p.y * k_centernet_stride);
    // The four planes of edges hold the distances from the cell to the left, top, right and bottom
    // sides, in input pixels. Clamping keeps the box inside the input.
    const float l = std::clamp(cx - edges[at], 0.0f, float(w)), t = std::clamp(cy - edges[plane + at], 0.0f, float(h));
    const float r = std::clamp(cx + edges[2 * plane + at], 0.0f, float(w));
    const float b = std::clamp(cy + edges[3 * plane + at], 0.0f, float(h));
    // A box that clamping or negative distances have left without area is dropped.
    if (r <= l || b <= t) continue;
    SyntheticDetection d{};
    // Corners to relative centre and size: at pixel 40 with distances 20 and 60, the sides are 20
    // and 100; for an input 400 wide that is centre 0.15 and width 0.2.
    d.bbox = {(l + r) * 0.5f / float(w), (t + b) * 0.5f / float(h), (r - l) / float(w), (b - t) / float(h)};
    // Every class gets an entry, because readers index the list by class; just the peak's own
    // class is non-zero.
    d.prob.assign(size_t(classes), 0.0f);
    d.prob[size_t(p.cls)] = p.score;
    state.detections.push_back(std::move(d));
  }
}

// Counters a test reads through `pm_darknet_calls`.
struct Calls {
  // The last field is a balance, not a call count: it rises when get_network_boxes() returns an
  // array and falls when free_detections() takes one, so 0 means all were given back.
  int network_predict = 0, get_network_boxes = 0, do_nms_sort = 0, diounms_sort = 0, free_detections = 0;
  int live_detection_arrays = 0;
};
// Shared by every network in the process and not reset when one is freed.
Calls g_calls;

std::string value_of(const std::string &text, const std::string &key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first equals sign and compares the key exactly, without trimming: "width =
    // 416" does not match the key "width". The first matching line wins.
    const size_t eq = line.find('=');
    if (eq != std::string::npos && line.substr(0, eq) == key) return line.substr(eq + 1);
  }
  return "";
}

bool read_file(const char *path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  // On failure the output string is left untouched.
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

float iou(const box &a, const box &b) {
  // Boxes are stored by centre, so half the size gives the sides.
  const float l = std::fmax(a.x - a.w / 2, b.x - b.w / 2), r = std::fmin(a.x + a.w / 2, b.x + b.w / 2);
  const float t = std::fmax(a.y - a.h / 2, b.y - b.h / 2), d = std::fmin(a.y + a.h / 2, b.y + b.h / 2);
  // Boxes that merely touch count as not overlapping. This also keeps two empty boxes from
  // reaching a division of 0 by 0.
  if (r <= l || d <= t) return 0.0f;
  const float inter = (r - l) * (d - t);
  // Two 2 x 2 boxes shifted by 1 share 2 of a union of 6, giving one third.
  return inter / (a.w * a.h + b.w * b.h - inter);
}

// Greedy suppression per class, as the library does: a weaker overlapping box loses that class.
void suppress(detection *dets, int total, int classes, float thresh) {
  // Classes are handled independently, and a loss just sets that probability to 0. Entries are
  // neither removed nor moved, so the caller's count stays valid.
  for (int k = 0; k < classes; ++k)
    for (int i = 0; i < total; ++i) {
      // A box that has already lost this class does not suppress others when its turn comes.
      if (dets[i].prob[k] == 0) continue;
      // On equal probabilities the lower index wins, so one of two identical boxes survives
      // instead of both cancelling each other.
      for (int j = 0; j < total; ++j)
        if (j != i && dets[j].prob[k] <= dets[i].prob[k] && (dets[j].prob[k] < dets[i].prob[k] || j > i) &&
            iou(dets[i].bbox, dets[j].bbox) > thresh)
          dets[j].prob[k] = 0;
    }
}

}  // namespace

// Returns null if a file cannot be read, the back end is unknown or the ONNX network fails to
// load. The state is released on the failure paths after its creation.
PM_EXPORT network *load_network_custom(char *cfg, char *weights, int, int batch) {
  std::string description, list;
  if (!read_file(cfg, description) || !read_file(weights, list)) return nullptr;
  const std::string backend = value_of(description, "backend");
  if (backend != "synthetic" && backend != "centernet") return nullptr;
  auto *state = new State;
  if (backend == "centernet") {
    state->centernet = true;
    // OpenCV reports errors by exceptions, which must not leave a function with a C interface;
    // they become a null result.
    try {
      state->net = cv::dnn::readNetFromONNX(weights);
      state->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
      state->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    } catch (const cv::Exception &) {
      delete state;
      return nullptr;
    }
    if (state->net.empty()) {
      delete state;
      return nullptr;
    }
  }
  auto *net = new network{};
  net->w = std::atoi(value_of(description, "width").c_str());
  net->h = std::atoi(value_of(description, "height").c_str());
  net->c = std::atoi(value_of(description, "channels").c_str());
  net->batch = batch;
  // There is a single layer, and it carries the class count and suppression settings. The other
  // functions find it as layers[n - 1], so n must match the allocation.
  net->n = 1;
  net->layers = new layer[1];
  net->layers[0].classes = std::atoi(value_of(description, "classes").c_str());
  net->layers[0].nms_kind = NMS_KIND(std::atoi(value_of(description, "nms_kind").c_str()));
  net->layers[0].beta_nms = float(std::atof(value_of(description, "beta_nms").c_str()));
  net->state = state;
  if (state->centernet) return net;
  // One detection per line: x y w h, then one probability per class.
  std::istringstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    SyntheticDetection d{};
    // A line that does not begin with four numbers, such as a blank one, is skipped.
    if (!(fields >> d.bbox.x >> d.bbox.y >> d.bbox.w >> d.bbox.h)) continue;
    float p = 0;
    while (fields >> p) d.prob.push_back(p);
    // Pads with zeros or cuts to the class count, because get_network_boxes() reads exactly that
    // many. With 3 classes, a single 0.9 becomes 0.9, 0, 0.
    d.prob.resize(size_t(net->layers[0].classes), 0.0f);
    state->detections.push_back(d);
  }
  return net;
}

PM_EXPORT network *load_network(char *cfg, char *weights, int clear) { return load_network_custom(cfg, weights, clear, 1); }

// The struct arrives by value, but its copies share these two pointers, so no copy may be used for
// detection afterwards.
PM_EXPORT void free_network(network net) {
  delete static_cast<State *>(net.state);
  delete[] net.layers;
}

PM_EXPORT void set_batch_network(network *net, int b) { net->batch = b; }

// The return value is null on success as well and says nothing about failure. Results are fetched
// with get_network_boxes().
PM_EXPORT float *network_predict(network net, float *input) {
  ++g_calls.network_predict;
  State &state = *static_cast<State *>(net.state);
  ++state.predictions;
  // The synthetic list was filled at load time and stays as it is. A null input leaves the
  // detections of the previous run in place.
  if (!state.centernet || input == nullptr) return nullptr;
  // Planar RGB in 0..1; the network takes 0..255.
  const int sizes[4] = {1, 3, net.h, net.w};
  cv::Mat blob(4, sizes, CV_32F);
  // Three channels are assumed whatever net.c says, so the input must hold w * h * 3 floats:
  // 519168 for 416 x 416.
  const size_t count = size_t(net.w) * net.h * 3;
  float *dst = blob.ptr<float>();
  for (size_t i = 0; i < count; ++i) dst[i] = input[i] * 255.0f;
  std::vector<cv::Mat> outs;
  try {
    state.net.setInput(blob, "input");
    // The order of the names fixes the order of the outputs: heat-maps first, box edges second.
    state.net.forward(outs, std::vector<std::string>{"keypoints", "wh"});
  } catch (const cv::Exception &) {
    // Without this, a failed run would report the boxes of the previous image.
    state.detections.clear();
    return nullptr;
  }
  // Peaks below the lowest threshold the program asks for are never wanted.
  decode_centernet(state, outs[0], outs[1], net.w, net.h, net.layers[net.n - 1].classes, 0.05f);
  return nullptr;
}

// Copies the stored detections into an array the caller owns and must hand to free_detections()
// with the returned count. The unnamed parameters have no effect, so boxes stay relative to the
// network input.
PM_EXPORT detection *get_network_boxes(network *net, int, int, float thresh, float, int *, int, int *num, int) {
  ++g_calls.get_network_boxes;
  const State &state = *static_cast<const State *>(net->state);
  const int classes = net->layers[net->n - 1].classes;
  std::vector<const SyntheticDetection *> kept;
  for (const SyntheticDetection &d : state.detections) {
    float best = 0;
    for (float p : d.prob) best = std::fmax(best, p);
    // One class at the threshold is enough to keep a box. The pointers refer into the state's
    // list, which does not change during this call.
    if (best >= thresh) kept.push_back(&d);
  }
  *num = int(kept.size());
  // The extra entry avoids a zero-size request, which may return null, when nothing was found.
  // Zeroed memory also leaves the mask null and the objectness 0.
  auto *dets = static_cast<detection *>(std::calloc(kept.size() + 1, sizeof(detection)));
  for (size_t i = 0; i < kept.size(); ++i) {
    dets[i].bbox = kept[i]->bbox;
    dets[i].classes = classes;
    dets[i].prob = static_cast<float *>(std::calloc(size_t(classes) + 1, sizeof(float)));
    // Weaker classes of a kept box are cleared: at threshold 0.5, 0.6 and 0.3 become 0.6 and 0.
    for (int k = 0; k < classes; ++k) dets[i].prob[k] = kept[i]->prob[size_t(k)] >= thresh ? kept[i]->prob[size_t(k)] : 0;
  }
  ++g_calls.live_detection_arrays;
  return dets;
}

PM_EXPORT void free_detections(detection *dets, int n) {
  ++g_calls.free_detections;
  --g_calls.live_detection_arrays;
  // The count must be the one get_network_boxes() reported, since each entry has its own
  // probability array. These came from calloc, so they go back through free.
  for (int i = 0; i < n; ++i) std::free(dets[i].prob);
  std::free(dets);
}

// Same suppression as the next two entry points, but without a counter.
PM_EXPORT void do_nms_obj(detection *dets, int total, int classes, float thresh) { suppress(dets, total, classes, thresh); }

// The array keeps its order; callers cannot rely on the strongest box coming first.
PM_EXPORT void do_nms_sort(detection *dets, int total, int classes, float thresh) {
  ++g_calls.do_nms_sort;
  suppress(dets, total, classes, thresh);
}

// Applies the same overlap test as the others; the suppression kind and the last parameter do not
// influence the result.
PM_EXPORT void diounms_sort(detection *dets, int total, int classes, float thresh, NMS_KIND, float) {
  ++g_calls.diounms_sort;
  suppress(dets, total, classes, thresh);
}

// For tests: the calls counted so far, as six ints.
PM_EXPORT void pm_darknet_calls(int *out) {
  // Positions are the contract here: the reader sees bare ints, so a new counter belongs after the
  // last one.
  out[0] = g_calls.network_predict;
  out[1] = g_calls.get_network_boxes;
  out[2] = g_calls.do_nms_sort;
  out[3] = g_calls.diounms_sort;
  out[4] = g_calls.free_detections;
  out[5] = g_calls.live_detection_arrays;
}
