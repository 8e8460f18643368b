/*
 * Connects the post-processing to the map's dot path and supplies simple in-memory versions of the
 * dot sink, player, call queue and beacon list. Dots and player points are stored in order of
 * arrival and handed back unchanged.
 */
#include "diagnostics/imupp/imupp_links.h"

#include "map/view/track_dots.h"

namespace vz {

void imupp_map_path_dots::add_dot(const imupp_dot& dot) {
  path_.add_dot(dot.address, dot.position, dot.colour, int32_t(kDotLongLife), dot.kind, dot.label, kDotNeverAges, 0,
                0, 0);
}

void imupp_map_path_dots::clear_dots() { path_.clear(); }

void imupp_map_path_dots::request_clear() { path_.request_clear(); }

void imupp_map_path_dots::set_suspended(bool on) { path_.set_suspended(on); }

void imupp_recorded_dots::add_dot(const imupp_dot& dot) {
  // A requested clear waits for the next dot, so the old dots stay until then; it happens even if
  // that dot is itself dropped by suspension.
  if (clear_pending) {
    dots.clear();
    clear_pending = false;
  }
  if (!suspended) dots.push_back(dot);
}

void imupp_echo_player::begin() {
  inputs.clear();
  times.clear();
  ratio = 0;
  post_mode = true;
  ++runs;
}

void imupp_echo_player::add_point(int32_t address, float x, float y, float z, int64_t t) {
  inputs.push_back({address, {double(x), double(y), double(z)}, t});
}

std::vector<imupp_smoothed_point> imupp_echo_player::output(int32_t address) {
  std::vector<imupp_smoothed_point> out;
  for (const input& in : inputs)
    if (in.address == address) out.push_back({in.time, in.position});
  return out;
}

void imupp_echo_player::end() {
  times.clear();
  post_mode = false;
}

void imupp_posted_calls::post(std::function<void()> call) {
  std::lock_guard<std::mutex> g(lock_);
  calls_.push_back(std::move(call));
}

int32_t imupp_posted_calls::run_pending() {
  // Taking the whole queue under the lock and running it outside lets a call post another without
  // deadlock; that one waits for the next run.
  std::deque<std::function<void()>> now;
  {
    std::lock_guard<std::mutex> g(lock_);
    now.swap(calls_);
  }
  for (auto& call : now) call();
  return int32_t(now.size());
}

beacon_ticks imupp_window_standin::list_ticks() {
  beacon_ticks t;
  for (const auto& [address, listing] : listings) {
    ++t.listed;
    if (listing == beacon_listing::ticked || listing == beacon_listing::ticked_selected) ++t.ticked;
  }
  return t;
}

beacon_listing imupp_window_standin::listing(int32_t address) {
  // Looking up with find adds no entry, which list_ticks would otherwise count as listed.
  const auto it = listings.find(address);
  return it == listings.end() ? beacon_listing::not_listed : it->second;
}

}  // namespace vz
