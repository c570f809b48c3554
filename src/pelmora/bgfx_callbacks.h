// pelmora::PelmoraBGFXCallbacks: the application's answer to the graphics layer's callbacks;
// fatal errors and traces go to the "bgfx" logger, every other request gets "nothing".
#pragma once

#include <cstdarg>
#include <cstdint>

#include <spdlog/logger.h>

#include "platform/gfx/callback.h"

namespace pelmora {

class PelmoraBGFXCallbacks : public bgfx::TraceCallback {
 public:
  // Null looks the logger "bgfx" up in the registry (made at level info when missing).
  explicit PelmoraBGFXCallbacks(spdlog::logger *logger = nullptr);
  ~PelmoraBGFXCallbacks() override = default;

  void fatal(const char *file_path, uint16_t line, bgfx::Fatal::Enum code, const char *str) override;
  void traceVargs(const char *file_path, uint16_t line, const char *format,
                  va_list arg_list) override;

 private:
  spdlog::logger *m_logger;  // kept alive by the registry
};

}  // namespace pelmora
