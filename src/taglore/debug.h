// Switch and sink of the EXIF library's debug texts.
#pragma once

#include <cstdint>

namespace taglore {

// Off at start; the application's logging set-up turns it on.
extern uint8_t debug_enabled;
// Receives each debug text; the library calls it only while the switch is on.
extern void (*debug_print)(const char *text);
void default_debug_print(const char *text);

}  // namespace taglore
