// The map view's right-hand buttons on the modem of the simulated network: the map mirror
// and the one-or-two-submaps mode travel in device 0's router block and come back with the
// modem's answer (their buttons follow it); the submap buttons write the selected submap
// and send its commands; each press the actions log keeps is a row of the log's file.
#include "map/links/map_modem_on_device0.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/device_helpers/shared_objects.h"
#include "base/logs/actions_log.h"
#include "devices/blocks/network_fixture.h"
#include "map/view/map_buttons.h"
#include "map/view/map_view.h"
#include "map/window/map_window_answers.h"
#include "tests/map/view/map_view_fixture.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

constexpr uint16_t kRouterRegister = 0x5000;
constexpr uint16_t kSubmapCommandRegister = 0x5004;
constexpr uint16_t kSubmapRegister = 0x6000;
constexpr size_t kControlWordLowByte = 28;  // bits 0..7 of the router block's control word
constexpr size_t kControlMidByte = 19;      // bits 8..15
constexpr uint8_t kZonesHiddenBit = 0x40;   // bit 14
constexpr uint8_t kMirrorBit = 0x20, kTwoSubmapsBit = 0x04;

// The map's submaps as device 0's submap writes see them: a list of numbers and the
// current one, each packed with a marker byte.
struct listed_submaps : testsupport::fake_submaps {
  std::vector<uint8_t> order;
  int32_t current = -1;
  int32_t count() override { return int32_t(order.size()); }
  int32_t number_at(int32_t i) override { return i >= 0 && i < count() ? order[size_t(i)] : -1; }
  int32_t current_number() override { return current; }
  bool pack_params(uint8_t n, submap_params& r) override {
    if (std::find(order.begin(), order.end(), n) == order.end()) return false;
    r.bytes0[0] = uint8_t(0xA0 + n);
    return true;
  }
};

trobot_map_view* g_view = nullptr;
trobot_map_view* the_view() { return g_view; }
Tvodudoduz_graph_form* no_form() { return nullptr; }

class map_modem_on_device0_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_gui_app();
    network_submaps_link() = &model;
    modem_state().submap_mode = false;
    actions_log_init();
    view = std::make_unique<trobot_map_view>();
    view->links().devices = &devices;
    view->links().submaps = &view_submaps;
    view->links().modem = &modem;
    view->create_map_items();
    g_view = view.get();
    device_links().map_view = &answers;
    // The modem as the program leaves it: service zones hidden, as the device list's row is
    // by default, so its answer changes no row that the actions log would record.
    std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
    block.resize(std::max<size_t>(block.size(), 48));
    block[kControlMidByte] = kZonesHiddenBit;
    sim.net.modem().set_register(kRouterRegister, block);
    submap_writes_ready();
  }
  void TearDown() override {
    g_view = nullptr;
    modem_state().submap_mode = false;
    network_test::TearDown();
  }
  template <class Button>
  void press(Button* button) {
    ASSERT_NE(button, nullptr);
    bool pressed = true;
    button->click(pressed, 0, 0);
    drain();
  }
  uint8_t control_word_low() {
    const std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
    return block.size() > kControlWordLowByte ? block[kControlWordLowByte] : 0;
  }
  // The modem's block as it keeps it, with the low byte of its control word replaced.
  void modem_holds_control_low(uint8_t value) {
    std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
    block.resize(std::max<size_t>(block.size(), 48));
    block[kControlWordLowByte] = value;
    sim.net.modem().set_register(kRouterRegister, block);
  }
  // The actions log's rows without their time and user: "kind, number, action, detail".
  std::vector<std::string> action_rows() {
    std::vector<std::string> rows;
    if (actions_logger().file_name.empty()) return rows;
    const std::string all = testsupport::read_file(actions_logger().file_name);
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find("\r\n", start);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(start, end - start);
      const size_t user = line.find(", user, ");
      rows.push_back(user == std::string::npos ? line : line.substr(user + 8));
      start = end + 2;
    }
    return rows;
  }

  listed_submaps model;
  maptest::fake_devices devices;
  maptest::fake_submaps view_submaps;
  map_modem_on_device0 modem{&list_of_test};
  map_view_link_on_map_window answers{&no_form, &the_view};
  std::unique_ptr<trobot_map_view> view;
};

}  // namespace

// Without a selected submap the mirror is the whole map's: each press flips device 0's
// flag, sends it in the router block and logs it. The M1/M2 mode goes the same way once
// the map has two submaps.
TEST_F(map_modem_on_device0_test, the_map_modes_reach_the_modem_in_its_router_block_and_the_log) {
  press(view->mirror_beac);
  EXPECT_TRUE(d0->map_mirror);
  EXPECT_EQ(control_word_low() & kMirrorBit, kMirrorBit);
  EXPECT_EQ(view->mirror_beac->source, map_picture::mirror_m);
  press(view->mirror_beac);
  EXPECT_FALSE(d0->map_mirror);
  EXPECT_EQ(control_word_low() & kMirrorBit, 0);
  EXPECT_EQ(view->mirror_beac->source, map_picture::mirror);

  view_submaps.list = {{1, {}}, {2, {}}};
  press(view->submap_m1m2);
  EXPECT_TRUE(modem_state().submap_mode);
  EXPECT_EQ(control_word_low() & kTwoSubmapsBit, kTwoSubmapsBit);
  EXPECT_EQ(control_word_low() & kMirrorBit, 0) << "the mirror stays as it was";
  EXPECT_EQ(view_submaps.pairs_filled, 1);
  press(view->submap_m1m2);
  EXPECT_EQ(control_word_low() & kTwoSubmapsBit, 0);

  EXPECT_EQ(action_rows(), (std::vector<std::string>{"4, 0, map mirror, 1", "4, 0, map mirror, 0"}));
}

// The modem's answer tells the map's two modes, and their buttons show them at once; an
// RHU's answer does not speak for the map.
TEST_F(map_modem_on_device0_test, the_modems_answer_sets_the_map_modes_and_their_buttons) {
  struct row {
    const char* name;
    uint8_t variant;
    uint8_t control_low;
    bool mirror, two;
    map_picture mirror_picture, m1m2_picture;
  };
  const row rows[] = {
      {"both on", 0x00, 0x02 | kMirrorBit | kTwoSubmapsBit, true, true, map_picture::mirror_m, map_picture::submap_m2},
      {"both off", 0x00, 0x02, false, false, map_picture::mirror, map_picture::submap_m1},
      {"an RHU's answer", 0x20, 0x02 | kMirrorBit | kTwoSubmapsBit, false, false, map_picture::mirror,
       map_picture::submap_m1},
  };
  view_submaps.list = {{1, {}}, {2, {}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    d0->map_mirror = false;
    modem_state().submap_mode = false;
    view->mirror_beac->set_source(map_picture::mirror);
    view->submap_m1m2->set_source(map_picture::submap_m1);
    d0->variant = r.variant;
    modem_holds_control_low(r.control_low);
    ASSERT_TRUE(read_router_params(*d0));
    drain();
    EXPECT_EQ(d0->map_mirror, r.mirror);
    EXPECT_EQ(modem_state().submap_mode, r.two);
    EXPECT_EQ(view->mirror_beac->source, r.mirror_picture);
    EXPECT_EQ(view->submap_m1m2->source, r.m1m2_picture);
  }
}

// With a submap selected the buttons work on it: the mirror and the ceiling write its
// parameters, the service-zone mirror sends it command 4; the mirror and the ceiling are
// logged with its number.
TEST_F(map_modem_on_device0_test, the_submap_buttons_write_the_selected_submap_and_send_its_commands) {
  model.order = {5};
  model.current = 5;
  view_submaps.list = {{5, {}}};
  view_submaps.sel = 5;

  press(view->mirror_beac);
  std::vector<uint8_t> block = sim.net.modem().get_register(uint16_t(kSubmapRegister + 5));
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block[0], 0xA5);
  EXPECT_FALSE(d0->map_mirror) << "the whole map's flag stays";
  EXPECT_TRUE(view_submaps.list[5].mirror);

  press(view->mirror_sz);
  const std::vector<uint8_t> command = sim.net.modem().get_register(kSubmapCommandRegister);
  ASSERT_GE(command.size(), 2u);
  EXPECT_EQ(command[0], 4);
  EXPECT_EQ(command[1], 5);

  sim.net.modem().set_register(uint16_t(kSubmapRegister + 5), {});
  press(view->updown);
  EXPECT_FALSE(sim.net.modem().get_register(uint16_t(kSubmapRegister + 5)).empty()) << "written again";

  EXPECT_EQ(action_rows(), (std::vector<std::string>{"5, 5, submap mirror, 1", "6, 5, submap ceiling, 0"}));
}

// A submap number the modem cannot take and a text the log has no row for reach nothing;
// without a device list every call is answered and nothing is sent.
TEST_F(map_modem_on_device0_test, what_names_no_submap_or_no_row_reaches_nothing) {
  const size_t before = sim.net.request_count();
  for (const auto& [command, number] : std::vector<std::pair<int, int>>{{4, -1}, {4, 255}, {256, 1}, {-1, 1}}) {
    SCOPED_TRACE(std::to_string(command) + " " + std::to_string(number));
    modem.send_submap_command(command, number);
    drain();
    EXPECT_TRUE(seen(kSubmapCommandRegister, before).empty());
  }
  modem.action_log("map erase", 0, true);
  modem.action_log("submap freeze", 3, true);
  EXPECT_EQ(action_rows(), (std::vector<std::string>{"3, 3, submap freeze, 1"}));

  tested_list = nullptr;
  EXPECT_FALSE(modem.exists());
  EXPECT_FALSE(modem.is_active_modem());
  modem.set_map_mirror(true);
  EXPECT_FALSE(modem.map_mirror());
  modem.write_router_params();
  modem.write_submap_params();
  modem.send_submap_command(4, 1);
  drain();
  EXPECT_TRUE(seen(kRouterRegister, before).empty());
  EXPECT_TRUE(seen(kSubmapCommandRegister, before).empty());
}
