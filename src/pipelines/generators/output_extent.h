// OutputExtent: a stand-in for the pipeline's output extent inside the Funcs
// the output is built from, since Halide exposes that extent only once the
// output itself is defined.
#pragma once

#include <string>
#include <vector>

#include "Halide.h"

namespace pm_gen {

class OutputExtent {
 public:
  explicit OutputExtent(const std::string &name) : m_param(name) {}

  operator Halide::Expr() const { return m_param; }

  // Replaces the stand-in by `value` in the definitions of `funcs`.
  void bind(const std::vector<Halide::Func> &funcs, const Halide::Expr &value) const {
    class Replace : public Halide::Internal::IRMutator {
     public:
      Replace(std::string name, Halide::Expr value) : m_name(std::move(name)), m_value(std::move(value)) {}
      using IRMutator::visit;
      Halide::Expr visit(const Halide::Internal::Variable *v) override {
        return v->name == m_name ? m_value : Halide::Expr(v);
      }

     private:
      std::string m_name;
      Halide::Expr m_value;
    } replace(m_param.name(), value);
    for (Halide::Func f : funcs) f.function().mutate(&replace);
  }

 private:
  Halide::Param<int> m_param;
};

}  // namespace pm_gen
