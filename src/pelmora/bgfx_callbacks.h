// pelmora::PelmoraBGFXCallbacks: the application's answer to the graphics layer's callbacks;
// fatal errors and traces go to the "bgfx" logger, every other request gets "nothing".
#pragma once

#include <cstdarg>
#include <cstdint>

#include <spdlog/logger.h>

#include "platform/gfx/callback.h"

namespace pelmora {

class PelmoraBGFXCallbacks : public bgfx::CallbackI {
 public:
  // Null looks the logger "bgfx" up in the registry (made at level info when missing).
  explicit PelmoraBGFXCallbacks(spdlog::logger *logger = nullptr);
  ~PelmoraBGFXCallbacks() override = default;

  void fatal(const char *file_path, uint16_t line, bgfx::Fatal::Enum code, const char *str) override;
  void traceVargs(const char *file_path, uint16_t line, const char *format,
                  va_list arg_list) override;
  void profilerBegin(const char *, uint32_t, const char *, uint16_t) override {}
  void profilerBeginLiteral(const char *, uint32_t, const char *, uint16_t) override {}
  void profilerEnd() override {}
  uint32_t cacheReadSize(uint64_t) override { return 0; }
  bool cacheRead(uint64_t, void *, uint32_t) override { return false; }
  void cacheWrite(uint64_t, const void *, uint32_t) override {}
  void screenShot(const char *, uint32_t, uint32_t, uint32_t, const void *, uint32_t,
                  bool) override {}
  void captureBegin(uint32_t, uint32_t, uint32_t, bgfx::TextureFormat::Enum, bool) override {}
  void captureEnd() override {}
  void captureFrame(const void *, uint32_t) override {}

 private:
  spdlog::logger *m_logger;  // kept alive by the registry
};

}  // namespace pelmora
