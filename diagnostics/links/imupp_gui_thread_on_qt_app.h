// The IMU log's calls for the GUI thread are queued on the application's event loop.
#pragma once

#include <functional>

#include "diagnostics/imupp/imupp_links.h"

namespace vz {

class imupp_gui_thread_on_qt_app final : public imupp_gui_thread {
 public:
  void post(std::function<void()> call) override;
};

}  // namespace vz
