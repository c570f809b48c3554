// Completions of the command bar for every prefix of every command name, over all command
// plugins of the program: one iteration is one keystroke. Goal: at most 1 ms each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pelmora/plugins/ui/CommandBar.h"
#include "plugins/commands/fake_command_host.h"

namespace {

using namespace pelmora;

void BM_CompletionsPerKeystroke(benchmark::State &state) {
  pm_test::FakeCommandHost host;
  host.add_command_plugins();
  auto bar = std::make_unique<plugins::ui::CommandBar>(host.app());

  // Every prefix of every name, and of "set KEY" for every setting key: what typing them gives.
  std::vector<std::string> typed;
  for (const auto &command : bar->m_commands)
    for (const std::string &name : static_cast<const FunctionCommand &>(*command).names)
      for (size_t n = 1; n <= name.size(); ++n) typed.push_back(name.substr(0, n));
  for (const Setting *s : host.test_app.settings.settings()) {
    const std::string line = "set " + s->m_key;
    for (size_t n = 4; n <= line.size(); ++n) typed.push_back(line.substr(0, n));
  }
  size_t i = 0, listed = 0;
  for (auto _ : state) {
    const plugins::ui::CommandBar::Collected c = bar->collect_completions(typed[i]);
    listed += c.completions.size();
    benchmark::DoNotOptimize(c);
    i = (i + 1) % typed.size();
  }
  state.counters["commands"] = double(bar->m_commands.size());
  state.counters["texts"] = double(typed.size());
  state.counters["completions_per_key"] = double(listed) / double(state.iterations());
}
BENCHMARK(BM_CompletionsPerKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
