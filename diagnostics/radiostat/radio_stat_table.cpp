/*
 * Keeps the radio counters per device and turns them into display cells. Updates store raw
 * counters, and clearing only moves the baselines up to them; the subtraction happens when a row
 * is formatted. Rebuilding follows the device list without losing the counters of devices that
 * stay.
 */
#include "diagnostics/radiostat/radio_stat_table.h"

#include <algorithm>

#include "base/util/text_format.h"

namespace vz {

radio_stat_cells radio_stat_row(const radio_stat_item& item) {
  // Unsigned subtraction wraps: a baseline of 10 and a restarted counter at 4 give 4294967290.
  const uint32_t requests = item.requests - item.requests_baseline;
  const uint32_t fails = item.fails - item.fails_baseline;
  radio_stat_cells cells;
  cells[0] = std::to_string(item.address);
  cells[1] = std::to_string(requests);
  cells[2] = std::to_string(fails);
  // With 200 requests and 5 fails since the baseline the rate is 5 / 200 * 100 = 2.5; without
  // requests the cell stays empty.
  if (requests != 0) cells[3] = float_to_text(double(fails) / double(requests) * 100.0, 1, false);
  if (item.rssi >= kRssiShownFrom) cells[4] = std::to_string(item.rssi);
  return cells;
}

void radio_stat_table::rebuild(const std::vector<uint8_t>& addresses) {
  // The old items are moved aside first, so the new list can be built in the given order while the
  // old entries are still searched by address.
  std::vector<radio_stat_item> kept;
  kept.swap(items_);
  items_.reserve(addresses.size());
  for (uint8_t address : addresses) {
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const radio_stat_item& k) { return k.address == address; });
    radio_stat_item item;
    item.address = address;
    items_.push_back(same != kept.end() ? *same : item);
  }
}

bool radio_stat_table::update(uint8_t address, uint32_t requests, uint32_t fails, int32_t rssi) {
  if (frozen_) return false;
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const radio_stat_item& i) { return i.address == address; });
  if (it == items_.end()) return false;
  it->requests = requests;
  it->fails = fails;
  it->rssi = rssi;
  // Runs after the new counters are stored, so the row just updated starts at zero differences. A
  // frozen table or an unknown address returns earlier and leaves the baseline pending.
  if (baseline_pending_) {
    baseline_pending_ = false;
    clear_baselines();
  }
  return true;
}

void radio_stat_table::clear_baselines() {
  for (radio_stat_item& i : items_) {
    i.requests_baseline = i.requests;
    i.fails_baseline = i.fails;
  }
}

// One row for the header plus one per item, so an empty table still has a blank row below its
// header.
int radio_stat_table::grid_rows() const { return std::max(2, int(items_.size()) + 1); }

}  // namespace vz
