// The live data's messages on the map window's lists: each message goes into a slot of its
// own per list and slot number, made when first used, so a message posted again renews
// its line. Everything else reaches the map as the map's wiring plugged it. The device
// code's messages name no slot: each text keeps one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "devices/checks/check_links.h"
#include "live/live_links.h"

namespace vz {

// Messages of callers that name no slot, into one list: each text has a slot, made when
// first used, so a message repeated while it shows renews its line instead of adding one.
// A slot whose message ran out goes with its line.
class text_message_slots {
 public:
  void put(tmessages_list& list, const std::string& text, int32_t seconds, uint32_t colour);
  // The text's line goes at the list's next rebuild (nothing when it has no slot).
  void clear(tmessages_list& list, const std::string& text);
  size_t slot_count() const { return slots_.size(); }

 private:
  static constexpr int32_t kSlotKind = 3000;  // clear of the system check's and the live data's kinds
  std::map<std::string, std::unique_ptr<tmessages_list_item>> slots_;
};

class live_map_with_messages final : public live_map {
 public:
  live_map_with_messages(live_map& map, check_window& window) : map_(map), window_(window) {}
  bool view_exists() override { return map_.view_exists(); }
  bool update_device_position(int32_t address, const map_position_update& u) override {
    return map_.update_device_position(address, u);
  }
  void set_heading(int32_t address, bool valid, double degrees) override { map_.set_heading(address, valid, degrees); }
  void add_restored_point(int32_t address, double x, double y, double z, int64_t stamp) override {
    map_.add_restored_point(address, x, y, z, stamp);
  }
  void apply_position_report(int32_t address, double x, double y, double z) override {
    map_.apply_position_report(address, x, y, z);
  }
  void apply_own_fix(const own_fix& fix) override { map_.apply_own_fix(fix); }
  void place_tarnex_rovik(int32_t address, double x, double y, double z, bool no_coordinates) override {
    map_.place_tarnex_rovik(address, x, y, z, no_coordinates);
  }
  void calibration_cleared(const std::string& text, int32_t seconds) override { map_.calibration_cleared(text, seconds); }
  void mark_repaint() override { map_.mark_repaint(); }
  void post_message(message_list list, int32_t slot, const std::string& text, int32_t seconds,
                    uint32_t colour) override;

 private:
  static constexpr int32_t kSlotKindBase = 2000;  // clear of the system check's kinds
  live_map& map_;
  check_window& window_;
  std::map<std::pair<int, int32_t>, std::unique_ptr<tmessages_list_item>> slots_;
};

}  // namespace vz
