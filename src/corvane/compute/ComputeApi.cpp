/*
 * Compares the user's text with each accepted spelling in turn, ignoring case, and falls back to
 * Auto with a logged error when none matches.
 */
#include "corvane/compute/ComputeApi.h"

#include <cctype>

#include "base/log.h"

namespace corvane {

namespace {
bool same_text(std::string_view a, std::string_view b) {
  // Equal sizes keep b[i] in range and rule out prefixes: "CUDA1" does not match "CUDA".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

ComputeAPI parse_compute_api(std::string_view text) {
  if (same_text(text, "auto")) return ComputeAPI::Auto;
  if (same_text(text, "CUDA")) return ComputeAPI::CUDA;
  if (same_text(text, "Metal") || same_text(text, "mtl")) return ComputeAPI::Metal;
  if (same_text(text, "D3D12") || same_text(text, "direct3d")) return ComputeAPI::D3D12;
  if (same_text(text, "Vulkan") || same_text(text, "vk")) return ComputeAPI::Vulkan;
  if (same_text(text, "OpenCL") || same_text(text, "cl")) return ComputeAPI::OpenCL;
  // Empty text means None, not Auto, so a PM_COMPUTE_API set to nothing selects the CPU.
  if (text.empty() || same_text(text, "None") || same_text(text, "CPU")) return ComputeAPI::None;
  log::halide().error("Compute API value passed '{}' is not understood.", text);
  return ComputeAPI::Auto;
}

}  // namespace corvane
