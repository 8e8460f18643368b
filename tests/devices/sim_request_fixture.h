// The request classes through the program's queue and the library's exports, against
// the simulated network on a pseudo-terminal opened as the library's main port. The
// queue's posted work runs when the test drains the queue; journal lines and message
// boxes are caught instead of written and shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "support/sim_port.h"

namespace testsupport {

class sim_request_test : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    saved_params_ = vz::gparams();
    reset_queue();
    vz::async_work_poster() = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
    vz::device_links().automation = &journal_link;
    if (vz::string_entry_count() == 0) vz::build_string_table();
    vz::dialogs_enabled_source() = [] { return true; };
    vz::message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return vz::res_ok;
    };
    sim.open_in_registry();
  }
  void TearDown() override {
    reset_queue();
    vz::async_work_poster() = {};
    vz::dialogs_enabled_source() = [] { return false; };
    vz::message_box_hook() = [](const std::string&, int, int) { return vz::res_none; };
    vz::gparams() = saved_params_;
    library_test::TearDown();
  }
  static void reset_queue() {
    vz::tasync_queue* q = vz::get_async_queue();
    q->clear();
    q->busy = q->exclusive = q->clear_requested = false;
    vz::reset_device_links();
    vz::reset_device_events();
    vz::busy_lists_init();
    vz::requests_state() = {};
  }

  // A device of the network and its record, active, with the same type and firmware.
  vz::trobot_vodudoduz_parameters* add(uint8_t address, uint8_t type, uint8_t fw_major = 8, uint8_t fw_minor = 47) {
    devsim::identity id;
    id.type_code = type;
    id.fw_major = fw_major;
    id.fw_minor = fw_minor;
    sim.net.add_device(address, id);
    auto* d = list.device(address);
    d->active = true;
    d->type_code = type;
    d->firmware_major = fw_major;
    d->firmware_minor = fw_minor;
    return d;
  }
  // Dispatch steps, each followed by the work it posted, until the queue is empty.
  void drain() {
    for (int i = 0; i < 200 && vz::get_async_queue()->count() > 0; ++i) {
      vz::get_async_queue()->dispatch();
      run_posted();
    }
    ASSERT_EQ(vz::get_async_queue()->count(), 0);
  }
  // One dispatch step whose exchange meets a silent network, then the finish step.
  void run_once_silent() {
    sim.net.inject(devsim::fault::silence, 100);
    vz::get_async_queue()->dispatch();
    run_posted();
    sim.net.clear_faults();
    vz::get_async_queue()->dispatch();
  }
  void run_posted() {
    auto work = std::move(posted);
    posted.clear();
    for (auto& fn : work) fn();
  }

  sim_port sim;
  vz::trobots_list list;
  std::vector<std::function<void()>> posted;
  std::vector<std::string> journal;
  journal_capture journal_link{journal};
  std::vector<std::string> boxes;

 private:
  vz::global_params saved_params_;
};

}  // namespace testsupport
