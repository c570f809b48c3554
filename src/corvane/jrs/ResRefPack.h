// corvane::jrs::ResRefPack and WeakResRefPack: a job's typed lists of dependencies (strong) and products (weak).
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "corvane/jrs/ResRef.h"

namespace corvane::jrs {

// The typed list travels behind this base; the task wrapper reaches its
// entries through the block and type arrays, filled by the derived template.
class ResRefPack {
 public:
  virtual ~ResRefPack() = default;
  size_t count = 0;
  ResControlBlockBase *const *blocks = nullptr;
  const std::type_info *const *types = nullptr;
};

class WeakResRefPack {
 public:
  virtual ~WeakResRefPack() = default;
  size_t count = 0;
  ResControlBlockBase *const *blocks = nullptr;  // null for an absent optional product
  const std::type_info *const *types = nullptr;
};

namespace detail {

template <typename... T>
struct Types {};
template <uint8_t... f>
struct Uints {};

// The typed list behind either base: references of the declared types and
// flags, reachable by index through the base's arrays.
template <typename Base, typename... R>
class PackOf final : public Base {
 public:
  explicit PackOf(R... r) : refs(std::move(r)...) {
    fill(std::index_sequence_for<R...>{});
    this->count = sizeof...(R);
    this->blocks = block_array;
    this->types = type_array;
  }
  ~PackOf() override { release_last_to_first(std::index_sequence_for<R...>{}); }

  std::tuple<R...> refs;

 private:
  template <size_t... I>
  void fill(std::index_sequence<I...>) {
    ((block_array[I] = std::get<I>(refs).control_block, type_array[I] = &typeid(typename R::value_type)), ...);
  }
  template <size_t... I>
  void release_last_to_first(std::index_sequence<I...>) {
    (std::get<sizeof...(R) - 1 - I>(refs).reset(), ...);
  }
  ResControlBlockBase *block_array[sizeof...(R) + 1] = {};
  const std::type_info *type_array[sizeof...(R) + 1] = {};
};

template <typename... T>
struct RT {
  template <uint8_t... f>
  struct F {
    static_assert(sizeof...(T) == sizeof...(f), "one flag byte per type");
    using ResRefPack_Template = PackOf<ResRefPack, ResRef<T, f>...>;
    using WeakResRefPack_Template = PackOf<WeakResRefPack, WeakResRef<T, f>...>;
  };
};

}  // namespace detail

// A compile-time list of payload types with one flag byte each.
template <typename TypeList, typename FlagList>
struct TypeSpec {};

}  // namespace corvane::jrs
