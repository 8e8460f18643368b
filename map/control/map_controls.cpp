/*
 * Holds the decisions of the map's buttons, popups and alarm rows as plain functions on values,
 * with no widget involved. The wake functions reduce the device list to one state, then turn that
 * state and a running transition into a hover text and a picture number. floorplan_scaling is the
 * one part with memory: start, two clicks, a paint, a tick and an answer must arrive in that
 * order, and an event that does not fit the current step changes nothing, except that start and
 * answered set the state themselves. The rest recognise file names and alarm texts and build the
 * menu items for duplicated addresses.
 */
#include "map/control/map_controls.h"

#include <algorithm>
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"

namespace vz {

// Each device falls into the first class that fits, so a sleeping one with an overdue answer
// counts as asleep, not silent. One silent device decides the whole map, then one settling device;
// awake and asleep are reported only when no device is in the other class. One awake and one
// asleep give kMapMixed.
wake_view wake_map_state_of(const std::vector<wake_device_facts>& devices) {
  wake_view v;
  bool sleeping = false, silent = false, awake = false, settling = false;
  for (const wake_device_facts& d : devices) {
    if (d.sleeping) {
      sleeping = true;
    } else if (d.answer_overdue) {
      silent = true;
      ++v.silent_count;
      if (v.silent_name.empty()) v.silent_name = d.name;
    } else if (d.settled) {
      awake = true;
    } else {
      settling = true;
    }
  }
  if (devices.empty()) v.state = kMapMixed;
  else if (silent) v.state = kMapSilent;
  else if (settling) v.state = kMapSettling;
  else if (awake && !sleeping) v.state = kMapAwake;
  else if (sleeping && !awake) v.state = kMapAsleep;
  else v.state = kMapMixed;
  return v;
}

// A running transition hides the state's own text, even that of a silent device.
std::string wake_hover_text(const wake_view& v, int transition, bool name_silent_device) {
  if (transition == 1) return "The map is waking up - waiting for the devices to settle";
  if (transition == 2) return "The map is going to sleep - waiting for the devices to stop";
  switch (v.state) {
    case kMapSettling: return "Devices are settling (reading settings / connecting) - wait";
    case kMapAsleep: return "The map sleeps. Click to wake up its devices (submap members + roviks)";
    case kMapAwake: return "The map is awake and working. Click to put its devices to sleep";
    case kMapSilent: {
      std::string s =
          "A map device is NOT ANSWERING - its row button carries -na with the age. Its values on screen are "
          "memories, not readings.";
      if (name_silent_device && !v.silent_name.empty()) {
        s += " From " + v.silent_name;
        // The named device is part of the count, so three silent devices read "+2 more".
        if (v.silent_count > 1) s += " +" + std::to_string(v.silent_count - 1) + " more";
        s += ".";
      }
      return s + " Click to send the wake again";
    }
    default: return "Some map devices are awake, some sleep. Click to wake up the rest";
  }
}

// The blink changes frame every 400 ms: while waking, ticks 0 to 399 give picture 1 and 400 to 799
// give picture 2. Without a transition, awake, settling and silent share picture 3.
int wake_picture(int state, int transition, int64_t tick_ms) {
  const bool odd = (tick_ms / 400) % 2 != 0;
  if (transition == 1) return odd ? 2 : 1;
  if (transition == 2) return odd ? 5 : 4;
  if (state == kMapAsleep) return 0;
  if (state == kMapMixed) return 6;
  return 3;
}

// Submap 0 is a valid number, so just a negative value means there is no single submap to name.
std::string map_freeze_refusal(int single_unfrozen) {
  if (single_unfrozen >= 0) return "Submap " + std::to_string(single_unfrozen) + " not frozen. Cannot freeze the map";
  return "Some submaps not frozen. Cannot freeze the map.";
}

bool floorplan_scaling::start(bool glued, const std::vector<int32_t>& nailed, std::string& message) {
  if (glued) {
    message = "Floorplan is glued. Can't scale";
    return false;
  }
  // One nailed beacon is accepted; from two on the start is refused and the message lists their
  // addresses.
  if (nailed.size() >= 2) {
    std::string list;
    for (int32_t a : nailed) list += (list.empty() ? "" : ", ") + std::to_string(a);
    message = "More than one beacon nailed to floorplan: " + list + ". Unnail for scaling";
    state_ = -1;
    return false;
  }
  message.clear();
  state_ = 0;
  return true;
}

// Returns true when the point was taken. Outside the two waiting steps the click is refused and
// the stored points stay as they are.
bool floorplan_scaling::click(int x, int y) {
  if (state_ == 0) {
    x1 = x, y1 = y, state_ = 1;
    return true;
  }
  if (state_ == 1) {
    x2 = x, y2 = y, state_ = 2;
    return true;
  }
  return false;
}

// The paint step between the second click and the question holds tick() back until the second
// point has been through a paint.
void floorplan_scaling::painted() {
  if (state_ == 2) state_ = 3;
}

// Moves on to the asking state before returning, so later ticks return false and the question is
// raised once per scaling.
bool floorplan_scaling::tick() {
  if (state_ != 3) return false;
  state_ = 4;
  return true;
}

std::string floorplan_scaling::prompt() const {
  if (state_ == 0) return "Floorplan scaling: click first point on floorplan. ESC to cancel.";
  if (state_ == 1) return "Floorplan scaling: click second point on floorplan. ESC to cancel.";
  return {};
}

// The state is read before it is reset. If escape() ran while the question was open, even an ok
// answer returns false. The two points are kept, so pixel_distance() still works for the rescale
// afterwards.
bool floorplan_scaling::answered(bool ok) {
  const bool asking = state_ == 4;
  state_ = -1;
  return asking && ok;
}

// Straight-line distance in image pixels: (0,0) to (300,400) gives 500, and two clicks on the same
// pixel give 0.
double floorplan_scaling::pixel_distance() const {
  const double dx = double(x2 - x1), dy = double(y2 - y1);
  return std::sqrt(dx * dx + dy * dy);
}

std::string screenshot_proposed_name(const std::string& stamp) { return "vodudoduz_" + stamp + ".png"; }

bool is_saved_floorplan_name(const std::string& name) {
  // Also keeps the subtraction below from wrapping round for short names; ".dsf" alone is not
  // accepted.
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return tail == ".dsf";
}

alarm_row_items left_alarm_items(const std::string& row, const std::string& duplicate_text) {
  alarm_row_items items;
  items.placement_manual = row.find("placement manual") != std::string::npos;
  // Finding an empty string succeeds in any row, so an empty duplicate_text has to be ruled out
  // first.
  items.duplicate_groups = !duplicate_text.empty() && row.find(duplicate_text) != std::string::npos;
  return items;
}

// Matches the row's wording exactly, including letter case; a change to the alarm text must be
// made here as well.
alarm_row_items right_alarm_items(const std::string& row) {
  alarm_row_items items;
  items.auto_search_disable = row.find("Auto detecting beacons") != std::string::npos;
  items.non_default_notify_lock =
      row.find("Some beacons are in default settings and some are not") != std::string::npos;
  return items;
}

std::vector<duplicate_address_item> duplicate_address_items(const std::vector<duplicate_address_group>& groups) {
  std::vector<duplicate_address_item> items;
  // The limit applies to the groups looked at, not to those offered: a skipped group among the
  // first four is not replaced by the fifth.
  const size_t shown = std::min<size_t>(groups.size(), 4);
  for (size_t i = 0; i < shown; ++i) {
    const duplicate_address_group& g = groups[i];
    if (g.address <= 0 || !g.awake_device) continue;
    const std::string head = "Change address for device n" + std::to_string(g.address) + ", CPU ID ";
    // The group index is the position in the input, not in the menu. If group 0 is skipped, the
    // first item carries group 1, so the caller can look the group up directly.
    items.push_back({int32_t(i), -1, head + g.connected_cpu_id + " (currently connected)"});
    for (size_t j = 0; j < g.units.size(); ++j) {
      const std::array<uint8_t, 3>& u = g.units[j];
      if (u == std::array<uint8_t, 3>{}) continue;
      items.push_back({int32_t(i), int32_t(j), head + cpu_id_hex(u.data())});
    }
  }
  return items;
}

}  // namespace vz
