/*
 * Keeps the last position and IMU sample of each address for the server threads. The note_ methods
 * overwrite an entry under the lock, and the readers return copies made under the same lock, so a
 * caller never holds a reference into the tables. Staleness is judged on reading, by the monotonic
 * clock.
 */
#include "live/outputs/udp_server_book.h"

#include "base/util/date_time.h"
#include "base/util/mono_clock.h"

namespace vz {

namespace {
bool known_address(int address) { return address >= 0 && address < udp_server_book::kAddresses; }
}  // namespace

void udp_server_book::note_position(int address, const device_position& p, bool moving, int64_t stale_after_ms) {
  if (!known_address(address)) return;
  // 0 stands for never stale, which is also what a stationary device gets whatever limit is
  // passed.
  const double stale_after_s = moving && stale_after_ms > 0 ? double(stale_after_ms) / 1000.0 : 0.0;
  const double now = mono_now();
  std::lock_guard g(lock_);
  positions_[size_t(address)] = noted_position{p, now, stale_after_s};
}

void udp_server_book::note_imu(const imu_sample& s) {
  std::lock_guard g(lock_);
  imu_[s.address] = s;
}

std::optional<device_position> udp_server_book::position_of(int address) {
  if (!known_address(address)) return std::nullopt;
  const double now = mono_now();
  std::lock_guard g(lock_);
  const std::optional<noted_position>& n = positions_[size_t(address)];
  if (!n) return std::nullopt;
  device_position p = n->p;
  // The flag goes on the copy only, so the next noted fix is reported without it. With a limit of
  // 5000 ms, a position noted 5.1 s ago is marked.
  if (n->stale_after_s > 0 && now - n->noted_at > n->stale_after_s) p.flags |= kPosFlagsBit0;
  return p;
}

std::optional<imu_sample> udp_server_book::last_imu_of(int address) {
  if (!known_address(address)) return std::nullopt;
  std::lock_guard g(lock_);
  return imu_[size_t(address)];
}

// The cast to 32 bits makes the count wrap after about 49.7 days.
uint32_t udp_server_book::uptime_ms() { return uint32_t(ms_since_start()); }

int64_t udp_server_book::realtime_ms() { return datetime_to_unix_ms(now_local_days()); }

}  // namespace vz
