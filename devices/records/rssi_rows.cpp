/*
 * Turns link signal strengths into captions and value texts, looked up anew each time a row is
 * asked for its text. One kind of row borrows the figure from another record's RSSI row, reached
 * through the device list; the other two ask the shared live link. Each value text tests the row's
 * own flags first: not applicable or reserved wins over no data, and only then is a level looked
 * up. The common base settles overrides and indentation of the caption, while the derived rows
 * supply its wording.
 */
#include "devices/records/rssi_rows.h"

#include <limits>

#include "base/util/text_format.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

// Gives null when the row has no device or its device is of another class, so callers test the
// result before using it.
const trobot_vodudoduz_parameters* record_of(const tvodudoduz_parameter& row) {
  return dynamic_cast<const trobot_vodudoduz_parameters*>(row.device);
}

bool modem(const trobot_vodudoduz_parameters& d) { return ::device_type_is_modem(d.type_code); }

}  // namespace

trssi_view_row::trssi_view_row(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device)
    : tvodudoduz_parameter_int(list, device, s_dbparam_radio_rssi, prf_read_only | prf_no_caption_notify, s_rp_num,
                               -std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 0) {
  show_range = false;
}

std::string trssi_view_row::caption() {
  if (!caption_override.empty()) return caption_override;
  if (reserved) return kTextReserved;
  std::string text;
  // Two spaces for each level below the first: depth 3 adds four spaces, depth 1 or less adds
  // none.
  for (int32_t d = depth(); d > 1; --d) text += "  ";
  return text + own_caption();
}

// ---- RSSI to ----

std::string tvodudoduz_parameter_rssi_to::own_caption() const {
  const trobot_vodudoduz_parameters* d = record_of(*this);
  // For a device that is not a modem the far end is the modem; a missing record gets the same
  // caption.
  if (!d || !modem(*d)) return "RSSI to modem, dBm";
  if (d->reported_address == 0) return "RSSI to device , dBm";
  return "RSSI to n" + int_to_str_pad3(d->reported_address) + ", dBm";
}

std::string tvodudoduz_parameter_rssi_to::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  const trobot_vodudoduz_parameters* d = record_of(*this);
  trobots_list* list = d ? d->owner : nullptr;
  if (!d || !list) return kTextNotApplicable;
  if (modem(*d)) {
    // The modem's link to the device it reports: that device's own RSSI row.
    if (d->reported_address == 0) return kTextNotApplicable;
    const trobot_vodudoduz_parameters* other = list->device(d->reported_address);
    // The other row's text is passed on whole, so a placeholder it shows for its own flags appears
    // here too.
    return other && other->rows.rssi ? other->rows.rssi->value_text() : kTextNotApplicable;
  }
  const trobot_vodudoduz_parameters* d0 = list->device0();
  // A beacon that is itself device 0 shows the number stored in this row. The qualified call is
  // needed: a plain value_text() would re-enter this override without end.
  if (d == d0 && ::device_type_is_beacon_or_rovik(d->type_code)) return tvodudoduz_parameter_int::value_text();
  // A device the modem reports: the modem heard it.
  if (d0 && d0 != d && modem(*d0) && d0->reported_address != 0 && d->request_address() == d0->reported_address &&
      d0->rows.rssi)
    return d0->rows.rssi->value_text();
  // Reached, for example, by device 7 while the modem reports address 5: that figure belongs to
  // another link.
  return kTextNotApplicable;
}

// ---- RSSI to RHU ----

tvodudoduz_parameter_rssi_to_rhu::tvodudoduz_parameter_rssi_to_rhu(tsymb_vodudoduz_devices_list* list,
                                                                   trobot_vodudoduz_parameters_basedev* device)
    : trssi_view_row(list, device) {
  hint_text =
      "The rovik's fusion stream as the RHU receiver hears it, dBm (from the RHU telemetry, refreshed ~1/s).\r\n"
      "The rovik does not receive anything from the RHU, so there is no \"RSSI from RHU\".\r\n"
      "n/a = no RHU telemetry for 3 s.\r\n"
      "RHU hears nothing = the RHU received no radio packet in the last second.\r\n"
      "paused: firmware update = the Vodudoduz is updating a device; the stream comes back after it.";
}

std::string tvodudoduz_parameter_rssi_to_rhu::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  int32_t level = 0;
  // The call fills level by reference, but the number is shown only for state 2 or a code not
  // listed; the named states replace it with words.
  switch (device_links().live->modem_stream_state(level)) {
    case 0: return kTextNotApplicable;
    case 1: return "RHU hears nothing";
    case 3: return "paused: oscilloscope open";
    case 4: return "listening...";
    case 5: return "no awake rovik";
    case 6: return "paused: firmware update";
    default: return std::to_string(level);
  }
}

// ---- RSSI heard from a beacon ----

tvodudoduz_parameter_rssi_from_beacon::tvodudoduz_parameter_rssi_from_beacon(
    tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device)
    : trssi_view_row(list, device) {
  hint_text =
      "The range packet of a stationary beacon as THIS ROVIK hears it, dBm (advanced NIA: the rovik overhears the "
      "beacons' answers).\r\n"
      "Value = beacon address + dBm of the last packet, e.g. \"n3 -72\"; the three rows are the three lowest beacon "
      "addresses heard in the last 5 s.\r\n"
      "n/a = nothing heard from a beacon in this slot for 5 s. See Help: Sensor fusion tooltips.";
}

// The outputs count only when this returns true; without a record the link is not asked at all.
bool tvodudoduz_parameter_rssi_from_beacon::heard(int32_t& peer, int32_t& dbm) const {
  const trobot_vodudoduz_parameters* d = record_of(*this);
  return d && device_links().live->radio_level(d->radio_address, slot, peer, dbm);
}

std::string tvodudoduz_parameter_rssi_from_beacon::own_caption() const {
  int32_t peer = 0, dbm = 0;
  if (heard(peer, dbm)) return "RSSI heard by rovik from beacon n" + std::to_string(peer) + ", dBm";
  // Slots count from 0 in the code and from 1 on screen, so slot 0 reads "slot 1".
  return "RSSI heard by rovik from beacon (slot " + std::to_string(slot + 1) + "), dBm";
}

std::string tvodudoduz_parameter_rssi_from_beacon::value_text() const {
  if (not_applicable || reserved) return kTextNotApplicable;
  if (no_data && show_no_data) return kTextNoData;
  int32_t peer = 0, dbm = 0;
  return heard(peer, dbm) ? std::to_string(dbm) : kTextNotApplicable;
}

}  // namespace vz
