// corvane::pipeline::frame_job: a job of the develop pipeline that works for one engine frame.
#pragma once

#include <memory>
#include <string>

#include "corvane/engine.h"
#include "corvane/priority_indicator.h"

namespace corvane::pipeline {

// Carries the frame's name as its text and, by default, the frame's priority.
inline std::shared_ptr<jrs::Job> frame_job(Engine &engine, std::string name, const std::shared_ptr<EngineFrame> &frame,
                                           uint8_t kind, float cost) {
  std::shared_ptr<jrs::Job> job = engine.job_system.create_job(std::move(name));
  job->description = frame->name;
  job->kind = kind;
  job->cost = cost;
  job->set_priority_callback(create_priority_indicator(frame, 0));
  return job;
}

}  // namespace corvane::pipeline
