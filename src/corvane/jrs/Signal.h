// corvane::jrs::Signal: the empty payload of a resource that only orders jobs.
#pragma once

namespace corvane::jrs {

struct Signal {};

}  // namespace corvane::jrs
