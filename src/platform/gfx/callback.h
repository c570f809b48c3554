// gfx::CallbackI: how the graphics layer reports fatal errors and traces, and asks
// the application for profiling, shader-cache and capture services.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/gfx/format.h"

namespace gfx {

struct Fatal {
  enum Enum : uint32_t {
    DebugCheck,  // misuse of the layer (wrong thread, bad handle); the layer aborts after the call
    InvalidShader,
    UnableToInitialize,
    UnableToCreateTexture,
    DeviceLost,
    Count
  };
};

class CallbackI {
 public:
  virtual ~CallbackI() = 0;
  virtual void fatal(const char *file_path, uint16_t line, Fatal::Enum code, const char *str) = 0;
  virtual void traceVargs(const char *file_path, uint16_t line, const char *format,
                          va_list arg_list) = 0;
  virtual void profilerBegin(const char *name, uint32_t abgr, const char *file_path,
                             uint16_t line) = 0;
  virtual void profilerBeginLiteral(const char *name, uint32_t abgr, const char *file_path,
                                    uint16_t line) = 0;
  virtual void profilerEnd() = 0;
  virtual uint32_t cacheReadSize(uint64_t id) = 0;
  virtual bool cacheRead(uint64_t id, void *data, uint32_t size) = 0;
  virtual void cacheWrite(uint64_t id, const void *data, uint32_t size) = 0;
  virtual void screenShot(const char *file_path, uint32_t width, uint32_t height, uint32_t pitch,
                          const void *data, uint32_t size, bool yflip) = 0;
  virtual void captureBegin(uint32_t width, uint32_t height, uint32_t pitch, TextureFormat::Enum format,
                            bool yflip) = 0;
  virtual void captureEnd() = 0;
  virtual void captureFrame(const void *data, uint32_t size) = 0;
};

inline CallbackI::~CallbackI() = default;

// A callback that only handles fatal errors and traces; everything else is "nothing".
class TraceCallback : public CallbackI {
 public:
  void profilerBegin(const char *, uint32_t, const char *, uint16_t) override {}
  void profilerBeginLiteral(const char *, uint32_t, const char *, uint16_t) override {}
  void profilerEnd() override {}
  uint32_t cacheReadSize(uint64_t) override { return 0; }
  bool cacheRead(uint64_t, void *, uint32_t) override { return false; }
  void cacheWrite(uint64_t, const void *, uint32_t) override {}
  void screenShot(const char *, uint32_t, uint32_t, uint32_t, const void *, uint32_t, bool) override {}
  void captureBegin(uint32_t, uint32_t, uint32_t, TextureFormat::Enum, bool) override {}
  void captureEnd() override {}
  void captureFrame(const void *, uint32_t) override {}
};

}  // namespace gfx

namespace bgfx = gfx;
