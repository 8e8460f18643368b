// The UDP robot servers' results posted onto the GUI thread through the application's event
// queue; without an application nothing is posted.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <utility>

#include "robots/udp/udp_robot_links.h"

namespace vz {

class udp_robot_gui_thread_on_application final : public udp_robot_gui_thread {
 public:
  void post(std::function<void()> call) override {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
  }
};

}  // namespace vz
