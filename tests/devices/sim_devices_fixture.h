// Device records of the program's list backed by devices of the simulated network on a
// pseudo-terminal (the library's main port), the program's queue driven step by step,
// and the message boxes caught instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/settings/global_params.h"
#include "app/shell/async_queue_db.h"
#include "app/strings/string_table.h"
#include "app/util/message_dlg.h"
#include "devices/neighbour_services.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "support/sim_port.h"

namespace testsupport {

// Dispatch steps, each followed by the work it posted, until the queue is empty.
inline void drain_queue(std::vector<std::function<void()>>& posted) {
  for (int i = 0; i < 200 && vz::get_async_queue()->count() > 0; ++i) {
    vz::get_async_queue()->dispatch();
    auto work = std::move(posted);
    posted.clear();
    for (auto& fn : work) fn();
  }
  ASSERT_EQ(vz::get_async_queue()->count(), 0);
}

class sim_devices_test : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    saved_params_ = vz::gparams();
    forget_queue();
    vz::async_work_poster() = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
    vz::neighbours().events_journal_write = [this](const std::string& line) { journal.push_back(line); };
    if (vz::string_entry_count() == 0) vz::build_string_table();
    vz::dialogs_enabled_source() = [] { return true; };
    vz::message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return vz::res_ok;
    };
    sim.open_in_registry();
  }
  void TearDown() override {
    forget_queue();
    vz::async_work_poster() = {};
    vz::dialogs_enabled_source() = [] { return false; };
    vz::message_box_hook() = [](const std::string&, int, int) { return vz::res_none; };
    vz::gparams() = saved_params_;
    library_test::TearDown();
  }
  static void forget_queue() {
    vz::tasync_queue* q = vz::get_async_queue();
    q->clear();
    q->busy = q->exclusive = q->clear_requested = false;
    vz::neighbours() = {};
    vz::requests_state() = {};
  }

  // A device of the simulated network and its active record.
  vz::trobot_vodudoduz_parameters* add(uint8_t address, uint8_t type) {
    devsim::identity id;
    id.type_code = type;
    sim.net.add_device(address, id);
    auto* d = list.device(address);
    d->active = true;
    d->type_code = type;
    return d;
  }
  void drain() { drain_queue(posted); }

  sim_port sim;
  vz::trobots_list list;
  std::vector<std::function<void()>> posted;
  std::vector<std::string> journal;
  std::vector<std::string> boxes;

 private:
  vz::global_params saved_params_;
};

}  // namespace testsupport
