// Demangled and shortened type names for resource reports, logs and setting types.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace corvane {

// The run-time demangler's text for a mangled type name; the input itself when
// it cannot be demangled.
std::string demangle(const char *mangled);

// Rewrites a demangled type name into a short form: standard containers without
// their default allocator and deleter, references without their flag, namespaces
// shortened ("pelmora::" -> "pm::", "corvane::" -> "cv::") and fixed-width integer
// names in place of the demangler's integer spellings.
std::string readable_type_name(std::string_view text, bool simplify_std_containers = true,
                               bool simplify_references = true, bool shorten_namespaces = true,
                               bool fixed_width_integers = true);

inline std::string readable_type_name(const std::type_info &type) {
  return readable_type_name(demangle(type.name()));
}

}  // namespace corvane
