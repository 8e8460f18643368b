#include "devices/records/waiting_edits.h"

#include <unordered_map>

#include "base/state/busy_predicates.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// A hold is looked at once a second: an edit told a second late is told all the same,
// and the rows of a large network are not walked on every beat.
constexpr double kHeldLookSeconds = 1.0;

struct held_edits_state {
  // Per record, the newest change told during this hold, plus one (0: nothing told yet).
  std::unordered_map<const trobot_vodudoduz_parameters*, uint64_t> told;
  double next_look = 0;
};

held_edits_state& held_state() {
  static held_edits_state state;
  return state;
}

}  // namespace

std::string polling_hold_text() {
  if (fw_job_busy_any()) return "a firmware update holds the link: they are written once it ends";
  if (device_links().live->log_player_active())
    return "the log player holds the link: they are written once the player window is closed";
  if (busy_any()) return "the automatic map build holds the link: they are written once it ends";
  if (device_links().live->stream_or_playback_active())
    return "the data stream holds the link: they are written once the stream is stopped";
  return {};
}

void tell_edits_held(const trobots_list& list, bool held) {
  held_edits_state& s = held_state();
  if (!held) {
    s.told.clear();
    s.next_look = 0;
    return;
  }
  const double now = mono_now();
  if (now < s.next_look) return;
  s.next_look = now + kHeldLookSeconds;
  const std::string hold = polling_hold_text();
  if (hold.empty()) return;
  list.for_each_device([&](const trobot_vodudoduz_parameters& d) {
    std::string edits;
    uint64_t newest = 0;
    // A write that waits with no edit of the operator named (a block write of the
    // program's own) is nothing to tell.
    if (!waiting_block_edits(d, edits, &newest) || edits.empty()) return;
    uint64_t& told = s.told[&d];
    if (told > newest) return;
    told = newest + 1;
    tell_edits_not_written(d, edits, hold);
  });
}

}  // namespace vz
