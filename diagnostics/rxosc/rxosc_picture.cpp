/*
 * Fills the text band under an oscilloscope picture from the units taking part and builds the
 * picture's file name. The window mode and test kind first decide which unit receives and which
 * transmits; the receiver and transmitter columns are then written from those roles, and the units
 * column from the selected device, the beacon and the modem. A missing receiver or transmitter
 * leaves just the heading of its column.
 */
#include "diagnostics/rxosc/rxosc_picture.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/text_format.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "diagnostics/frames/frame_display.h"
#include "diagnostics/selftest/selftest_pictures.h"

namespace vz {

namespace {

// The entries of a unit's sensor switches: the transmit channels from 1, the receive
// channels from 11.
constexpr size_t kTransmitSwitches = 1, kReceiveSwitches = 11;
constexpr int32_t kStereoMode = 5;
// The oscilloscope's pictures take the wide supply's top lower than the self-test's.
constexpr double kWideSupplyTop = 13;

// Fills the lines from the top down: the heading on 0, RX1 to RX4 on 1 to 4, then the microphone
// mode on 5, the amplifier on 6 and the filter on 7. Both branches below must use up four lines,
// or the last three would shift.
void put_receiver(picture_band& band, const oscilloscope_picture_units& u, const trobot_vodudoduz_parameters* r) {
  band.put(kReceiverColumn, 0, "Receiver:");
  if (!r) return;
  int32_t line = 1;
  auto item = [&](const std::string& name, const std::string& state, picture_look look) {
    band.put(kReceiverColumn, line++, name + "= " + state, look);
  };
  if (u.selected && u.selected->us_sensor_mode == kStereoMode) {
    // In stereo two receivers make one pair; which two depends on the variant.
    const bool basic = device_is_basic_variant(*u.selected);
    // The basic variant pairs RX3 with RX4, the others RX2 with RX3; RX1 is never part of a pair.
    const bool stereo[4] = {false, !basic, true, basic};
    for (int32_t c = 0; c < 4; ++c)
      item("RX" + std::to_string(c + 1), stereo[c] ? "stereo" : "Disabled",
           stereo[c] ? picture_look::enabled : picture_look::plain);
  } else {
    for (size_t c = 0; c < 4; ++c) {
      // RX1 to RX4 read switch entries 11 to 14.
      const bool used = r->us_sensor[kReceiveSwitches + c] != 0;
      put_channel_item(band, kReceiverColumn, line++, "RX" + std::to_string(c + 1), used);
    }
  }
  band.put(kReceiverColumn, line++, "Mic mode= " + beacon_rx_mode_name(r->us_sensor_mode, r->paired_address_is_own()));
  band.put(kReceiverColumn, line++,
           "Amplifier= " + (r->rows.receiver_amplifier ? std::to_string(r->rows.receiver_amplifier->value())
                                                       : std::string("n/a")));
  band.put(kReceiverColumn, line, "Filter= " + u.filter_text);
}

// Line numbers are fixed here: the heading on 0, TX1 to TX5 on 1 to 5, the frequency on 6 and the
// periods on 7. A new line has to go after these or move them.
void put_transmitter(picture_band& band, const oscilloscope_picture_units& u, const trobot_vodudoduz_parameters* t) {
  band.put(kTransmitterColumn, 0, "Transmitter:");
  if (!t) return;
  // The transmitter n-channel test drives each channel itself: their switches say nothing.
  const bool channels_tested = u.mode == kMultichannel && u.kind == 1;
  for (size_t c = 0; c < 5; ++c) {
    const std::string name = "TX" + std::to_string(c + 1);
    if (channels_tested) band.put(kTransmitterColumn, int32_t(c) + 1, name + "= n/a");
    else put_channel_item(band, kTransmitterColumn, int32_t(c) + 1, name, t->us_sensor[kTransmitSwitches + c] != 0);
  }
  // A receive-only unit shows "n/a" for both values even if it has the rows; a transmitting unit
  // shows it just for a row it lacks.
  const bool transmits = !device_is_rx_only_unit(*t);
  const std::string frequency = transmits && t->rows.ultrasound_frequency
                                    ? std::to_string(int32_t(t->rows.ultrasound_frequency->value())) + " Hz"
                                    : "n/a";
  const std::string periods =
      transmits && t->rows.number_of_periods ? std::to_string(t->rows.number_of_periods->value()) : "n/a";
  band.put(kTransmitterColumn, 6, "TX frequency= " + frequency);
  band.put(kTransmitterColumn, 7, "TX periods= " + periods);
}

}  // namespace

// The selected device receives in the from-beacon mode and in the receiver n-channel test (kind
// 2); in every other case the two swap. Either pointer may be null, as the units are passed on
// unchecked.
picture_roles roles_of(const oscilloscope_picture_units& u) {
  const bool device_receives = u.mode == kFromBeacon || (u.mode == kMultichannel && u.kind == 2);
  return device_receives ? picture_roles{u.selected, u.beacon} : picture_roles{u.beacon, u.selected};
}

void put_oscilloscope_band(picture_band& band, const oscilloscope_picture_units& u) {
  const picture_roles roles = roles_of(u);
  put_receiver(band, u, roles.receiver);
  put_transmitter(band, u, roles.transmitter);

  // The role is found by comparing pointers, and d is dereferenced, so the loop below calls this
  // for units that are present.
  auto label = [&](const trobot_vodudoduz_parameters* d) {
    const bool receives = d == roles.receiver;
    return "N" + int_to_str_pad3(d->request_address()) + (receives ? " (receiver): " : " (transmitter): ");
  };
  units_column column;
  for (const trobot_vodudoduz_parameters* d : {u.selected, u.beacon})
    if (d) column.units.push_back({d, label(d), ""});
  column.modem = u.modem;
  // All three places are filled even when a unit is missing, so null pointers can reach
  // put_units_column here, unlike in the list of units above.
  column.strengths = {{u.selected, "", "   DUT"}, {u.beacon, "", "   Ref."}, {u.modem, "", ""}};
  column.subject = u.selected;
  column.wide_supply_max = kWideSupplyTop;
  column.program_version = u.program_version;
  column.date_time = u.date_time;
  put_units_column(band, column);
}

// The one choice made here is the letter of the view; unit_picture_name puts the name together.
std::string oscilloscope_picture_name(const std::string& prefix, const std::string& cpu_id_text,
                                      const std::string& date_stamp, bool single_view, int32_t device_address,
                                      int32_t beacon_address, int32_t counter) {
  return unit_picture_name(prefix, cpu_id_text, date_stamp, single_view ? "_o" : "_n", device_address, beacon_address,
                           counter);
}

}  // namespace vz
