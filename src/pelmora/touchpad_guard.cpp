/*
 * Turns a typing-guard threshold off through a Store and writes the saved value back on restore or
 * destruction; m_applied makes repeated calls do nothing. Guards from create have no Store and
 * only flip that flag.
 */
#include "pelmora/touchpad_guard.h"

#include <atomic>

#include <spdlog/spdlog.h>

namespace pelmora {

std::unique_ptr<TouchpadSensitivityGuard> TouchpadSensitivityGuard::create() {
  static std::atomic<bool> said{false};
  if (!said.exchange(true))
    spdlog::info("Touchpad guard: this system has no per-user touchpad typing guard to switch off; nothing is changed.");
  return std::make_unique<TouchpadSensitivityGuard>(nullptr);
}

TouchpadSensitivityGuard::TouchpadSensitivityGuard(std::unique_ptr<Store> store) : m_store(std::move(store)) {}

TouchpadSensitivityGuard::~TouchpadSensitivityGuard() { restore(); }

void TouchpadSensitivityGuard::disable() {
  if (m_applied) return;
  if (m_store) {
    // When read gives no value, the default is saved for restore to write.
    m_saved = m_store->read().value_or(k_default_threshold);
    m_store->write(k_typing_guard_off);
  }
  m_applied = true;
}

void TouchpadSensitivityGuard::restore() {
  if (!m_applied) return;
  if (m_store) {
    m_store->write(k_default_threshold);
    m_store->write(m_saved);
  }
  m_applied = false;
}

}  // namespace pelmora
