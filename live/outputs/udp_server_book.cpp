#include "live/outputs/udp_server_book.h"

#include "base/util/date_time.h"

namespace vz {

namespace {
bool known_address(int address) { return address >= 0 && address < udp_server_book::kAddresses; }
}  // namespace

void udp_server_book::note_position(int address, const device_position& p) {
  if (!known_address(address)) return;
  std::lock_guard g(lock_);
  positions_[size_t(address)] = p;
}

void udp_server_book::note_imu(const imu_sample& s) {
  std::lock_guard g(lock_);
  imu_[s.address] = s;
}

std::optional<device_position> udp_server_book::position_of(int address) {
  if (!known_address(address)) return std::nullopt;
  std::lock_guard g(lock_);
  return positions_[size_t(address)];
}

std::optional<imu_sample> udp_server_book::last_imu_of(int address) {
  if (!known_address(address)) return std::nullopt;
  std::lock_guard g(lock_);
  return imu_[size_t(address)];
}

uint32_t udp_server_book::uptime_ms() { return uint32_t(ms_since_start()); }

int64_t udp_server_book::realtime_ms() { return datetime_to_unix_ms(now_local_days()); }

}  // namespace vz
