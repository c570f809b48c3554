// case_name: the test-name form of a table case's description, for value-parameterised tests.
#pragma once

#include <cctype>
#include <string>

namespace pelmora_test {

// Every character gtest does not allow in a name becomes '_'.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info &info) const {
    std::string name = info.param.name;
    for (char &ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
  }
};

}  // namespace pelmora_test
