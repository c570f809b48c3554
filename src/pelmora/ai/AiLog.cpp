/*
 * Keeps one file-local logger slot per name and hands out a reference to each slot's logger.
 */
#include "pelmora/ai/AiLog.h"

#include "base/log.h"

namespace pelmora::ai {
namespace {
corvane::LoggerSlot g_ai("pm:ai", spdlog::level::info);
corvane::LoggerSlot g_pm("pm", spdlog::level::info);
}  // namespace

spdlog::logger &ai_log() { return g_ai.get(); }
spdlog::logger &pm_log() { return g_pm.get(); }

}  // namespace pelmora::ai
