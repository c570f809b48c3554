// Setting and its typed forms: one user-changeable option with its key, texts, value and default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "pelmora/value_text.h"

namespace vunt {
class Slider;
}

namespace pelmora {

// Category bits of `Setting::m_tags`.
enum SettingTag : uint8_t {
  TAG_UI = 0x01,
  TAG_ANIMATION = 0x02,
  TAG_INPUT = 0x04,
  TAG_SYSTEM = 0x08,
  TAG_PERFORMANCE = 0x10,
  TAG_DEBUG = 0x20,
};

// Settings are referred to by address (registry, callbacks), so they never copy or move.
class Setting {
 public:
  explicit Setting(std::string key) : m_key(key), m_display_name(std::move(key)) {}
  Setting(const Setting &) = delete;
  Setting &operator=(const Setting &) = delete;
  virtual ~Setting() = default;

  virtual void reset() = 0;
  virtual bool is_default() const = 0;
  // Throws (std::invalid_argument for bad text) and then leaves the value unchanged.
  virtual void set_from_string(const std::string &text) = 0;
  virtual std::string default_display_string() const = 0;
  // Text of the stored value: what "config.json" holds.
  virtual std::string value_string() const = 0;
  virtual std::string value_display_string() const { return value_string(); }
  virtual const std::type_info &value_type() const = 0;
  virtual std::string type_name() const;

  std::string m_key;
  std::string m_icon;
  std::string m_display_name;
  std::string m_type_name;
  std::string m_help;
  std::function<void(const Setting *)> m_on_change;
  uint8_t m_tags = 0;
};

template <typename T>
class SettingT : public Setting {
 public:
  SettingT(std::string key, T default_value)
      : Setting(std::move(key)), m_value(default_value), m_default(std::move(default_value)) {}

  void reset() override { set(m_default); }
  bool is_default() const override { return get() == m_default; }
  void set_from_string(const std::string &text) override { set(parse(text)); }
  std::string default_display_string() const override { return to_display_string(m_default); }
  std::string value_string() const override { return to_string(m_value); }
  std::string value_display_string() const override { return to_display_string(m_value); }
  const std::type_info &value_type() const override { return typeid(T); }

  // Stores v, hands it to the external variable or else the setter, then runs m_on_change;
  // always, even when v equals the current value.
  virtual void set(T v) {
    m_value = v;
    if (m_external)
      *m_external = v;
    else if (m_setter)
      m_setter(v);
    if (m_on_change) m_on_change(this);
  }
  virtual T get() const {
    if (m_external) return *m_external;
    if (m_getter) return m_getter();
    return m_value;
  }
  virtual void set_default(const T &v) { m_default = v; }
  virtual const T *default_value() const { return &m_default; }
  virtual std::string to_string(const T &v) const {
    if constexpr (std::is_same_v<T, bool>)
      return format_bool(v);
    else if constexpr (std::is_same_v<T, int>)
      return format_int(v);
    else if constexpr (std::is_same_v<T, float>)
      return format_float(v);
    else if constexpr (std::is_same_v<T, std::string>)
      return v;
    else
      throw std::runtime_error(std::string("Not implemented yet: stringify (") + typeid(T).name() + ")");
  }
  virtual std::string to_display_string(const T &v) const { return to_string(v); }

  T *m_external = nullptr;
  std::function<T()> m_getter;
  std::function<void(T)> m_setter;
  T m_value;
  T m_default;

 protected:
  virtual T parse(const std::string &text) const {
    if constexpr (std::is_same_v<T, bool>)
      return parse_bool(text);
    else if constexpr (std::is_same_v<T, int>)
      return parse_int(text);
    else if constexpr (std::is_same_v<T, float>)
      return parse_float(text);
    else if constexpr (std::is_same_v<T, std::string>)
      return text;
    else
      throw std::runtime_error(std::string("Not implemented yet: parse (") + typeid(T).name() + ")");
  }
};

class BoolSetting : public SettingT<bool> {
 public:
  using SettingT<bool>::SettingT;
};

class StringSetting : public SettingT<std::string> {
 public:
  using SettingT<std::string>::SettingT;
};

// Text from outside (config.json, the "set" command) is clamped to the range; `set` itself
// stores what it is given, the editors keep to the range.
class IntSetting : public SettingT<int> {
 public:
  IntSetting(std::string key, int default_value, int min, int max)
      : SettingT<int>(std::move(key), default_value), m_min(min), m_max(max) {}
  void set_from_string(const std::string &text) override;

  std::function<void(vunt::Slider *)> m_slider_setup;
  int32_t m_min;
  int32_t m_max;
  const char *m_unit = nullptr;
};

class FloatSetting : public SettingT<float> {
 public:
  FloatSetting(std::string key, float default_value, float min, float max)
      : SettingT<float>(std::move(key), default_value), m_min(min), m_max(max) {}
  // Also refuses NaN, which no range holds.
  void set_from_string(const std::string &text) override;

  std::function<void(vunt::Slider *)> m_slider_setup;
  float m_min;
  float m_max;
  float m_speed = 1.0f;
  int32_t m_decimals = 3;
  const char *m_unit = nullptr;
};

// The options of an enumeration setting, reached from a Setting* by dynamic_cast.
class EnumSettingI {
 public:
  virtual size_t option_count() const = 0;
  // The option accessors throw std::out_of_range("vector") for an index past the end.
  virtual const std::string &option_name(size_t index) const = 0;
  virtual const std::string &option_label(size_t index) const = 0;
  virtual const std::string &option_help(size_t index) const = 0;
  virtual const std::string &option_icon(size_t index) const = 0;
  virtual size_t selected_index() const = 0;
  virtual void select_index(size_t index) = 0;

 protected:
  ~EnumSettingI() = default;
};

namespace detail {
[[noreturn]] void throw_option_out_of_range();
std::string unknown_option_message(const std::string &text, const std::string &key);
bool equal_ignoring_case(const std::string &a, const std::string &b);
}  // namespace detail

template <typename E>
class EnumSettingT : public SettingT<E>, public EnumSettingI {
  static_assert(std::is_enum_v<E> && sizeof(E) == 4, "an enumeration stored in 32 bits");

 public:
  struct Option {
    E value;
    std::string name;
    std::string label;
    std::string help;
    std::string icon;
  };

  using SettingT<E>::SettingT;

  void add_option(E value, std::string name, std::string label, std::string help, std::string icon) {
    m_options.push_back(Option{value, std::move(name), std::move(label), std::move(help), std::move(icon)});
  }

  void set_from_string(const std::string &text) override { this->set(parse(text)); }
  std::string to_string(const E &v) const override { return find(v).name; }
  std::string to_display_string(const E &v) const override { return find(v).label; }

  size_t option_count() const override { return m_options.size(); }
  const std::string &option_name(size_t i) const override { return at(i).name; }
  const std::string &option_label(size_t i) const override { return at(i).label; }
  const std::string &option_help(size_t i) const override { return at(i).help; }
  const std::string &option_icon(size_t i) const override { return at(i).icon; }
  size_t selected_index() const override {
    const E current = this->get();
    for (size_t i = 0; i < m_options.size(); ++i)
      if (m_options[i].value == current) return i;
    return 0;
  }
  void select_index(size_t i) override { this->set(at(i).value); }

  std::vector<Option> m_options;

 protected:
  E parse(const std::string &text) const override {
    for (const Option &o : m_options)
      if (detail::equal_ignoring_case(o.name, text)) return o.value;
    throw std::invalid_argument(detail::unknown_option_message(text, this->m_key));
  }

 private:
  const Option &at(size_t i) const {
    if (i >= m_options.size()) detail::throw_option_out_of_range();
    return m_options[i];
  }
  // The first option with that value, else the first option.
  const Option &find(const E &v) const {
    for (const Option &o : m_options)
      if (o.value == v) return o;
    return at(0);
  }
};

// Key-binding styles of the setting `bindings_type`.
enum class BindingsType : int32_t {
  BLENDER = 2,
};

}  // namespace pelmora
