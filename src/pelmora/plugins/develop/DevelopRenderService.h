// pelmora::plugins::ui::DevelopRenderService: what the develop view asks of the Application to
// prepare and render an edit; the Application's by default, a recording fake in tests.
#pragma once

#include <cstdint>
#include <memory>

#include "pelmora/Handles.h"

namespace corvane {
class AdjustmentsModel;
}
namespace corvane::jrs {
class SemaphoreToken;
}

namespace pelmora {
class Application;
namespace photo {
class Edit;
}
}  // namespace pelmora

namespace pelmora::plugins::ui {

class DevelopRenderService {
 public:
  using Token = std::shared_ptr<corvane::jrs::SemaphoreToken>;
  virtual ~DevelopRenderService() = default;
  virtual EditPrepareHandle prepare(const std::shared_ptr<photo::Edit> &edit, uint8_t flags, Token token) = 0;
  virtual EditRenderHandle render(const std::shared_ptr<photo::Edit> &edit,
                                  const std::shared_ptr<corvane::AdjustmentsModel> &adjustments, bool restart,
                                  Token token) = 0;
};

// Application::prepare_edit and render_edit with the DEVELOP intent.
std::unique_ptr<DevelopRenderService> application_render_service(Application *app);

}  // namespace pelmora::plugins::ui
