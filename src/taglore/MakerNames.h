// taglore::normalize_maker: camera and lens makers in one spelling for display and matching.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace taglore {

// (maker, model) for display: a known maker in its canonical spelling ("NIKON
// CORPORATION" becomes "Nikon"); a known maker found case-insensitively at the
// start of the model is taken as the maker and dropped from the model ("Canon
// EOS 30D" becomes "EOS 30D"). An unknown maker comes back trimmed and
// otherwise unchanged; either result may be empty.
std::pair<std::string, std::string> normalize_maker(std::string_view maker, std::string_view model);

// Without trailing blanks, tabs and NUL bytes.
std::string_view trim_trailing(std::string_view text);

}  // namespace taglore
