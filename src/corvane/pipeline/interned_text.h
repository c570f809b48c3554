// corvane::pipeline::interned_text: a copy of a text that lives as long as the process, one per text.
#pragma once

#include <string_view>

namespace corvane::pipeline {

// For descriptions of resources: a texture's control block can outlive the frame state that
// named it, while its destruction waits for the GPU thread.
const char *interned_text(std::string_view text);

}  // namespace corvane::pipeline
