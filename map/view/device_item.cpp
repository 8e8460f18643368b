/*
 * Turns the fixes of one device into a stored map position, a coloured dot on the view's track
 * path and messages on the position outputs, and steps the item's heading turn and glide. A live
 * fix passes the device record and the position rules, then sets the map position, then the dot,
 * and last the outputs; it can stop at several points on the way. Extra data for a fix, such as
 * its stamp or the gap-filled mark, travels in member fields that must be set before the update
 * call and are cleared afterwards. Polled submap positions and replayed fixes take shorter paths
 * of their own without the live quality rules.
 */
#include "map/view/device_item.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/settings/global_params.h"
#include "base/util/colors.h"
#include "base/util/mono_clock.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr color_t kBeaconColour = 0x008000;
constexpr color_t kRovikColour = 0xFF0000;
constexpr color_t kGreen = 0x00FF00;
// Colours keep red in the low byte, as profile_colour packs them: this one is red 0x9A, green
// 0x20, blue 0xA0.
constexpr color_t kInertialColour = 0xA0209A;
// The robot display level from which a robot's own device leaves no track.
constexpr int32_t kRobotOnlyLevel = 3;
constexpr double kDaySeconds = 86400;

// Dot reach of a fix: a normal dot, a low-quality dot, none.
enum dot_reach { kReachNone = 0, kReachLowQuality = 1, kReachNormal = 2 };

// The comparison is exact: an all-zero point stands for "no position" in the inertial and submap
// updates.
bool is_origin(const tvector_3d& p) { return p.x == 0 && p.y == 0 && p.z == 0; }

// 1..4 for the highest of flag bits 4..7, 0 when none is set.
int special_colour_of(uint32_t flags) {
  // Searched from the top, so the highest bit wins: flags 0x50 have bits 4 and 6 set and give 3.
  for (int k = 7; k >= 4; --k)
    if (flags & (1u << k)) return k - 3;
  return 0;
}

// Special 0 hands the caller's colour back unchanged, so callers can pass every fix through here.
color_t special_colour(int special, color_t colour, map_position_rules& rules) {
  switch (special) {
    case 1: return rules.smooth_track_colour();
    case 2:
      return kColourOrange;
    case 3: return kGreen;
    case 4:
      return kColourOrange;
    default: return colour;
  }
}

}  // namespace

// Mixes the anchors (0,0,255), (180,100,240) and (110,30,90) with weights d, c and b. For n = 5
// all three weights are 1/3, which gives red 97, green 43, blue 195. Below 999 only n % 16
// matters, so the colours repeat every 16 profiles.
color_t profile_colour(int32_t n) {
  if (n < 0) n = 0;
  double c, b;
  if (n >= 999) {
    // n = 1036 is 37 past the start, so c = 1/31 and b = 5/31; n = 999 itself gives the plain
    // first anchor.
    c = double((n - 999) / 32) / 31.0;
    b = double((n - 999) % 32) / 31.0;
  } else {
    c = double(n % 4) / 3.0;
    b = double((n / 4) % 4) / 3.0;
  }
  // c + b can exceed 1 (n = 15 gives 1 + 1); the first anchor then drops out, and the clamp in
  // channel catches sums such as red 290.
  const double d = std::max(0.0, 1.0 - c - b);
  auto channel = [&](double first, double second, double third) {
    return color_t(std::clamp(std::lround(d * first + c * second + b * third), 0L, 255L));
  };
  const color_t r = channel(0, 180, 110), g = channel(0, 100, 30), bl = channel(255, 240, 90);
  return r | g << 8 | bl << 16;
}

tdrawitem_ultrasound_beacon_calc::tdrawitem_ultrasound_beacon_calc(trobot_map_view* owner, int32_t address,
                                                                   uint8_t key, int32_t order_index)
    : tdrawitem_map_object(owner, {}, kNoHeading), order_index(order_index), address_(address), key_(key) {
  const double now = mono_now();
  // The first fix measures its period from the creation of the item, while the last pack counts as
  // a day old.
  last_fix_time = now;
  last_pack_time = now - kDaySeconds;
}

// Takes no lock itself: update_device_position and update_from_player call it with position_lock
// already held. A pinned item drops the new position silently.
void tdrawitem_ultrasound_beacon_calc::store_map_position(const tvector_3d& p) {
  if (!pinned) map_position_ = p;
}

void tdrawitem_ultrasound_beacon_calc::set_map_position(const tvector_3d& p) {
  if (owner()) {
    std::lock_guard lock(owner()->position_lock);
    store_map_position(p);
  } else {
    store_map_position(p);
  }
}

tvector_3d tdrawitem_ultrasound_beacon_calc::map_position() const {
  if (owner()) {
    // The copy is made under the lock, so x, y and z come from the same write.
    std::lock_guard lock(owner()->position_lock);
    return map_position_;
  }
  return map_position_;
}

tvector_3d tdrawitem_ultrasound_beacon_calc::shown_position() const {
  // glide_current holds a point of the present glide only after its first glide_step; until then
  // the ordinary position is shown.
  return glide_end != 0 && gliding ? glide_current : get_position();
}

// ---- Position updates ----

void tdrawitem_ultrasound_beacon_calc::update_device_position(float x, float y, float z, uint8_t status,
                                                              uint8_t quality_byte, uint32_t flags,
                                                              bool not_current) {
  // Taken and cleared before the first return, so that a dropped fix cannot pass its stamp on to
  // the next one.
  const int64_t stream_time = pending_stream_time;
  const int32_t stream_kind = pending_stream_kind;
  pending_stream_time = 0;
  pending_stream_kind = 0;
  trobot_map_view* view = owner();
  if (!view) return;
  map_view_links& links = view->links();
  // While the log player holds the map its replay owns the items: a live fix would move the
  // item away from the replayed position and put live dots among the replayed track.
  if (links.track_facts->log_player_active()) return;
  // The record is looked up afresh for each fix; an address without a record ends the update here.
  map_device_state dev;
  if (!links.devices->device_state(address_, dev)) return;
  map_position_rules& rules = *links.positions;

  double now = mono_now();
  // A repeated old position does not count as a sign of life.
  if (!not_current) last_update_time = now;
  is_rovik = dev.rovik;
  fresh = true;
  // A special colour makes the fix a plain stream fix; a repeated fix keeps its mark.
  const bool not_new = flags & kFixNotNew;
  // A special colour replaces the whole flags word, so the inertial, no-dot and permanent bits are
  // lost, while not_new was read before and survives. Flags 0x112 become 0x1 with special 1 and
  // keep_shown still true.
  const int special = special_colour_of(flags);
  if (special) flags = kFixStream;
  const bool keep_shown = (flags & kFixKeepShown) || not_new;
  // Metres become whole millimetres, 1.25 giving 1250. The row is written ahead of the hold and
  // quality rules, so it also lists fixes that go no further.
  rules.write_coordinates_row(address_, int32_t(std::lround(double(x) * 1000)), int32_t(std::lround(double(y) * 1000)));

  now = mono_now();
  no_fix_yet = false;
  bool accepted = true;
  int reach = kReachNormal;
  bool dot_wanted = false;
  color_t dot_colour = 0;
  if (dev.rovik) {
    // A held device stops here, before the fix is counted and before its position or fix times
    // change.
    if (rules.position_hold(address_)) return;
    dot_colour = dev.marker_colour;
    dot_wanted = true;
    // Only a rovik is judged by quality; other devices keep the normal reach. A poor fix turns
    // orange and shows in track mode 0, and in other modes it is hidden and leaves no dot.
    if (int32_t(quality_byte) < rules.quality_threshold()) {
      dot_colour = kColourOrange;
      reach = rules.track_show_mode() == 0 ? kReachLowQuality : kReachNone;
    }
    // In submap mode update_submap_position draws the dots, coloured by submap.
    if (rules.submap_mode_on()) dot_wanted = false;
  }
  const bool inertial = flags & kFixInertial;
  if (inertial && !rules.inertial_fixes_accepted()) accepted = false;
  const bool ultrasound = flags & kFixStream;
  links.feed->count(dev.rovik, ultrasound, inertial, status & 0x08, not_current, special);
  // Only new ultrasound fixes without a special colour reach the motion check, and none while a
  // map file is loading.
  if (dev.rovik && ultrasound && !inertial && !not_current && special == 0 && !links.feed->map_file_loading())
    links.feed->motion_check(address_, x, y);
  // In this mode the fix has been counted but moves nothing: fix times, map position, dots and
  // outputs stay as they were.
  if (dev.location_mode == 2) {
    fresh = false;
    return;
  }
  const tvector_3d p{x, y, z};
  if (dev.rovik && accepted) {
    // Period and step must be taken before last_fix_time and last_fix are overwritten. Fixes at
    // 10.0 and 10.125 s give a period of 0.125 and expect the next at 10.25.
    fix_period = now - last_fix_time;
    fix_step = vector_3d_sub(p, last_fix);
    last_fix_time = now;
    next_fix_time = now + fix_period;
    last_fix = p;
  }
  if (!keep_shown) {
    std::lock_guard lock(view->position_lock);
    // Within kInertialHold of an inertial move the ultrasound position is not stored, so the item
    // does not jump between the two sources. Quality and visibility are still updated.
    if (accepted && !inertial && now - last_imu_move_time > kInertialHold) store_map_position(p);
    quality = quality_byte;
    position_hidden = not_current || reach == kReachNone;
  }
  // Done after the block above has released the lock, since set_map_position takes it again. The
  // time stored here starts the hold for ultrasound fixes.
  if (inertial && !is_origin(p)) {
    set_map_position(p);
    last_imu_move_time = now;
  }
  // A robot takes its map position from the fix but leaves no dot and sends no output from here.
  if (dev.robot) return;
  position_flags = status;
  if (dev.sleeping || !dev.active) return;

  if (dev.rovik && dot_wanted && rules.ultrasound_sand() && !dev.imu_sensor && !not_current && reach != kReachNone) {
    color_t colour = dot_colour;
    // Later choices override earlier ones: marker or low-quality orange, then the inertial colour,
    // then red for a bad position, then a special colour.
    if (inertial) {
      colour = gparams().imu_track_olive ? kColourOlive : kInertialColour;
      // Profile numbers start at 1 here and at 0 in profile_colour, so profile 1 gets the first
      // anchor; 16 keeps the inertial colour.
      if (rules.track_colour_by_profile() && profile_index >= 1 && profile_index != 16)
        colour = profile_colour(profile_index - 1);
    }
    if (position_flags & kStatusBadPosition) colour = kColourRed;
    colour = special_colour(special, colour, rules);
    // A device that drives a robot leaves no dots while the map shows robots only.
    const bool robot_hides = dev.drives_robot && links.draw_rules->robot_display_level() >= kRobotOnlyLevel;
    if (!(flags & kFixNoDot) && !robot_hides) add_track_dot(dev, p, inertial, colour, flags, stream_time, stream_kind);
  }

  map_position_outputs& out = *links.outputs;
  if (dev.rovik) {
    // A low-quality fix may show on the map but does not reach the outputs.
    if (!accepted || reach != kReachNormal) return;
    if (rules.position_outputs_modem()) out.rovik_position(address_, x, y, z, output_status_word(), output_angle);
    // The low byte is the address and the high byte the stored quality: address 5 with quality 90
    // gives 0x5A05. A keep-shown fix sends the quality of an earlier one.
    out.quality(uint16_t((address_ & 0xFF) | quality << 8));
  } else if (last_output_time == 0 || now - last_output_time >= kBeaconOutputInterval) {
    last_output_time = now;
    out.beacon_position(address_, x, y, z, output_status_word());
  }
}

void tdrawitem_ultrasound_beacon_calc::add_track_dot(const map_device_state& dev, const tvector_3d& p, bool inertial,
                                                     color_t colour, uint32_t flags, int64_t stream_time,
                                                     int32_t stream_kind) {
  trobot_map_view* view = owner();
  tdrawitem_dotted_path* path = view ? view->track_path() : nullptr;
  if (!path) return;
  map_view_links& links = view->links();
  if (links.positions->ai_track_window_blocks()) return;
  const int32_t kind_flag = inertial ? kDotInertialLayer : kDotUltrasoundLayer;
  float size = 0;
  // With a draw mode set and the pen drawing, no dot is added: mode 1 leaves everything to the
  // pen, other modes first hide the dots around the fix.
  if (dev.imu_draw_mode != 0 && dev.imu_drawing) {
    // The virtual pen draws by itself; its erasing mode wipes this device's dots under it.
    if (dev.imu_draw_mode == 1) return;
    path->hide_dots_near(uint8_t(address_), p, dev.imu_erase_rad_cm / 100.0, dev.imu_draw_rad_cm / 200.0);
    return;
  }
  if (dev.imu_drawing) {
    // Centimetres across become a radius in metres: 40 gives 0.2.
    size = float(dev.imu_draw_rad_cm / 200.0);
  } else if (map_device_state d0; links.devices->device_state(0, d0) && d0.quality_dot_size) {
    // The settings for quality-dependent sizes are read from the record of device 0, not from this
    // device's. The call may also fade colour, which it takes by reference.
    size = float(quality_dot_size(d0, colour));
  }
  int32_t dot_flags = kind_flag;
  if (flags & kFixPermanentDot) dot_flags += kDotNeverAges;
  uint64_t stamp = 0;
  const global_params& g = gparams();
  if (gap_filled) {
    dot_flags += kDotRestored;
    // This stamp is the key by which correct_gap_filled_dot later finds the dot to move.
    stamp = uint64_t(gap_fill_stamp);
  } else {
    // The stamp is the fix's own clock when the map's dots keep the device clock.
    if (g.map_dot_clock == "device") {
      // The stamp of a clocked inertial fix goes before the stream's; with neither, the stamp
      // stays 0.
      if (device_clock_stamp != 0)
        stamp = uint64_t(device_clock_stamp);
      else if (stream_kind == 1 && stream_time != 0)
        stamp = uint64_t(stream_time);
    }
    // The tests short-circuit, so the path is told of the update only with the setting on and for
    // an ultrasound dot.
    if (g.us_fallback_stamp && kind_flag == kDotUltrasoundLayer && path->note_position_update(address_))
      dot_flags += kDotFallbackStamp;
  }
  // The address is cut to its low byte, as in the calls that hide or move dots, so the lookups
  // match.
  path->add_dot(uint8_t(address_), p, colour, kDotLifetime, kDotNormal, -1, dot_flags, size, stamp, 0);
}

// Needs an owner, which add_track_dot has checked. The better the quality, the smaller the dot.
double tdrawitem_ultrasound_beacon_calc::quality_dot_size(const map_device_state& d0, color_t& colour) {
  constexpr double kMinSize = 0.02;
  const double m = d0.quality_dot_max_cm / 200.0;
  // With a maximum of 40 cm, m is 0.2: quality 99 gives log10(10) = 1 and a radius of 0.02, while
  // quality 0 gives 0.22, capped to 0.2.
  const double t = std::min(m, m + (kMinSize - m * std::log10(quality / 11.0 + 1)));
  const double k = d0.quality_dot_size_coef;
  // The coefficient weighs the new radius against the previous one; 1 means no smoothing. The
  // result is stored before the limits below, so they do not feed back into later dots.
  double size = k * t + (1 - k) * smoothed_dot_size;
  smoothed_dot_size = size;
  // The limit shrinks as the scale grows: 0.04 m at scale 64, 0.01 m at scale 256. The scale is
  // tested first to avoid dividing by zero.
  const double scale = owner()->transform().scale();
  // Dots smaller than the path's own radius are left to it.
  if (scale > 0 && 128 / scale * kMinSize > size) size = 0;
  if (size > 0 && size < kMinSize) size = kMinSize;
  if (size > 0) {
    // A radius of 0.02 gives a factor of 1; 0.2 with coefficient 1 gives 0.1. The floor of 0.025
    // keeps a trace of the dot's own colour.
    const double f = std::max(0.025, std::pow(kMinSize / size, d0.quality_dot_colour_coef));
    colour = color_blend(colour, owner()->links().window->background_colour(), float(f));
  }
  return size;
}

void tdrawitem_ultrasound_beacon_calc::update_device_position_clocked(float x, float y, float z,
                                                                      int64_t device_stamp) {
  // The stamp reaches add_track_dot through the member and is cleared after the call, however
  // early the update returned, so the next live fix does not inherit it.
  device_clock_stamp = device_stamp;
  update_device_position(x, y, z, 0, 100, kFixInertial, false);
  device_clock_stamp = 0;
}

void tdrawitem_ultrasound_beacon_calc::update_device_position_gap_filled(float x, float y, float z, int64_t stamp) {
  // The mark and the stamp belong together for this one call; left set, they would turn later live
  // dots into restored ones.
  gap_filled = true;
  gap_fill_stamp = stamp;
  update_device_position(x, y, z, 0, 100, kFixInertial, false);
  gap_filled = false;
  gap_fill_stamp = 0;
}

void tdrawitem_ultrasound_beacon_calc::update_submap_position(float x, float y, float z, uint8_t submap,
                                                              int32_t default_slot, uint32_t lifetime_ms) {
  const double now = mono_now();
  fresh = true;
  // Expired slots are swept only when the flag asks for it; a slot with expiry 0 is kept.
  if (submap_slots_dirty) {
    submap_slots_dirty = false;
    for (int i = 0; i < kSubmapSlots; ++i) {
      submap_slot& s = submap_slots[size_t(i)];
      if (s.submap != 0 && s.expiry != 0 && s.expiry < now) {
        s = {};
        submap_positions[size_t(i)] = {};
      }
    }
  }
  // Takes the first slot that is free or already holds this submap. Submap 0, or a table with no
  // such slot, falls back to default_slot, and an index out of range ends the update with nothing
  // stored.
  int slot = -1;
  if (submap != 0)
    for (int i = 0; i < kSubmapSlots && slot < 0; ++i)
      if (submap_slots[size_t(i)].submap == submap || submap_slots[size_t(i)].submap == 0) slot = i;
  if (slot < 0) slot = default_slot;
  if (slot < 0 || slot >= kSubmapSlots) return;
  const tvector_3d p{x, y, z};
  // A submap that reports the origin has no position, so its slot is marked free.
  if (submap != 0 && is_origin(p)) submap = 0;
  submap_positions[size_t(slot)] = p;
  // A slot lives twice the given lifetime: 5000 ms expire after 10 s, and 0 leaves the expiry at
  // 0.
  submap_slots[size_t(slot)] = {submap, lifetime_ms == 0 ? 0 : now + 2.0 * lifetime_ms / 1000.0};
  position_hidden = false;
  trobot_map_view* view = owner();
  if (!view || !view->links().positions->submap_mode_on()) return;
  // The dot takes the colour of the submap that computed it.
  color_t colour = kColourBlue;
  // Submap numbers start at 1 and the colour lookup at 0, so submap 3 asks for index 2. Blue is
  // set again because a failed lookup may have touched colour.
  if (submap != 0 && !view->links().submaps->submap_colour(submap - 1, colour)) colour = kColourBlue;
  // These dots are filed under address 0, not under this device's own address.
  if (tdrawitem_dotted_path* path = view->track_path())
    path->add_dot(0, p, colour, kDotLifetime, kDotNormal, -1, 0, 0, 0, 0);
}

void tdrawitem_ultrasound_beacon_calc::update_from_player(float x, float y, float z, uint32_t flags,
                                                          bool not_current, int32_t colour_hint,
                                                          bool player_running) {
  trobot_map_view* view = owner();
  if (!view) return;
  map_position_rules& rules = *view->links().positions;
  const double now = mono_now();
  // Unlike in the live update, a repeated position here makes the item not fresh.
  fresh = !not_current;
  if (!not_current) last_update_time = now;
  is_rovik = true;
  const int special = special_colour_of(flags);
  if (special) flags = kFixStream;
  const bool inertial = flags & kFixInertial;
  no_fix_yet = false;
  const tvector_3d p{x, y, z};
  // The times are those of the replay, not of the recording, so the period follows the speed of
  // playback.
  fix_period = now - last_fix_time;
  fix_step = vector_3d_sub(p, last_fix);
  last_fix_time = now;
  next_fix_time = now + fix_period;
  last_fix = p;
  {
    std::lock_guard lock(view->position_lock);
    // Replayed fixes skip the inertial hold: each one is stored unless the item is pinned.
    store_map_position(p);
    quality = 100;
    position_hidden = not_current;
  }
  position_flags = 0;
  // A repeated position has moved and hidden the item by now, but leaves no dot.
  if (not_current) return;
  map_device_state dev;
  // A log may name a device that has no record; its track is then red.
  color_t colour = view->links().devices->device_state(address_, dev) ? dev.marker_colour : kColourRed;
  if (inertial) colour = kInertialColour;
  colour = special_colour(special, colour, rules);
  // Applied last, so hint 2 overrides even a special colour.
  if (colour_hint == 2) colour = kGreen;
  if (tdrawitem_dotted_path* path = view->track_path())
    path->add_dot(uint8_t(address_), p, colour, player_running ? int32_t(kDotLongLife) : kDotLifetime, kDotNormal,
                  -1, player_running ? kDotNeverAges : 0, 0, 0, 0);
}

void tdrawitem_ultrasound_beacon_calc::take_pending_stream_time(int64_t& stamp_ms, int32_t& kind) {
  // Reading empties the stamp, so a second call, or the next live fix, gets zeros.
  stamp_ms = pending_stream_time;
  kind = pending_stream_kind;
  pending_stream_time = 0;
  pending_stream_kind = 0;
}

bool tdrawitem_ultrasound_beacon_calc::correct_gap_filled_dot(int64_t stamp, float x, float y, float z) {
  trobot_map_view* view = owner();
  tdrawitem_dotted_path* path = view ? view->track_path() : nullptr;
  return path && path->move_fix_dot(uint8_t(address_), uint64_t(stamp), {x, y, z});
}

// ---- Timed marks ----

void tdrawitem_ultrasound_beacon_calc::take_position_report(const tvector_3d& metres) {
  reported_position = metres;
  report_time = mono_now();
  // Only the latest report is kept: a second one before the next draw replaces the first.
  report_pending = true;
}

void tdrawitem_ultrasound_beacon_calc::set_timed_mark(int index, int32_t kind, float x1, float y1, float x2,
                                                      float y2, double expiry, color_t colour,
                                                      const std::string& text1, const std::string& text2,
                                                      const std::string& text3, int32_t line_width) {
  if (index < 0 || index >= kTimedMarks) return;
  timed_mark& m = timed_marks[size_t(index)];
  m.kind = kind;
  m.x1 = x1, m.y1 = y1, m.x2 = x2, m.y2 = y2;
  // An absolute time on the mono_now() clock, the one extend_timed_mark compares with.
  m.expiry = expiry;
  m.colour = colour;
  m.texts[0] = text1.substr(0, kMarkTextMax);
  m.texts[1] = text2.substr(0, kMarkTextMax);
  m.texts[2] = text3.substr(0, kMarkTextMax);
  m.line_width = line_width;
}

void tdrawitem_ultrasound_beacon_calc::extend_timed_mark(int index, double seconds) {
  if (index < 0 || index >= kTimedMarks) return;
  const double until = mono_now() + seconds;
  double& expiry = timed_marks[size_t(index)].expiry;
  // Never shortens a mark: at time 100 an extension by 5 s leaves an expiry of 120 alone.
  if (until > expiry) expiry = until;
}

// ---- Heading and glide ----

bool tdrawitem_ultrasound_beacon_calc::drop_heading_if_none() {
  // Zero in heading_time means that no heading has come since the start or the last
  // restart_heading.
  if (heading_time == 0) heading_valid = false;
  return heading_time != 0;
}

void tdrawitem_ultrasound_beacon_calc::turn_heading(float target_degrees, double seconds) {
  // Starts from the heading as it stands, so a turn begun during another goes on without a jump.
  heading_from = heading;
  heading_to = target_degrees;
  heading_turn_start = mono_now();
  heading_turn_end = heading_turn_start + seconds;
}

void tdrawitem_ultrasound_beacon_calc::heading_step(double now) {
  if (heading_turn_end == 0) return;
  const double span = heading_turn_end - heading_turn_start;
  // A turn of no length gets 2, which ends it in this step and avoids a division by zero.
  const double f = span > 0 ? (now - heading_turn_start) / span : 2;
  if (f > 1) {
    heading_turn_end = 0;
    // Sets the exact target, free of rounding from the trigonometry.
    heading = heading_to;
    return;
  }
  // The direction of the weighted sum of the two unit vectors: the shorter way round.
  const double a = heading_from * std::numbers::pi / 180, b = heading_to * std::numbers::pi / 180;
  // Halfway from 350 to 10 degrees the y parts cancel and the result is 0, where averaging the
  // numbers would give 180. Results lie between -180 and 180.
  const double x = (1 - f) * std::cos(a) + f * std::cos(b), y = (1 - f) * std::sin(a) + f * std::sin(b);
  heading = float(std::atan2(y, x) * 180 / std::numbers::pi);
}


void tdrawitem_ultrasound_beacon_calc::set_heading(float degrees, bool show) {
  heading = degrees;
  heading_time = mono_now();
  // A false show leaves the arrow as it is and does not switch it off.
  if (show) heading_valid = true;
}

void tdrawitem_ultrasound_beacon_calc::take_imu_attitude(bool reverse, float heading_degrees, bool moving,
                                                         int32_t control_returns) {
  imu_heading_available = imu_fresh = true;
  imu_time = mono_now();
  imu_reverse = reverse;
  // Any change of the count matters, not only a rise. It is noted even when the setting or the
  // reverse flag rules it out, so the same return is not taken up by a later record.
  if (control_returns != control_returns_seen) {
    control_returns_seen = control_returns;
    if (gparams().ctl_heading_from_rovik && control_returns > 0 && !reverse) moved = true;
  }
  if (moving) moved = true;
  // A reverse heading is kept apart and does not touch heading or its time.
  if (reverse)
    reverse_heading = heading_degrees;
  else
    set_heading(heading_degrees, false);
}

// control_returns_seen is kept on purpose of the comparison in take_imu_attitude: an unchanged
// count must not mark the device as moving again.
void tdrawitem_ultrasound_beacon_calc::restart_heading() {
  heading_valid = heading_seen = heading_waiting = moved = false;
  heading_time = 0;
  heading_turn_start = heading_turn_end = 0;
  imu_heading_available = imu_fresh = false;
}

void tdrawitem_ultrasound_beacon_calc::glide_to(const tvector_3d& target, double seconds, double threshold) {
  const tvector_3d m = map_position();
  // Only the horizontal distance counts; a change in height alone starts no glide.
  if (std::hypot(target.x - m.x, target.y - m.y) < threshold) return;
  // A new glide starts at the map position, but one that interrupts a running glide starts at the
  // point reached. If that glide has had no step yet, its starting point is kept.
  if (glide_end == 0)
    glide_from = m;
  else if (gliding)
    glide_from = glide_current;
  glide_target = target;
  glide_start = mono_now();
  glide_end = glide_start + seconds;
  gliding = false;
}

void tdrawitem_ultrasound_beacon_calc::glide_step(double now) {
  if (glide_end == 0) return;
  if (now > glide_end) {
    glide_end = 0;
    gliding = false;
    return;
  }
  const double span = glide_end - glide_start;
  // A glide of no length counts as complete, which avoids a division by zero.
  const double u = span > 0 ? (now - glide_start) / span : 1;
  // Eases in and out: u = 0, 0.25, 0.5 and 1 give c = 0, about 0.15, 0.5 and 1.
  const double c = (std::sin(u * std::numbers::pi - std::numbers::pi / 2) + 1) / 2;
  glide_current = vector_3d_add(vector_3d_scale(glide_target, c), vector_3d_scale(glide_from, 1 - c));
  gliding = true;
  set_position(glide_current);
  set_map_position(glide_current);
}

uint32_t tdrawitem_ultrasound_beacon_calc::output_status_word() const {
  uint32_t word = 0;
  // Devices other than a rovik report 0 whatever their flags; a hidden rovik with a bad position
  // reports 6.
  if (!is_rovik) return word;
  if (position_hidden) word |= 2;
  if (position_flags & kStatusBadPosition) word |= 4;
  return word;
}

}  // namespace vz
