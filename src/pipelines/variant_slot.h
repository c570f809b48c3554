// VariantSlot: an entry point's cache of the one compiled variant it forwards to.
#pragma once

#include <array>
#include <atomic>

#include "pipelines/target_choice.h"

namespace corvane::pipelines {

template <typename Fn>
class VariantSlot {
 public:
  // Indexed by Variant; a variant the pipeline lacks is null.
  constexpr VariantSlot(VariantSet set, std::array<Fn, kVariantCount> variants)
      : m_set(set), m_variants(variants) {}
  VariantSlot(const VariantSlot &) = delete;
  VariantSlot &operator=(const VariantSlot &) = delete;

  // Concurrent first calls may each choose; every choice of one run is the same.
  Fn get() {
    if (Fn f = m_chosen.load(std::memory_order_relaxed)) return f;
    VariantChoice choice = choose_variant(m_set);
    Fn f = m_variants[static_cast<int>(choice.variant)];
    if (choice.final) m_chosen.store(f, std::memory_order_relaxed);
    return f;
  }

  // The kept variant, or null while none is kept.
  Fn chosen() const { return m_chosen.load(std::memory_order_relaxed); }

 private:
  VariantSet m_set;
  std::array<Fn, kVariantCount> m_variants;
  std::atomic<Fn> m_chosen{nullptr};
};

}  // namespace corvane::pipelines
