// corvane::ComputeAPI: the GPU compute APIs a user can ask for, and how their names are read.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane {

enum class ComputeAPI : int32_t { None = 0, CUDA = 1, OpenCL = 2, Vulkan = 3, Metal = 4, D3D12 = 5, Auto = 6 };

// Case-insensitive over the whole text; unknown text logs an error and means Auto.
ComputeAPI parse_compute_api(std::string_view text);

}  // namespace corvane
