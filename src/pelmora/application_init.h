// pelmora::ApplicationInit: the start-up record that run() fills from the command line for the Application.
#pragma once

#include "platform/gfx/gfx.h"

namespace corvane {
class EngineMemoryPools;
class ResourceTracker;
}  // namespace corvane

namespace sdl3 {
class WindowSystem;
}

namespace pelmora {

struct ApplicationInit {
  bool ifh = false;            // the graphics layer's "infinitely fast hardware" debug mode
  bool frame_counter = false;  // debug_rerender_indicator on at start
  bool fullscreen = false;
  bool render_thread = false;
  const char *video_driver = nullptr;  // SDL video-driver hint; null: SDL's own choice
  corvane::ResourceTracker *resource_tracker = nullptr;
  corvane::EngineMemoryPools *memory_pools = nullptr;
  bgfx::RendererType::Enum renderer = bgfx::RendererType::Count;  // Count: none requested
  bool include_jpeg = false;   // photo_include_jpeg on at start
  sdl3::WindowSystem *window_system = nullptr;  // the UI's; null: SDL's (tests give a fake)
};

}  // namespace pelmora
