// The list of device records: one per radio address 0 to 254, created up front (record
// 0 is always the unit on the main port), the units on ports of their own, and the
// selected device. The program has one list; while it exists it is the one the request
// items consult.
#pragma once

#include <memory>
#include <vector>

#include "devices/records/device_record.h"
#include "tessaro.h"

namespace vz {

class trobots_list {
 public:
  static constexpr int kDeviceCount = 255;

  trobots_list();
  ~trobots_list();
  trobots_list(const trobots_list&) = delete;
  trobots_list& operator=(const trobots_list&) = delete;

  trobot_vodudoduz_parameters* device0() { return devices_[0].get(); }
  // The record of a radio address 0..254; nullptr outside.
  trobot_vodudoduz_parameters* device(int address);

  // Takes a unit on a port of its own into the list.
  template <class T>
  T& add_unit(std::unique_ptr<T> unit) {
    unit->owner = this;
    unit->list_index = int32_t(kDeviceCount + units_.size());
    T& ref = *unit;
    units_.push_back(std::move(unit));
    return ref;
  }

  // The units on ports of their own, in the order they were taken in.
  const std::vector<std::unique_ptr<trobot_vodudoduz_parameters>>& units() const { return units_; }

  trobot_vodudoduz_parameters* selected_device() const { return selected_; }
  void set_selected_device(trobot_vodudoduz_parameters* record) { selected_ = record; }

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

  // The list's colour-scheme row (5 and above: every device drawn blue); the list's
  // parameter rows take it over once they exist.
  int32_t colour_scheme_row = 0;

 private:
  std::vector<std::unique_ptr<trobot_vodudoduz_parameters>> devices_;
  std::vector<std::unique_ptr<trobot_vodudoduz_parameters>> units_;
  trobot_vodudoduz_parameters* selected_ = nullptr;
  std::unique_ptr<routed_devices_list2> last_routed_list_;
};

// The program's device list; nullptr while none exists.
trobots_list* robots_list();

}  // namespace vz
