// pelmora::TouchpadSensitivityGuard: turns the touchpad's typing guard off while the window has the focus, and back.
//
// The setting lives in a store of the system's (Windows keeps a per-user touchpad
// threshold: 0 keeps the touchpad on while typing, 2 is the default). Linux has no such
// per-user setting, so there the guard has no store: it tracks applied and restored,
// changes nothing outside the program, and says so once in the log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace pelmora {

class TouchpadSensitivityGuard {
 public:
  // The system's touchpad threshold.
  class Store {
   public:
    virtual ~Store() = default;
    virtual std::optional<uint32_t> read() = 0;  // none when the value is missing
    // Writes the value and tells the system that its settings changed.
    virtual void write(uint32_t value) = 0;
  };

  static constexpr uint32_t k_typing_guard_off = 0;
  static constexpr uint32_t k_default_threshold = 2;

  // The guard over this platform's store; on Linux one without a store.
  static std::unique_ptr<TouchpadSensitivityGuard> create();
  explicit TouchpadSensitivityGuard(std::unique_ptr<Store> store);
  ~TouchpadSensitivityGuard();  // restores
  TouchpadSensitivityGuard(const TouchpadSensitivityGuard &) = delete;
  TouchpadSensitivityGuard &operator=(const TouchpadSensitivityGuard &) = delete;

  // Saves the user's value and turns the typing guard off; nothing when already applied.
  void disable();
  // Writes the default, then the saved value, so the last write is seen as a change even
  // when the two are equal; nothing when not applied.
  void restore();
  bool applied() const { return m_applied; }

 private:
  std::unique_ptr<Store> m_store;  // null: nothing to change
  uint32_t m_saved = k_default_threshold;
  bool m_applied = false;
};

}  // namespace pelmora
