// The Default after an update through the queue and the library to a simulated beacon
// whose settings the Default resets and whose state answer then reports them as default.
#include "firmware/fw_post_update_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "devices/checks/check_links.h"
#include "devices/devsim_queue_fixture.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/command_requests.h"
#include "firmware/fw_post_update_defaults.h"
#include "support/fake_clock.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/register_behaviour.h"
#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"
#include "wire/registers.h"

namespace vz {
namespace {

namespace proto = tessaro::protocol;

constexpr uint8_t kBeaconType = 30;
constexpr uint8_t kAddress = 3;
constexpr uint8_t kPlainDefault = 1;  // the numbered command of the plain Default
constexpr size_t kStateBytes = 36;
constexpr size_t kDefaultByte = 34;
constexpr uint8_t kDefaultBit = 0x20;

// A beacon whose settings are its defaults once it took the plain Default, as its state
// answer then reports.
class settings_reset_by_default : public devsim::register_behaviour {
 public:
  explicit settings_reset_by_default(devsim::sim_network& net) : net_(net) {}
  std::optional<std::vector<uint8_t>> read(devsim::sim_device& dev, const devsim::request_info& rq) override {
    if (rq.reg != proto::kRegState) return std::nullopt;
    std::vector<uint8_t> state(kStateBytes, 0);
    for (const auto& c : net_.behaviour<devsim::command_registers>()->accepted(dev.address()))
      if (c.reg == proto::kRegMisc && c.code == kPlainDefault) state[kDefaultByte] = kDefaultBit;
    return state;
  }

 private:
  devsim::sim_network& net_;
};

class defaults_by_plain_command final : public defaults_on_devices {
 public:
  defaults_by_plain_command(check_window& window, trobots_list& list) : defaults_on_devices(window, &list) {}
  int actions = 0;

 protected:
  void run_default(trobot_vodudoduz_parameters& device) override {
    ++actions;
    // The plain Default as the panel sends it: the numbered command, band "any".
    misc_command command{};
    command.code = kPlainDefault;
    command.args[0] = 255;
    command.args_length = 1;
    device.request<trobot_async_write_misc_commands>().start(false, command);
  }
};

class post_update_defaults_devsim : public testsupport::devsim_queue_test {
 protected:
  void SetUp() override {
    devsim_queue_test::SetUp();
    set_global_params_defaults();
    post_update_default_reset();
    sim.net.add_behaviour(std::make_shared<settings_reset_by_default>(sim.net));
    devsim::identity id;
    id.type_code = kBeaconType;
    sim.net.add_device(kAddress, id);
    d = list.device(kAddress);
    d->active = true;
    d->type_code = kBeaconType;
    d->rows.cpu_id->cpu_id = {0xC3, 0, 0xB2, 0, 0xA1, 0, 0, 0, 0, 0, 0, 0};
    d->mark_identification_read();
    post_update_default_link() = &devices;
  }
  void TearDown() override {
    reset_post_update_default_link();
    post_update_default_reset();
    devsim_queue_test::TearDown();
  }
  // The state read through the queue, as the polling does.
  void read_state() {
    ASSERT_TRUE(d->request<trobot_async_read_state_data>().start_mode(0));
    drain();
  }

  testsupport::fake_clock clock;
  check_window_stand_in window;
  defaults_by_plain_command devices{window, list};
  trobot_vodudoduz_parameters* d = nullptr;
};

TEST_F(post_update_defaults_devsim, the_beacon_restarts_and_reports_its_default) {
  ASSERT_EQ(d->rows.cpu_id->cpu_id_text(), "A1B2C3");
  read_state();
  ASSERT_EQ(d->settings_default_state(), 2);  // its settings before the Default

  post_update_default_schedule("A1B2C3");
  clock.advance(1);
  post_update_default_check();
  ASSERT_EQ(devices.actions, 1);
  drain();
  const auto accepted = sim.net.behaviour<devsim::command_registers>()->accepted(kAddress);
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0].code, kPlainDefault);
  EXPECT_TRUE(post_update_default_active_for("A1B2C3"));

  // Gone for its restart, then back; its state answer now says default.
  d->active = false;
  clock.advance(1);
  post_update_default_check();
  d->active = true;
  read_state();
  EXPECT_EQ(d->settings_default_state(), 1);
  d->radio_block.mark_answered();
  clock.advance(1);
  post_update_default_check();
  EXPECT_FALSE(post_update_default_active_for("A1B2C3"));
  EXPECT_EQ(devices.actions, 1);
  EXPECT_FALSE(d->radio_block.answered);  // read again after the Default
  window.info().rebuild();
  ASSERT_FALSE(window.info().visible().empty());
  EXPECT_EQ(window.info().visible().back()->text,
            "\"Default\" was applied to " + display_name_of(*d) + " (confirmed by the device: -d)");
}

// The flash indicator's view of the Default: pending only for the target scheduled, and
// confirmed only by the device with that CPU id reporting its settings at default.
TEST_F(post_update_defaults_devsim, the_indicator_sees_the_default_pending_then_reported_by_its_device) {
  defaults_watch_on_devices watch(&list);
  read_state();
  EXPECT_FALSE(watch.apply_scheduled("A1B2C3"));
  EXPECT_FALSE(watch.default_confirmed("A1B2C3")) << "its settings are not the defaults yet";

  post_update_default_schedule("A1B2C3");
  EXPECT_TRUE(watch.apply_scheduled("A1B2C3"));
  EXPECT_FALSE(watch.apply_scheduled("D4E5F6"));
  clock.advance(1);
  post_update_default_check();
  drain();
  read_state();
  EXPECT_TRUE(watch.default_confirmed("A1B2C3"));
  EXPECT_FALSE(watch.default_confirmed("D4E5F6")) << "no device has that CPU id";
}

// The program's Default runs the owner's action on the scheduled device; where the action
// finds nothing to run it with, the trace says so instead of the Default passing silently.
class defaults_by_traced_action final : public defaults_by_action {
 public:
  using defaults_by_action::defaults_by_action;
  void trace(const std::string& text) override { traces.push_back(text); }
  std::vector<std::string> traces;
};

bool g_panel_there = false;
std::vector<int32_t> g_defaults_run;
bool panel_default(trobot_vodudoduz_parameters& device) {
  g_defaults_run.push_back(device.address);
  return g_panel_there;
}

TEST_F(post_update_defaults_devsim, the_owners_action_runs_the_default_and_a_missing_panel_is_traced) {
  for (const bool panel : {true, false}) {
    SCOPED_TRACE(panel ? "with a panel" : "without a panel");
    g_panel_there = panel;
    g_defaults_run.clear();
    defaults_by_traced_action by_action(window, &panel_default, &list);
    by_action.default_action("A1B2C3");
    by_action.default_action("D4E5F6");
    EXPECT_EQ(g_defaults_run, std::vector<int32_t>{kAddress}) << "only the device with that CPU id";
    const bool traced = std::count(by_action.traces.begin(), by_action.traces.end(),
                                   "apply_monitor: no parameter panel to run the Default") == 1;
    EXPECT_EQ(traced, !panel);
  }
}

}  // namespace
}  // namespace vz
