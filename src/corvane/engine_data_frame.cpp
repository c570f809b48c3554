/*
 * Builds the data frame and guards its denoiser settings, so readers never see a new array with an
 * old amplitude.
 */
#include "corvane/engine_data_frame.h"

namespace corvane {

// timers reads the member name, which must stay declared before it.
EngineDataFrame::EngineDataFrame(ds::DataSource &&source, std::string name_)
    : data_source(std::move(source)), name(std::move(name_)), timers("engine", "EngineDataFrame", name) {}

std::pair<FilterBankArrayPtr, float> EngineDataFrame::denoiser_settings() const {
  std::lock_guard<std::mutex> lock(m_settings_mutex);
  return {m_filter_banks, m_noise_amplitude};
}

void EngineDataFrame::set_denoiser_settings(FilterBankArrayPtr filter_banks, float noise_amplitude) {
  // Declared outside the lock: a last reference frees the array after unlocking.
  FilterBankArrayPtr old;
  {
    std::lock_guard<std::mutex> lock(m_settings_mutex);
    old = std::exchange(m_filter_banks, std::move(filter_banks));
    m_noise_amplitude = noise_amplitude;
  }
}

}  // namespace corvane
