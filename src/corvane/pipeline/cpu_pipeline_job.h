// corvane::pipeline::CpuPipelineJob: counts a job in the job system's cpu_pipeline_jobs while it
// runs generated pipelines on the CPU, so that idle workers keep polling for loop slices.
#pragma once

#include "corvane/compute/Halide_GPU_Selector.h"
#include "corvane/jrs/Job.h"
#include "corvane/jrs/JobSystem.h"

namespace corvane::pipeline {

class CpuPipelineJob {
 public:
  explicit CpuPipelineJob(jrs::JobSystem &js) : m_js(js), m_counted(selected_compute_api() == 0) {
    if (m_counted) m_js.cpu_pipeline_jobs.fetch_add(1);
  }
  ~CpuPipelineJob() {
    if (m_counted) m_js.cpu_pipeline_jobs.fetch_sub(1);
  }
  CpuPipelineJob(const CpuPipelineJob &) = delete;
  CpuPipelineJob &operator=(const CpuPipelineJob &) = delete;

 private:
  jrs::JobSystem &m_js;
  bool m_counted;
};

// Where a short job of generated pipelines runs: on the workers, side by side with the long
// ones on the pipeline worker, while the pipelines run on the CPU; on the pipeline worker,
// which keeps device work in one queue, otherwise.
inline uint8_t short_pipeline_job_kind() { return selected_compute_api() == 0 ? jrs::Job::CPU : jrs::Job::HALIDE; }

}  // namespace corvane::pipeline
