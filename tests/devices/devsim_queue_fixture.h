// Requests of a device list through the program's queue and the library to a simulated
// network: posted work runs when the test drains the queue.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "support/sim_port.h"

namespace testsupport {

class devsim_queue_test : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    vz::get_async_queue()->clear();
    vz::reset_device_links();
    vz::async_work_poster() = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
    sim.open_in_registry();
  }
  void TearDown() override {
    vz::get_async_queue()->clear();
    vz::get_async_queue()->busy = false;
    vz::async_work_poster() = {};
    vz::reset_device_links();
    library_test::TearDown();
  }
  // Dispatches and runs the posted work until the queue is empty (at most max_steps).
  void drain(int max_steps = 60) {
    for (int i = 0; i < max_steps && vz::get_async_queue()->count() > 0; ++i) {
      vz::get_async_queue()->dispatch();
      for (auto& fn : std::exchange(posted, {})) fn();
    }
  }

  sim_port sim;
  vz::trobots_list list;
  std::vector<std::function<void()>> posted;
};

}  // namespace testsupport
