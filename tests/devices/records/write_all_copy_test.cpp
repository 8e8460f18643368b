// Write all with Ctrl, against the simulated network: the selected beacon's settings are
// copied onto every other active beacon and written; each of them, read back from its
// simulated unit, holds every row of the ultrasound block and every sensor switch the
// selected one has.
#include <gtest/gtest.h>

#include <string>

#include "devices/blocks/block_operations.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_record.h"
#include "devices/sim_request_fixture.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 56;  // a newer-family stationary beacon: all fourteen switches
constexpr uint8_t kSource = 3;

class write_all_copy : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    modem_version_success();
    trobot_vodudoduz_parameters& modem = *list.device(0);
    modem.type_code = 48, modem.firmware_major = 8, modem.firmware_minor = 47, modem.active = true;
    modem.version_known = true;
    for (uint8_t a : {kSource, uint8_t(5), uint8_t(6)}) {
      trobot_vodudoduz_parameters* d = add(a, kBeaconType);
      d->set_init_confirmed(true);
      d->cpu_id = {a, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
      d->radio_block.mark_answered();
      // The blocks as the unit has them: a block is written only after it was read.
      ASSERT_TRUE(read_all_blocks(*d));
      drain();


    }
  }
  // The rows the copy carries and the switches as one text.
  static std::string copied_settings(const trobot_vodudoduz_parameters& d) {
    const tdevice_rows& r = d.rows;
    std::string out;
    for (const tvodudoduz_parameter* row :
         {static_cast<const tvodudoduz_parameter*>(r.duty), static_cast<const tvodudoduz_parameter*>(r.number_of_periods),
          static_cast<const tvodudoduz_parameter*>(r.receiver_amplifier),
          static_cast<const tvodudoduz_parameter*>(r.amplification),
          static_cast<const tvodudoduz_parameter*>(r.minimum_signal_level),
          static_cast<const tvodudoduz_parameter*>(r.analog_power),
          static_cast<const tvodudoduz_parameter*>(r.filter_selection),
          static_cast<const tvodudoduz_parameter*>(r.signal_detection)})
      out += const_cast<tvodudoduz_parameter*>(row)->caption() + "=" + row->value_text() + "\n";
    out += "switches=";
    for (size_t i = 1; i < d.us_sensor.size(); ++i) out += d.us_sensor[i] ? '1' : '0';
    return out;
  }
  // The block's rows and the switches as one text, to compare two devices whole.
  static std::string ultrasound_settings(const trobot_vodudoduz_parameters& d) {
    std::string out;
    for (const tvodudoduz_parameter* row : ultrasound_block_rows(d.rows))
      out += const_cast<tvodudoduz_parameter*>(row)->caption() + "=" +
             const_cast<tvodudoduz_parameter*>(row)->value_text() + "\n";
    out += "switches=";
    for (size_t i = 1; i < d.us_sensor.size(); ++i) out += d.us_sensor[i] ? '1' : '0';
    return out;
  }
};

}  // namespace

TEST_F(write_all_copy, every_other_beacon_reads_back_the_selected_beacons_ultrasound_settings) {
  trobot_vodudoduz_parameters& source = *list.device(kSource);
  const std::string before = ultrasound_settings(source);
  // Settings none of the others has: the amplifier mode, both receive sets, the transmit
  // switches, and rows the copy always carried.
  source.rows.amplification->set_value(1 - source.rows.amplification->value());
  source.rows.duty->set_value(source.rows.duty->value() == 33 ? 34 : 33);
  source.rows.number_of_periods->set_value(source.rows.number_of_periods->value() == 7 ? 8 : 7);
  for (size_t i = 1; i < source.us_sensor.size(); ++i) {
    source.us_sensor[i] = source.us_sensor[i] ? 0 : 1;
    source.us_sensor_changed[i] = 1;
  }
  list.set_selected_device(&source);

  list.write_all(true);
  drain();

  // What the records hold is forgotten: only the units' answers count.
  std::string wanted;
  for (uint8_t a : {kSource, uint8_t(5), uint8_t(6)}) {
    SCOPED_TRACE(int(a));
    trobot_vodudoduz_parameters& d = *list.device(a);
    d.rows.duty->set_value(1);
    d.rows.amplification->set_value(1 - d.rows.amplification->value());
    d.us_sensor.fill(0);
    ASSERT_TRUE(read_ultrasound_params(d));
    drain();
    if (a == kSource) {
      wanted = copied_settings(d);
      ASSERT_NE(ultrasound_settings(d), before) << "the selected beacon holds the new settings";
    } else {
      EXPECT_EQ(copied_settings(d), wanted);
      // The unit holds the whole block as the selected one does.
      EXPECT_EQ(sim.net.device(a)->get_register(tessaro::protocol::kRegUltrasoundSettings),
                sim.net.device(kSource)->get_register(tessaro::protocol::kRegUltrasoundSettings));
    }
  }
}
