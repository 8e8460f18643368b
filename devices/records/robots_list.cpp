#include "devices/records/robots_list.h"

#include "tessaro.h"

namespace vz {

namespace {

trobots_list*& current_list() {
  static trobots_list* list = nullptr;
  return list;
}

}  // namespace

trobots_list::trobots_list(tparameter_grid_sink* presenter) : tsymb_vodudoduz_devices_list(presenter) {
  list_rows_.build(this);
  devices_.reserve(kDeviceCount);
  for (int a = 0; a < kDeviceCount; ++a) devices_.push_back(std::make_unique<trobot_vodudoduz_parameters>(a, this));
  robots_.reserve(kRobotCount);
  for (int a = 1; a <= kRobotCount; ++a) robots_.push_back(std::make_unique<trobot_vodudoduz_parameters_robot>(a, this));
  current_list() = this;
}

trobots_list::~trobots_list() {
  if (current_list() == this) current_list() = nullptr;
}

trobot_vodudoduz_parameters* trobots_list::device(int address) {
  return address >= 0 && address < kDeviceCount ? devices_[size_t(address)].get() : nullptr;
}

bool trobots_list::any_channel_capable_device() const {
  for (const auto& d : devices_) {
    if (d->is_awake() && device_type_is_beacon_or_rovik(d->type_code) && d->channel_mask_capable) return true;
  }
  return false;
}

trobot_vodudoduz_parameters_robot* trobots_list::robot(int address) {
  return address >= 1 && address <= kRobotCount ? robots_[size_t(address - 1)].get() : nullptr;
}

void trobots_list::commit_changes() {
  if (selected_) selected_->write_changed_blocks();
  if (selected_ != device0()) device0()->write_changed_blocks();
}

trobots_list* robots_list() { return current_list(); }

void trobots_list::modem_verdict(const routed_devices_list2& list) {
  if (!last_routed_list_) last_routed_list_ = std::make_unique<routed_devices_list2>();
  *last_routed_list_ = list;
  ++verdict_count;
}

void trobots_list::deactivate_all() {
  auto deactivate = [](trobot_vodudoduz_parameters& d) {
    d.active = false;
    d.version_known = false;
    d.modem_duplicate_mark = d.modem_lost_mark = d.modem_searching_mark = false;
  };
  for (auto& d : devices_) deactivate(*d);
  for (auto& u : units_) deactivate(*u);
}

}  // namespace vz
