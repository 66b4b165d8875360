#include "mouse/mouse_dpi_memory.h"

namespace qel::mouse {

MouseDpiValues dpiStepsOf(const MouseModel& model) {
  MouseDpiValues steps{};
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    const auto& levels = model.profiles[p].dpiLevels;
    for (std::size_t k = 0; k < kDpiLevelCount && k < levels.size(); ++k) {
      steps[p][k] = levels[k].step < 1 ? 1 : levels[k].step;
    }
  }
  return steps;
}

void applyDpiSteps(MouseModel& model, const MouseDpiValues& steps) {
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    auto& levels = model.profiles[p].dpiLevels;
    for (std::size_t k = 0; k < kDpiLevelCount && k < levels.size(); ++k) {
      if (steps[p][k] > 0) levels[k].step = steps[p][k];
    }
  }
}

bool storeDpiSteps(const std::filesystem::path& deviceFolder, const MouseModel& model) {
  // A level the model lacks keeps its stored step: a model that came without levels
  // must never turn the stored steps into zeros.
  MouseDpiValues steps = readMouseDpiValues(deviceFolder, model.description.chipNumber, DpiValueSet::Applied);
  const MouseDpiValues own = dpiStepsOf(model);
  for (std::size_t p = 0; p < kProfileCount; ++p) {
    for (std::size_t k = 0; k < kDpiLevelCount; ++k) {
      if (own[p][k] > 0) steps[p][k] = own[p][k];
    }
  }
  return writeMouseDpiValues(deviceFolder, model.description.chipNumber, steps);
}

}  // namespace qel::mouse
