// corvane::perfrep_init: the start-up job body that calibrates the timers and gathers system information.
#pragma once

namespace corvane {

void perfrep_init();

}  // namespace corvane
