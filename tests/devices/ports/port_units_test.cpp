// The units on USB ports of their own against a port list the test writes: a unit
// appears with its port, vanishes with it and, when the port comes back, is made anew with
// the time it was gone; units that share a radio address are flagged and reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/state/ports_left.h"
#include "devices/link_fakes.h"
#include "devices/ports/port_units.h"
#include "support/fake_clock.h"

using namespace vz;

namespace {

class scripted_ports : public port_list_source {
 public:
  bool read_ports(std::vector<listed_port>& out) override {
    if (fails) return false;
    out = ports;
    return true;
  }
  void select_main_port(const std::string& name) override { selected.push_back(name); }

  void set(std::initializer_list<std::string> extra) {
    ports = {{0, 1, "pts/1"}};  // the main port
    uint8_t index = 1;
    for (const auto& name : extra) ports.push_back({index++, 0, name});
  }

  std::vector<listed_port> ports;
  std::vector<std::string> selected;
  bool fails = false;
};

class recorded_notices : public port_units_notices {
 public:
  void duplicates_message(const std::string& text) override { messages.push_back(text); }
  void unit_came_back() override { ++came_back; }
  bool main_port_latched() override { return latched; }
  bool latched = false;
  std::vector<std::string> messages;
  int came_back = 0;
};

}  // namespace

class port_units : public ::testing::Test {
 protected:
  void SetUp() override {
    list.device0()->active = true;
    list.device0()->type_code = 48;
    units.notices = &notices;
  }
  std::vector<std::string> unit_ports() const {
    std::vector<std::string> out;
    for (const auto& u : list.units())
      if (auto* usb = dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(u.get())) out.push_back(usb->port_name);
    return out;
  }
  // A beacon answers on the main port, a normal modem on ttyACM1: the modem may take over.
  bool normal_modem_beside_a_beacon() {
    list.device0()->type_code = 22;
    ports.set({"ttyACM1"});
    units.refresh_ext_usb_units();
    auto* unit = units.find_port_unit("ttyACM1");
    if (!unit) return false;
    unit->type_code = 48;
    unit->firmware_major = 8;
    return true;
  }
  int lines_with(const std::string& text) const {
    return int(std::count_if(journal.begin(), journal.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

  testsupport::fake_clock clock;
  trobots_list list;
  scripted_ports ports;
  recorded_notices notices;
  tport_units units{list, ports};
  std::vector<std::string> journal;
  testsupport::journal_capture capture{journal};
  testsupport::plugged<automation_link> plug{device_links().automation, capture};
};

TEST_F(port_units, a_unit_appears_vanishes_and_comes_back_with_the_time_it_was_gone) {
  ports.set({"ttyACM1"});
  units.refresh_ext_usb_units();
  ASSERT_EQ(unit_ports(), std::vector<std::string>{"ttyACM1"});
  EXPECT_EQ(lines_with("IDENT ttyACM1: identification requested (port ttyACM1 appeared)"), 1);
  EXPECT_TRUE(units.scan_flag);
  // A second refresh with the same list keeps the same unit.
  const trobot_vodudoduz_parameters* first = list.units()[0].get();
  units.refresh_ext_usb_units();
  EXPECT_EQ(list.units()[0].get(), first);

  ports.set({});
  units.refresh_ext_usb_units();
  EXPECT_TRUE(list.units().empty());
  EXPECT_EQ(lines_with("EXT-USB port ttyACM1 VANISHED - unit \""), 1);

  clock.advance(3.5);
  ports.set({"ttyACM1"});
  units.refresh_ext_usb_units();
  ASSERT_EQ(unit_ports(), std::vector<std::string>{"ttyACM1"});
  EXPECT_EQ(lines_with("identification requested (port ttyACM1 came BACK after 3.50 s)"), 1);
  EXPECT_EQ(notices.came_back, 1);
  auto* back = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(list.units()[0].get());
  clock.advance(2);
  EXPECT_NE(back->identification_status_text().find("came back (was gone 3.5 s)"), std::string::npos)
      << back->identification_status_text();
  // Its vanishing was taken: the next time the port appears, it just appears.
  EXPECT_LT(units.take_vanished_port("ttyACM1"), 0);
}

// A port the operator left for another (pts/2 here) is no unit of the program's: it is not
// hosted while it stays listed, a unit on it goes, and once the port has left the list it is
// forgotten, so it is hosted again when it comes back; a port taken back is hosted at once.
TEST_F(port_units, a_port_the_operator_left_is_not_hosted_until_it_comes_anew_or_is_taken_back) {
  reset_ports_left();
  ports.set({"pts/2", "ttyACM1"});
  units.refresh_ext_usb_units();
  ASSERT_EQ(unit_ports(), (std::vector<std::string>{"pts/2", "ttyACM1"}));
  note_port_left("pts/2");
  units.refresh_ext_usb_units();
  EXPECT_EQ(unit_ports(), std::vector<std::string>{"ttyACM1"}) << "a unit stays on the port left";
  units.refresh_ext_usb_units();
  EXPECT_EQ(unit_ports(), std::vector<std::string>{"ttyACM1"}) << "the port left was hosted again";

  ports.set({"ttyACM1"});
  units.refresh_ext_usb_units();
  EXPECT_FALSE(port_was_left("pts/2"));
  ports.set({"pts/2", "ttyACM1"});
  units.refresh_ext_usb_units();
  EXPECT_EQ(unit_ports(), (std::vector<std::string>{"pts/2", "ttyACM1"})) << "a port listed anew is a new unit";

  note_port_left("ttyACM1");
  units.refresh_ext_usb_units();
  EXPECT_EQ(unit_ports(), std::vector<std::string>{"pts/2"});
  take_port_back("ttyACM1");
  units.refresh_ext_usb_units();
  EXPECT_EQ(unit_ports(), (std::vector<std::string>{"pts/2", "ttyACM1"}));
  reset_ports_left();
}

// A unit is taken in active (an inactive record's identification read would never be
// queued); a unit marked for recycling, by its reset or by the re-asks, goes at the next
// rescan and is made anew on its port at the one after.
TEST_F(port_units, units_come_in_active_and_one_marked_for_recycling_is_made_anew_on_its_port) {
  ports.set({"ttyACM1", "ttyACM2"});
  units.refresh_ext_usb_units();
  ASSERT_EQ(list.units().size(), 2u);
  for (const auto& u : list.units()) EXPECT_TRUE(u->active) << u->address;

  struct row {
    const char* how;
    void (*mark)(trobot_vodudoduz_parameters_ext_usb&);
  };
  const row rows[] = {
      {"re-asks", [](trobot_vodudoduz_parameters_ext_usb& u) { u.recreate_on_port = true; }},
      {"reset", [](trobot_vodudoduz_parameters_ext_usb& u) { u.reset_requested = true; }},
  };
  for (const row& r : rows) {
    journal.clear();
    auto* old_unit = units.find_port_unit("ttyACM1");
    ASSERT_NE(old_unit, nullptr) << r.how;
    const trobot_vodudoduz_parameters* other = units.find_port_unit("ttyACM2");
    r.mark(*old_unit);
    list.ext_usb_rescan_request = false;
    units.refresh_ext_usb_units();
    EXPECT_EQ(units.find_port_unit("ttyACM1"), nullptr) << r.how;
    EXPECT_TRUE(list.ext_usb_rescan_request) << r.how;
    EXPECT_EQ(units.find_port_unit("ttyACM2"), other) << r.how << ": the other unit stays";
    units.refresh_ext_usb_units();
    auto* made = units.find_port_unit("ttyACM1");
    ASSERT_NE(made, nullptr) << r.how;
    EXPECT_TRUE(made->active) << r.how;
    EXPECT_FALSE(made->recreate_on_port || made->reset_requested) << r.how;
    EXPECT_EQ(lines_with("identification requested (port ttyACM1 came BACK after "), 1) << r.how;
  }
}

TEST_F(port_units, units_are_kept_while_the_list_cannot_be_read_and_dropped_without_a_main_unit) {
  ports.set({"ttyACM1", "ttyACM2"});
  units.refresh_ext_usb_units();
  ASSERT_EQ(list.units().size(), 2u);
  ports.fails = true;
  units.refresh_ext_usb_units();
  EXPECT_EQ(list.units().size(), 2u);
  ports.fails = false;
  list.device0()->active = false;
  units.refresh_ext_usb_units();
  EXPECT_TRUE(list.units().empty());
  EXPECT_EQ(lines_with("EXT-USB units dropped: main unit inactive (2 units)"), 1);
  EXPECT_FALSE(units.scan_flag);
}

TEST_F(port_units, the_unit_that_appeared_first_keeps_its_address_the_others_are_flagged) {
  ports.set({"ttyACM1"});
  units.refresh_ext_usb_units();
  clock.advance(1);
  ports.set({"ttyACM1", "ttyACM2", "ttyACM3"});
  units.refresh_ext_usb_units();
  ASSERT_EQ(list.units().size(), 3u);
  auto unit_on = [&](const std::string& port) { return units.find_port_unit(port); };
  unit_on("ttyACM1")->rows.device_address->set_value(5);
  unit_on("ttyACM2")->rows.device_address->set_value(5);
  unit_on("ttyACM3")->rows.device_address->set_value(9);
  units.check_duplicated_addresses();
  EXPECT_FALSE(unit_on("ttyACM1")->duplicated);
  EXPECT_TRUE(unit_on("ttyACM2")->duplicated);
  EXPECT_FALSE(unit_on("ttyACM3")->duplicated);
  // The flagged unit sorts after the others and its caption carries "#".
  EXPECT_EQ(list.units().back().get(), unit_on("ttyACM2"));
  ASSERT_FALSE(notices.messages.empty());
  const std::string& message = notices.messages.back();
  EXPECT_EQ(message.rfind("Devices with duplicated addresses: ", 0), 0u) << message;
  const std::string flagged = message.substr(message.find(". Change address for ") + 21);
  EXPECT_NE(flagged.find('#'), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), ','), 1) << message;  // two captions listed
  // A change of address withdraws the message.
  unit_on("ttyACM2")->rows.device_address->set_value(6);
  units.check_duplicated_addresses();
  EXPECT_EQ(notices.messages.back(), "");
  EXPECT_FALSE(unit_on("ttyACM2")->duplicated);
}

TEST_F(port_units, a_normal_modem_on_an_extra_port_becomes_the_main_unit_when_the_main_port_has_none) {
  ASSERT_TRUE(normal_modem_beside_a_beacon());
  // Not while the operator holds the main port by hand.
  notices.latched = true;
  units.check_duplicated_addresses();
  EXPECT_TRUE(ports.selected.empty());
  EXPECT_TRUE(list.device0()->active);
  notices.latched = false;
  units.check_duplicated_addresses();
  EXPECT_EQ(ports.selected, std::vector<std::string>{"ttyACM1"});
  EXPECT_TRUE(list.ext_usb_rescan_request);
  EXPECT_FALSE(list.device0()->active);
  // With a normal modem on the main port nothing is switched.
  ports.selected.clear();
  list.device0()->type_code = 48;
  units.check_duplicated_addresses();
  EXPECT_TRUE(ports.selected.empty());
}

// The modem a command file flashed restarts: for 30 s after the start the main port is left
// to it, though another normal modem sits on an extra port meanwhile.
TEST_F(port_units, no_unit_takes_the_main_port_within_30_s_of_a_command_file_update) {
  struct started : firmware_stand_in {
    explicit started(testsupport::fake_clock& c) : clock(c) {}
    bool command_update_started_within(double seconds) override { return clock.now() - at < seconds; }
    testsupport::fake_clock& clock;
    double at = 0;
  } firmware{clock};
  testsupport::plugged<firmware_link> plug_firmware(device_links().firmware, firmware);
  ASSERT_TRUE(normal_modem_beside_a_beacon());
  firmware.at = clock.now();
  clock.advance(29.5);
  units.check_duplicated_addresses();
  EXPECT_TRUE(ports.selected.empty());
  EXPECT_TRUE(list.device0()->active);
  clock.advance(1);
  units.check_duplicated_addresses();
  EXPECT_EQ(ports.selected, std::vector<std::string>{"ttyACM1"});
}

TEST_F(port_units, nothing_is_scanned_while_a_firmware_write_holds_a_port) {
  struct holding : firmware_stand_in {
    bool port_hold_active() override { return held; }
    bool held = true;
  } firmware;
  testsupport::plugged<firmware_link> plug_firmware(device_links().firmware, firmware);
  ports.set({"ttyACM1"});
  EXPECT_FALSE(units.refresh_ext_usb_units());
  EXPECT_TRUE(list.units().empty());
  firmware.held = false;
  units.refresh_ext_usb_units();
  ASSERT_EQ(unit_ports(), std::vector<std::string>{"ttyACM1"});
  // The unit under the write stays, though its port drops out of the list meanwhile.
  firmware.held = true;
  ports.set({});
  units.refresh_ext_usb_units();
  EXPECT_EQ(unit_ports(), std::vector<std::string>{"ttyACM1"});
}
