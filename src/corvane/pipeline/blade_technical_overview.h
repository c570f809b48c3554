// The one-screen technical overview of a filter bank, as training and inspection tools print it.
#pragma once

#include <string>

#include "corvane/pipeline/blade_header.h"

namespace corvane::BLADE {

std::string technical_overview(const BladeHeader &bank);
// Prints technical_overview to standard output.
void print_technical_overview(const BladeHeader &bank);

}  // namespace corvane::BLADE
