// The rows of the radio statistics: one item per present device, in device list order,
// with the modem's radio request and failure counters as last reported and the baselines
// they are shown against. Differences are taken modulo 2^32, so a counter that fell below
// its baseline (the device restarted) shows as a large number until the next Clear.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

constexpr int32_t kRssiUnknown = -250;
// RSSI below this is no report at all.
constexpr int32_t kRssiShownFrom = -200;

struct radio_stat_item {
  uint8_t address = 0;
  uint32_t requests = 0;
  uint32_t fails = 0;
  uint32_t requests_baseline = 0;
  uint32_t fails_baseline = 0;
  int32_t rssi = kRssiUnknown;
};

constexpr int kRadioStatColumns = 5;
using radio_stat_cells = std::array<std::string, kRadioStatColumns>;

// Device N, requests, fails, packet error rate, RSSI. The rate is empty while no request
// was counted since the baseline: there is nothing to divide by.
radio_stat_cells radio_stat_row(const radio_stat_item& item);

class radio_stat_table {
 public:
  // The devices now present, in order: a device that stays keeps its item whole, a new one
  // starts from zero.
  void rebuild(const std::vector<uint8_t>& addresses);
  // False when nothing changed: frozen, or no row for the address. The first update after
  // creation sets every baseline to its current counters.
  bool update(uint8_t address, uint32_t requests, uint32_t fails, int32_t rssi);
  // Every baseline becomes its current counters.
  void clear_baselines();
  void toggle_frozen() { frozen_ = !frozen_; }
  bool frozen() const { return frozen_; }
  bool baseline_pending() const { return baseline_pending_; }

  const std::vector<radio_stat_item>& items() const { return items_; }
  // Grid rows with the header: never fewer than two.
  int grid_rows() const;

 private:
  std::vector<radio_stat_item> items_;
  bool frozen_ = false;
  bool baseline_pending_ = true;
};

}  // namespace vz
