// A device list, the program's queue on a stepped clock, and posted work that runs only
// when the test says so: every step of a request's road can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "base/state/busy_predicates.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "support/fake_clock.h"

namespace testsupport {

// A request class whose "library call" answers what the test sets.
class probe_request : public vz::trobot_async_any_modbus_item {
 public:
  explicit probe_request(vz::trobot_vodudoduz_parameters* device, vz::request_traits t = {}, bool priority = false)
      : trobot_async_any_modbus_item(device, priority), traits_(t) {}

  const vz::request_traits& traits() const override { return traits_; }

  uint8_t answer_ok = 1;              // what the call answers
  std::vector<uint8_t> called_at;     // the address of every call made
  std::vector<bool> finished_with;    // ok as each finish saw it
  std::function<void()> on_run;       // runs inside the work, before the call

 protected:
  void run() override {
    if (on_run) on_run();
    exchange_when_awake([this](uint8_t a) {
      called_at.push_back(a);
      return answer_ok;
    });
  }
  void answer() override { finished_with.push_back(ok); }

 private:
  vz::request_traits traits_;
};

class request_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    vz::async_work_poster() = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
    vz::device_links().automation = &journal_link;
  }
  void TearDown() override {
    reset();
    vz::async_work_poster() = {};
  }
  static void reset() {
    vz::tasync_queue* q = vz::get_async_queue();
    vz::async_queue_release_hold();
    q->clear();
    q->busy = q->exclusive = q->clear_requested = false;
    q->busy_since = 0;
    vz::reset_device_links();
    vz::reset_device_events();
    vz::busy_lists_init();
    vz::requests_state() = {};
  }

  // Runs the posted work in the order it was posted.
  void run_posted() {
    auto work = std::move(posted);
    posted.clear();
    for (auto& fn : work) fn();
  }
  void step() { vz::get_async_queue()->dispatch(); }
  // Steps, running posted work after each step, until the queue is empty.
  void drain(int max_steps = 100) {
    for (int i = 0; i < max_steps && vz::get_async_queue()->count() > 0; ++i) {
      step();
      run_posted();
    }
  }
  vz::trobot_vodudoduz_parameters* awake(int address, uint8_t type = 30) {
    auto* d = list.device(address);
    d->active = true;
    d->type_code = type;
    return d;
  }

  fake_clock clock;
  vz::trobots_list list;
  std::vector<std::function<void()>> posted;
  std::vector<std::string> journal;
  journal_capture journal_link{journal};
  vz::tasync_queue* q = vz::get_async_queue();
};

}  // namespace testsupport
