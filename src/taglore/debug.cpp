/*
 * Defines the replaceable debug sink, which by default prints each text dimmed to standard output.
 */
#include "taglore/debug.h"

#include <cstdio>

namespace taglore {

uint8_t debug_enabled = 0;
void (*debug_print)(const char *text) = &default_debug_print;

void default_debug_print(const char *text) { std::printf("\x1b[2m[Taglore] %s\x1b[0m\n", text); }

}  // namespace taglore
