// The list of device records: one per radio address 0 to 254 and one per robot address
// 1 to 255, created up front with their parameter trees (record 0 is always the unit on
// the main port), the units on ports of their own, the selected device and the rows of
// the whole system that every tree shows. The program has one list; while it exists it
// is the one the request items consult.
#pragma once

#include <memory>
#include <vector>

#include "devices/records/device_record.h"
#include "devices/records/list_rows.h"
#include "tessaro.h"

namespace vz {

class trobots_list : public tsymb_vodudoduz_devices_list {
 public:
  static constexpr int kDeviceCount = 255;
  static constexpr int kRobotCount = 255;

  explicit trobots_list(tparameter_grid_sink* presenter = nullptr);
  ~trobots_list() override;

  trobot_vodudoduz_parameters* device0() const override { return devices_.empty() ? nullptr : devices_[0].get(); }
  // The record of a radio address 0..254; nullptr outside.
  trobot_vodudoduz_parameters* device(int address);
  // The record of a robot address 1..255; nullptr outside.
  trobot_vodudoduz_parameters_robot* robot(int address);
  // The mobile-beacon list is to be rebuilt: a device's stream or list flag changed.
  void request_rovik_list_rebuild() { ++rovik_list_rebuilds; }
  int32_t rovik_list_rebuilds = 0;
  tlist_rows& list_rows() { return list_rows_; }
  const tlist_rows& list_rows() const { return list_rows_; }

  // Takes a unit on a port of its own into the list.
  template <class T>
  T& add_unit(std::unique_ptr<T> unit) {
    unit->owner = this;
    unit->devices_list = this;
    unit->address = int32_t(kDeviceCount + units_.size());
    T& ref = *unit;
    units_.push_back(std::move(unit));
    return ref;
  }

  // The units on ports of their own, in the order they were taken in.
  const std::vector<std::unique_ptr<trobot_vodudoduz_parameters>>& units() const { return units_; }

  trobot_vodudoduz_parameters* selected_device() const override { return selected_; }
  void set_selected_device(trobot_vodudoduz_parameters* record) { selected_ = record; }
  bool is_selected(const trobot_vodudoduz_parameters_basedev* device) const override {
    return device && device == selected_;
  }

  // ---- What the rows ask of the list; the panel operations complete these ----
  void write_all(bool to_all) override { (void)to_all; }
  void on_user_change(trobot_vodudoduz_parameters_basedev* device, tvodudoduz_parameter& row) override {
    (void)device, (void)row;
  }
  void commit_tick() override {}
  // The countdown ran out: the selected device and device 0 write their changed blocks.
  void commit_changes() override;

  // Some record that is not an EXT unit is active, awake, a beacon or mobile beacon
  // and reports the ultrasound channel-mask capability.
  bool any_channel_capable_device() const;

  // Applies the modem's routed devices list to the records. Until the list's own
  // handling of it exists, the last list applied is kept for those that read it.
  void modem_verdict(const routed_devices_list2& list);
  const routed_devices_list2* last_routed_list() const { return last_routed_list_.get(); }
  int32_t verdict_count = 0;

  // Marks every record inactive (the unit on the main port was reset): their versions
  // and modem marks are unknown from then on.
  void deactivate_all();

 private:
  tlist_rows list_rows_;  // built before the records that place them
  std::vector<std::unique_ptr<trobot_vodudoduz_parameters>> devices_;
  std::vector<std::unique_ptr<trobot_vodudoduz_parameters_robot>> robots_;
  std::vector<std::unique_ptr<trobot_vodudoduz_parameters>> units_;
  trobot_vodudoduz_parameters* selected_ = nullptr;
  std::unique_ptr<routed_devices_list2> last_routed_list_;
};

// The program's device list; nullptr while none exists.
trobots_list* robots_list();

}  // namespace vz
