// The content of the binding hints: an explanation above an animated key cap.
#pragma once

#include <memory>
#include <string>

#include "pelmora/plugins/ui/UsageHint.h"

namespace vunt {
class Container;
}

namespace pelmora::plugins::bindings {

// A container with `text` (left-aligned, wrapped, a size larger than labels are) in its first
// row and the key cap of `key` (held on its long cycle) in the second, `row_gap` apart.
std::unique_ptr<vunt::Container> key_hint_content(const std::string &text, ui::KeyAnimation &key, const char *key_text,
                                                  float row_gap);

}  // namespace pelmora::plugins::bindings
