// The stream state's firmware inputs on real port units: the port a firmware write holds
// counts as a mobile beacon's or a modem's only when a unit of that type sits on exactly
// that port; nothing held, no unit on the held port, or no port units yet count as neither.
#include "automation/links/stream_state_inputs_on_fw_update.h"

#include <gtest/gtest.h>

#include <memory>

#include "devices/ports/port_units.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_port_hold.h"

using namespace vz;

namespace {

struct no_ports : port_list_source {
  bool read_ports(std::vector<listed_port>&) override { return false; }
  void select_main_port(const std::string&) override {}
};

// A device list with one unit of the type on the port, its port units the program's.
struct units_with_one_unit {
  units_with_one_unit(const std::string& port, uint8_t type) {
    list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(1, &list, port)).type_code = type;
    set_port_units(&units);
  }
  ~units_with_one_unit() { set_port_units(nullptr); }
  no_ports ports;
  trobots_list list;
  tport_units units{list, ports};
};

class stream_state_inputs_on_fw_update_test : public ::testing::Test {
 protected:
  void TearDown() override { fw_port_hold_end(); }
  stream_state_inputs_on_fw_update inputs;
};

TEST_F(stream_state_inputs_on_fw_update_test, the_held_port_counts_by_the_type_of_the_unit_on_it) {
  struct {
    const char* name;
    uint8_t type;
    const char* held;
    bool expected;
  } cases[] = {
      {"a mobile beacon on the held port", 23, "ttyUSB3", true},
      {"a modem on the held port", 24, "ttyUSB3", true},
      {"a newer modem on the held port", 48, "ttyUSB3", true},
      {"a stationary beacon on the held port", 22, "ttyUSB3", false},
      {"a unit of no known type yet on the held port", 0, "ttyUSB3", false},
      {"a mobile beacon on another port", 23, "ttyUSB4", false},
      {"nothing held", 23, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    units_with_one_unit units("ttyUSB3", c.type);
    fw_port_hold_end();
    fw_port_hold_begin(c.held);
    EXPECT_EQ(inputs.fw_port_hold_active(), *c.held != 0);
    EXPECT_EQ(inputs.fw_held_port_is_rovik_or_modem(), c.expected);
  }
}

TEST_F(stream_state_inputs_on_fw_update_test, no_port_units_yet_count_as_neither) {
  units_with_one_unit units("ttyUSB3", 23);
  fw_port_hold_begin("ttyUSB3");
  ASSERT_TRUE(inputs.fw_held_port_is_rovik_or_modem());
  set_port_units(nullptr);
  EXPECT_FALSE(inputs.fw_held_port_is_rovik_or_modem());
}

}  // namespace
