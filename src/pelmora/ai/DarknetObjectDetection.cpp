/*
 * Finds objects with a detector library opened at run time. The constructor picks a build and
 * reads the class names, load() creates the network, and detect() runs it and turns the library's
 * boxes into DetectedObject values. All of them work on one State, where loaded tells that the
 * entry points are usable and net that a network was accepted; without both, detect() returns an
 * empty list. The mutex is taken in detect() alone, so load() has to finish before other threads
 * detect.
 */
#include "pelmora/ai/DarknetObjectDetection.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "corvane/common/cpu_features.h"
#include "pelmora/ai/AiLog.h"
#include "pelmora/ai/darknet/pm_darknet_abi.h"
#include "platform/sdl/sdl3.h"

namespace pelmora::ai {
namespace {

// Used twice: to ask the library for boxes, and again on each box's best class once suppression
// has run.
constexpr float k_threshold = 0.3f;
constexpr float k_hierarchy_threshold = 0.5f;
constexpr float k_nms_threshold = 0.45f;
constexpr const char *k_suffix = ".so";

// Written by the constructor that opens a library, before any detection.
struct EntryPoints {
  load_network_fn load_network = nullptr;
  load_network_custom_fn load_network_custom = nullptr;
  free_network_fn free_network = nullptr;
  network_predict_fn network_predict = nullptr;
  get_network_boxes_fn get_network_boxes = nullptr;
  free_detections_fn free_detections = nullptr;
  set_batch_network_fn set_batch_network = nullptr;
  do_nms_obj_fn do_nms_obj = nullptr;
  do_nms_sort_fn do_nms_sort = nullptr;
  diounms_sort_fn diounms_sort = nullptr;
};

// The function type comes from `out` and the cast checks nothing, so each name must be paired with
// its own field. A missing symbol leaves `out` null.
template <typename Fn>
bool resolve(SDL_SharedObject *handle, const char *name, Fn &out) {
  out = reinterpret_cast<Fn>(SDL_LoadFunction(handle, name));
  if (out == nullptr) ai_log().trace("Darknet library has no entry point {}", name);
  return out != nullptr;
}

}  // namespace

// library, fn and loaded are set together once a build is complete. net is owned here, and its
// release needs the library still open.
struct DarknetObjectDetection::State {
  std::mutex mutex;
  bool loaded = false;
  network *net = nullptr;
  SDL_SharedObject *library = nullptr;
  std::vector<std::string> class_names;
  std::string folder;
  EntryPoints fn;
};

// With API 1 and AVX2 all four builds are listed, the AVX CUDA one first; with another API and no
// AVX2 only darknet_x64 remains. The list is thus never empty.
std::vector<std::string> darknet_build_order(int compute_api, uint32_t cpu_mask) {
  const bool avx2 = (cpu_mask & corvane::CPU_AVX2) != 0;
  std::vector<std::string> order;
  if (compute_api == 1) {
    if (avx2) order.push_back("darknet_x64_avx_cuda_cudnn");
    order.push_back("darknet_x64_cuda_cudnn");
  }
  if (avx2) order.push_back("darknet_x64_avx");
  order.push_back("darknet_x64");
  return order;
}

DarknetObjectDetection::DarknetObjectDetection(int compute_api, uint32_t cpu_mask, std::string folder)
    : m_state(std::make_unique<State>()) {
  State &s = *m_state;
  s.folder = std::move(folder);
  for (const std::string &build : darknet_build_order(compute_api, cpu_mask)) {
    // Plain joining, so the folder must end with a slash.
    const std::string path = s.folder + build + k_suffix;
    ai_log().trace("Opening {}...", path);
    if (!std::filesystem::exists(path)) {
      pm_log().trace("Failed loading shared library: {}", build);
      continue;
    }
    SDL_SharedObject *handle = SDL_LoadObject(path.c_str());
    if (handle == nullptr) {
      pm_log().trace("Failed loading shared library: {}", build);
      continue;
    }
    // A build without every entry point would be called through a null pointer: try the next.
    EntryPoints fn;
    // The single & runs every lookup even after a failure, so the trace names all missing entry
    // points and not just the first.
    const bool complete = resolve(handle, "load_network", fn.load_network) &
                          resolve(handle, "load_network_custom", fn.load_network_custom) &
                          resolve(handle, "free_network", fn.free_network) &
                          resolve(handle, "network_predict", fn.network_predict) &
                          resolve(handle, "get_network_boxes", fn.get_network_boxes) &
                          resolve(handle, "free_detections", fn.free_detections) &
                          resolve(handle, "set_batch_network", fn.set_batch_network) &
                          resolve(handle, "do_nms_obj", fn.do_nms_obj) &
                          resolve(handle, "do_nms_sort", fn.do_nms_sort) &
                          resolve(handle, "diounms_sort", fn.diounms_sort);
    if (!complete) {
      pm_log().trace("Failed loading shared library: {}", build);
      // The pointers found so far are only in the local fn, so none into the closed library
      // reaches the State.
      SDL_UnloadObject(handle);
      continue;
    }
    pm_log().info("Loaded {}", path);
    s.library = handle;
    s.fn = fn;
    s.loaded = true;
    break;
  }
  if (!s.loaded) {
    ai_log().warn("Could not load any Darknet library.");
    return;
  }
  // Lines end at a line feed only; a final one adds no empty name.
  std::ifstream names(s.folder + "data/coco.names", std::ios::binary);
  // A line's position is its class number, so empty lines in between are kept. If the file can't
  // be read the list stays empty, and detect() then leaves out every box.
  std::string line;
  while (std::getline(names, line)) s.class_names.push_back(line);
  ai_log().debug("Loaded {} classnames.", s.class_names.size());
}

// The network goes before the library, because free_network is code inside it. Without a loaded
// build there is nothing to release.
DarknetObjectDetection::~DarknetObjectDetection() {
  State &s = *m_state;
  if (!s.loaded) return;
  if (s.net != nullptr) {
    ai_log().trace("Free Darknet network");
    // free_network receives a copy of the struct, so the struct itself is still there for the
    // delete.
    s.fn.free_network(*s.net);
    delete s.net;
    ai_log().trace("Freed Darknet network");
  }
  SDL_UnloadObject(s.library);
  ai_log().trace("Closed darknet library");
}

bool DarknetObjectDetection::loaded() const { return m_state->loaded; }
const std::vector<std::string> &DarknetObjectDetection::class_names() const { return m_state->class_names; }

bool DarknetObjectDetection::load() {
  State &s = *m_state;
  if (!s.loaded) return false;
  const std::string cfg = s.folder + "cfg/yolov7-tiny.cfg", weights = s.folder + "yolov7-tiny.weights";
  for (const std::string &file : {cfg, weights, s.folder + "data/coco.names"})
    if (!std::filesystem::is_regular_file(file)) {
      ai_log().warn("Darknet network file missing: {}", file);
      return false;
    }
  ai_log().debug("Loading network: {}", cfg);
  // Copies give the library writable characters and leave cfg intact for the log lines.
  std::string cfg_arg = cfg, weights_arg = weights;
  network *net = s.fn.load_network_custom(cfg_arg.data(), weights_arg.data(), 0, 1);
  // detect() reads layers[n - 1] and input_size() reports w and h, so a network lacking any of
  // these is refused. net then stays null in the State.
  if (net == nullptr || net->n < 1 || net->layers == nullptr || net->w <= 0 || net->h <= 0) {
    ai_log().warn("Darknet refused the network {}", cfg);
    return false;
  }
  s.net = net;
  ai_log().trace("Done");
  ai_log().debug("Network input: {}x{}x{}", s.net->w, s.net->h, s.net->c);
  ai_log().debug("Network batch: {}", s.net->batch);
  return true;
}

// Gives 0x0 until load() has succeeded; the channel count is 3 either way.
void DarknetObjectDetection::input_size(int &width, int &height, int &channels) {
  const State &s = *m_state;
  const bool ready = s.loaded && s.net != nullptr;
  width = ready ? s.net->w : 0;
  height = ready ? s.net->h : 0;
  channels = 3;
}

std::vector<DetectedObject> DarknetObjectDetection::detect(const corvane::HalideBuffer<float, 3> &image) {
  State &s = *m_state;
  std::vector<DetectedObject> out;
  if (!s.loaded || s.net == nullptr) return out;
  auto &host = const_cast<corvane::HalideBuffer<float, 3> &>(image);
  (void)host.copy_to_host(nullptr);
  ai_log().trace("Running detector network...");
  // Held from the prediction until the boxes are freed: the prediction's results stay in the
  // shared network, where a second call would overwrite them before they are read.
  std::lock_guard<std::mutex> lock(s.mutex);
  // One image is passed per call, so the batch is set to 1 to match the data.
  s.fn.set_batch_network(s.net, 1);
  s.fn.network_predict(*s.net, host.data());
  ai_log().trace("Done");
  int count = 0;
  // The library allocates the array and writes its length to count; both go back to
  // free_detections at the end.
  detection *dets =
      s.fn.get_network_boxes(s.net, s.net->w, s.net->h, k_threshold, k_hierarchy_threshold, nullptr, 1, &count, 0);
  const layer &last = s.net->layers[s.net->n - 1];
  // Suppression follows the method named by the network's last layer. It zeroes the class
  // probabilities of overlapped boxes but leaves them in the array, so the threshold test in the
  // loop is what removes them.
  if (last.nms_kind != DEFAULT_NMS)
    s.fn.diounms_sort(dets, count, last.classes, k_nms_threshold, last.nms_kind, last.beta_nms);
  else
    s.fn.do_nms_sort(dets, count, last.classes, k_nms_threshold);
  ai_log().trace("Found {} boxes.", count);
  for (int i = 0; i < count; ++i) {
    const detection &d = dets[i];
    int best = 0;
    // The strict comparison keeps the lower class number on a tie.
    for (int k = 1; k < d.classes; ++k)
      if (d.prob[k] > d.prob[best]) best = k;
    const float p = d.classes > 0 ? d.prob[best] : 0.0f;
    if (p < k_threshold) continue;
    // A class beyond the names file has no name to give: such a box is left out.
    if (best >= int(s.class_names.size())) {
      ai_log().debug("Class {} has no name; box skipped", best);
      continue;
    }
    DetectedObject o;
    o.center = {d.bbox.x, d.bbox.y};
    // The library gives full width and height, while extent is half: a width of 0.4 becomes 0.2.
    o.extent = {d.bbox.w * 0.5f, d.bbox.h * 0.5f};
    o.what = s.class_names[size_t(best)];
    o.confidence = p;
    ai_log().debug("  {:4} prob={:4.2f} class={} '{}'  (box: {} {} {} {})", i, p, best, o.what, d.bbox.x, d.bbox.y,
                   d.bbox.w, d.bbox.h);
    out.push_back(std::move(o));
  }
  // Comes after the loop, as d refers into this array; the results hold their own copies.
  s.fn.free_detections(dets, count);
  return out;
}

}  // namespace pelmora::ai
