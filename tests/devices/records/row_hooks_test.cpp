// The hook rows: a value taken by one row shows, hides or greys other rows of the same
// record, and the panel showing that record is laid out at once, at its next tick or at
// its next refresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/blocks/network_blocks.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/devices/records/identity_answer.h"

using namespace vz;

namespace {

// One value for each kind of layout request the grid can receive, so that a case can name the
// request it expects and compare it with the one recorded.
enum class when { none, now, tick, refresh };

// The panel's relayouts, by when they were asked for.
class relayout_grid : public testsupport::recording_grid {
 public:
  void relayout() override { asked.push_back(when::now); }
  void relayout_on_tick() override { asked.push_back(when::tick); }
  void relayout_on_refresh() override { asked.push_back(when::refresh); }
  // Requests in the order they came. The test clears it after the setup, so what remains was asked
  // for by the hook alone.
  std::vector<when> asked;
};

enum class state { visible, hidden, applies, not_applicable };

// One change and one row watched for its effect. Both callbacks take the rows as a parameter, so
// the same change can be run on the selected record and again on one that is not selected. The
// expected state also picks the flag to check: visible and hidden read the row's visible flag, the
// other two read not_applicable.
struct hook_case {
  const char* name;
  uint8_t type;
  std::function<void(tdevice_rows&)> set;
  std::function<tvodudoduz_parameter*(tdevice_rows&)> row;
  state expected;
  when relayout;
};

state visibility(const tvodudoduz_parameter& r) { return r.visible ? state::visible : state::hidden; }
state applicability(const tvodudoduz_parameter& r) { return r.not_applicable ? state::not_applicable : state::applies; }

TEST(row_hooks, each_hook_row_sets_its_rows_and_asks_for_its_relayout) {
  // The type decides what a hook does with the same value: protocol 1 shows rovik_for_streaming on
  // type 48 but hides it on type 42.
  constexpr uint8_t kModem = 48, kModemHw27 = 24, kHubrex = 46, kBeacon = 42, kRovik = 23;
  using R = tdevice_rows;
  // Most hooks are run in both directions or with several values. Output mode 1, for example, must
  // show the fusion rows and hide the raw ones, 2 must show the raw ones, and 0 must hide the
  // fusion rows. Pairing mode 7 lies past the end of its list and must act as pairing does,
  // leaving the pair rows visible.
  const hook_case cases[] = {
      {"wifi off greys the address rows", kHubrex, [](R& r) { r.wifi->set_enabled(false); },
       [](R& r) { return r.udp_destination_ip_address; }, state::not_applicable, when::now},
      {"wifi on", kHubrex, [](R& r) { r.wifi->set_enabled(true); }, [](R& r) { return r.wifi_network_name; },
       state::applies, when::now},
      {"fusion output shows its rows", kModem, [](R& r) { r.output_mode->set_value(1); },
       [](R& r) { return r.imu_fusion_quaternion; }, state::visible, when::tick},
      {"fusion output hides the raw rows", kModem, [](R& r) { r.output_mode->set_value(1); },
       [](R& r) { return r.imu_raw_gyroscope; }, state::hidden, when::tick},
      {"raw output shows its rows", kModem, [](R& r) { r.output_mode->set_value(2); },
       [](R& r) { return r.imu_raw_compass; }, state::visible, when::tick},
      {"no output hides the fusion rows", kModem, [](R& r) { r.output_mode->set_value(0); },
       [](R& r) { return r.imu_fusion_location; }, state::hidden, when::tick},
      {"telemetry off greys the interval", kModem, [](R& r) { r.telemetry_stream->set_enabled(false); },
       [](R& r) { return r.telemetry_interval; }, state::not_applicable, when::tick},
      {"telemetry on", kModem, [](R& r) { r.telemetry_stream->set_enabled(true); },
       [](R& r) { return r.telemetry_interval; }, state::applies, when::tick},
      {"stationary stream off greys its interval", kModem,
       [](R& r) { r.stationary_beacons_location_stream->set_enabled(false); },
       [](R& r) { return r.stationary_beacons_interval; }, state::not_applicable, when::tick},
      {"NMEA shows the message rows", kBeacon, [](R& r) { r.protocol_on_uart_usb_output->set_value(1); },
       [](R& r) { return r.nmea_message_gphdt; }, state::visible, when::now},
      {"NMEA shows the streamed rovik on a modem", kModem,
       [](R& r) { r.protocol_on_uart_usb_output->set_value(1); }, [](R& r) { return r.rovik_for_streaming; },
       state::visible, when::now},
      {"... not on the modem of hardware 2.7", kModemHw27,
       [](R& r) { r.protocol_on_uart_usb_output->set_value(1); }, [](R& r) { return r.rovik_address_in_gpgga; },
       state::hidden, when::now},
      {"... nor on a beacon", kBeacon, [](R& r) { r.protocol_on_uart_usb_output->set_value(1); },
       [](R& r) { return r.rovik_for_streaming; }, state::hidden, when::now},
      {"a modem has no fusion in NMEA", kModem, [](R& r) { r.protocol_on_uart_usb_output->set_value(1); },
       [](R& r) { return r.nmea_fusion_speed; }, state::not_applicable, when::now},
      {"another protocol hides the NMEA rows", kBeacon, [](R& r) { r.protocol_on_uart_usb_output->set_value(6); },
       [](R& r) { return r.nmea_message_gprmc; }, state::hidden, when::now},
      {"UART test RX shows a hubrex's RX state", kHubrex,
       [](R& r) { r.protocol_on_uart_usb_output->set_value(8); }, [](R& r) { return r.rx_state; }, state::visible,
       when::now},
      {"... not a modem's", kModem, [](R& r) { r.protocol_on_uart_usb_output->set_value(8); },
       [](R& r) { return r.rx_state; }, state::hidden, when::now},
      {"no sleep by timeout greys sleep with power", kBeacon, [](R& r) { r.sleep_by_timeout->set_value(1); },
       [](R& r) { return r.sleep_with_external_power; }, state::not_applicable, when::now},
      {"sleep by timeout", kBeacon, [](R& r) { r.sleep_by_timeout->set_value(0); },
       [](R& r) { return r.sleep_with_external_power; }, state::applies, when::now},
      {"AGC hides the manual amplifier", kBeacon, [](R& r) { r.amplification->set_value(1); },
       [](R& r) { return r.receiver_amplifier; }, state::hidden, when::refresh},
      {"manual amplification shows it", kBeacon, [](R& r) { r.amplification->set_value(0); },
       [](R& r) { return r.receiver_amplifier; }, state::visible, when::refresh},
      {"manual threshold hides the threshold to noise", kBeacon, [](R& r) { r.mode_of_threshold->set_value(1); },
       [](R& r) { return r.threshold_to_noise; }, state::hidden, when::refresh},
      {"no pairing hides the pair rows", kRovik, [](R& r) { r.pairing_mode->set_value(0); },
       [](R& r) { return r.pairing_shift_z; }, state::hidden, when::refresh},
      {"pairing shows them", kRovik, [](R& r) { r.pairing_mode->set_value(1); },
       [](R& r) { return r.address_of_paired_rovik; }, state::visible, when::refresh},
      {"a pairing entry past the list clamps to pair", kRovik, [](R& r) { r.pairing_mode->set_value(7); },
       [](R& r) { return r.communication_in_pair; }, state::visible, when::refresh},
  };
  testsupport::ensure_string_table();
  for (const hook_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Grid and list are made anew for each case, so no value or request carries over. The grid is
    // declared first and is therefore destroyed after the list that was given its address.
    relayout_grid grid;
    trobots_list list;
    list.attach_to_presenter(&grid);
    trobot_vodudoduz_parameters& d = *list.device(7);
    // The identity has to be applied before the rows are touched, because the outcome of a hook
    // depends on the device type.
    d.apply_version_answer(testsupport::identity(c.type), false, false);
    // Makes this record the one the panel shows. Without the selection the hook would change the
    // rows but ask for no relayout, as the second half of the loop checks.
    list.set_selected_device(&d);
    // Start from the opposite, so that the hook has something to change.
    tvodudoduz_parameter* row = c.row(d.rows);
    ASSERT_NE(row, nullptr);
    // Visibility and applicability are separate flags, and a case speaks of only one of them. The
    // other flag is neither prepared nor checked.
    const bool visibility_case = c.expected == state::visible || c.expected == state::hidden;
    // A row expected hidden starts visible and the reverse; likewise a row expected to apply
    // starts as not applicable. A hook that did nothing would then fail the check.
    if (visibility_case) row->set_visible(c.expected == state::hidden);
    else row->not_applicable = c.expected == state::applies;
    // Attaching, identifying and selecting may have asked for layouts of their own. They are
    // dropped here, just before the change under test.
    grid.asked.clear();

    c.set(d.rows);
    EXPECT_EQ(visibility_case ? visibility(*row) : applicability(*row), c.expected);
    // Has to stop the test when nothing was asked, since calling back() on an empty vector is
    // undefined.
    ASSERT_FALSE(grid.asked.empty());
    // Only the last request is compared, so a hook may ask more than once as long as it ends with
    // the expected kind.
    EXPECT_EQ(grid.asked.back(), c.relayout);

    // A record the panel does not show changes its rows without a relayout.
    trobot_vodudoduz_parameters& other = *list.device(8);
    // Device 8 gets the same type, so its hook takes the same path, while device 7 stays selected.
    // The requests are cleared after its identification, which leaves only the hook to be judged.
    other.apply_version_answer(testsupport::identity(c.type), false, false);
    grid.asked.clear();
    c.set(other.rows);
    EXPECT_TRUE(grid.asked.empty());
  }
}

// The device's answer runs the hook as the operator's change does: the routed block's
// pairing mode hides and shows the pair rows of a fresh record.
TEST(row_hooks, the_devices_answer_runs_the_hook_too) {
  testsupport::ensure_string_table();
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(7);
  d.apply_version_answer(testsupport::identity(23), false, false);
  // The rows of a fresh record of this type start visible; without that, the hidden state checked
  // after the first answer would prove nothing.
  ASSERT_TRUE(d.rows.heading_shift->visible);
  // Zero-initialised, so the two answers differ only in bytes10[0], which carries the pairing
  // mode: 0 hides heading_shift and 1 brings it back.
  routed_device_params answer{};
  answer.bytes10[0] = 0;
  apply_routed_answer(d, answer);
  EXPECT_FALSE(d.rows.heading_shift->visible);
  answer.bytes10[0] = 1;
  apply_routed_answer(d, answer);
  EXPECT_TRUE(d.rows.heading_shift->visible);
  // Confirms that the answer also reached the pairing row itself, and not just the rows that
  // depend on it.
  EXPECT_EQ(d.rows.pairing_mode->value(), 1);
}

}  // namespace
