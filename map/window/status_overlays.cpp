/*
 * Builds the strings and colours of the map's status texts from plain fact structures. Each
 * function depends on its arguments alone, except that robot_alarm also moves the caller's hold
 * time, which must therefore be kept between calls. The alarm functions return nothing when there
 * is nothing to show, and the two device alarms pass their text through with_battery so that
 * battery trouble overrides the wording or colour. The remaining functions format readouts and
 * place the bottom texts.
 */
#include "map/window/status_overlays.h"

#include <cstdio>
#include <ctime>

#include "base/strings/string_table.h"
#include "base/util/colors.h"

namespace vz {

namespace {

// In the 0x00BBGGRR order: blue C0, green 65, red 15.
constexpr uint32_t kPlayerBlue = 0xC06515;
// 1 January 2020, 00:00 UTC.
constexpr int64_t k2020Ms = 1577836800000LL;

std::string beacon_name(const beacon_facts& b) { return "n" + std::to_string(b.address); }

// The low-battery forms of a device alarm: the deep sleep replaces the text, a low battery
// adds the suffix; both are red.
overlay_text with_battery(const device_alarm_facts& f, overlay_text t) {
  // Tested first, so it wins when both battery flags are set.
  if (f.deep_sleep_low_battery) return {ml_string(s_mf_low_power_deep_sleep), kColourRed};
  if (f.low_battery) return {t.text + ml_string(s_mf_low_power_suffix), kColourRed};
  return t;
}

}  // namespace

// The time falls into three cases: zero or less has no time to show, a modem time before 2020 is
// shown as time since reset, and anything else as a UTC date. Player mode replaces the modem time
// with the pick time, keeps its own colour throughout and appends its playing state to whichever
// text was chosen.
overlay_text clock_line(const clock_facts& f) {
  overlay_text out{"", kColourGreen};
  int64_t t = f.modem_ms;
  if (f.player_mode) {
    t = f.player_ms;
    out.colour = kPlayerBlue;
  } else if (t == 0) {
    out.colour = kColourGrey;
  }
  char buf[128];
  if (t <= 0) {
    out.text = f.no_rovik_data_text && !f.rovik_streaming ? "  no data from rovik  " : "  no modem time  ";
  } else if (t < k2020Ms && !f.player_mode) {
    out.colour = kColourGrey;
    // Hours are not wrapped into days: 90061005 ms reads 25h_01m_01s.005.
    const int64_t ms = t % 1000, s = t / 1000 % 60, m = t / 60000 % 60, h = t / 3600000;
    std::snprintf(buf, sizeof buf, "  modem time not set (Time sync) - since reset %.2lldh_%.2lldm_%.2llds.%.3lld  ",
                  static_cast<long long>(h), static_cast<long long>(m), static_cast<long long>(s),
                  static_cast<long long>(ms));
    out.text = buf;
  } else {
    const std::time_t secs = std::time_t(t / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    std::snprintf(buf, sizeof buf, "  %dY_%.2dM_%.2dD_%.2dh_%.2dm_%.2ds.%.3d  ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(t % 1000));
    out.text = buf;
  }
  if (f.player_mode) out.text += f.playing ? "(player, playing)  " : "(player, PAUSED)  ";
  return out;
}

std::string player_notice_text(int64_t pick_ms) {
  // The second modulo brings times before 1970 into the day as well: -1 becomes 86399999, shown as
  // 23:59:59.999.
  const int64_t day_ms = ((pick_ms % 86400000) + 86400000) % 86400000;
  char b[96];
  std::snprintf(b, sizeof b, "Player mode ON  %.2d:%.2d:%.2d.%.3d  (>| at the end = live)", int(day_ms / 3600000),
                int(day_ms / 60000 % 60), int(day_ms / 1000 % 60), int(day_ms % 1000));
  return b;
}

// While the write button shows, each call pushes the hold to 3 seconds ahead, so the alarm stays
// away until 3 seconds after the last such call. Beacons not in the system come before sleeping
// ones: if a is out and b sleeps, only a is named. A beacon that does not exist raises no alarm.
std::optional<overlay_text> robot_alarm(const robot_alarm_facts& f, double now, double& hold_until) {
  if (f.write_button_shown) {
    hold_until = now + 3;
    return std::nullopt;
  }
  if (now < hold_until || !f.list_exists || !f.device0_active) return std::nullopt;
  const beacon_facts &a = f.a, &b = f.b;
  const bool a_out = a.exists && !a.active, b_out = b.exists && !b.active;
  const bool a_sleeps = a.exists && a.sleeping, b_sleeps = b.exists && b.sleeping;
  if (a_out && b_out)
    return overlay_text{"Robot mobile beacons " + beacon_name(a) + ", " + beacon_name(b) + " not in system",
                        kColourBrown};
  if (a_out) return overlay_text{"Robot mobile beacon " + beacon_name(a) + " not in system", kColourBrown};
  if (b_out) return overlay_text{"Robot mobile beacon " + beacon_name(b) + " not in system", kColourBrown};
  if (a_sleeps && b_sleeps)
    return overlay_text{"Robot mobile beacons " + beacon_name(a) + ", " + beacon_name(b) + " are sleeping",
                        kColourBrown};
  if (a_sleeps) return overlay_text{"Robot mobile beacon " + beacon_name(a) + " is sleeping", kColourBrown};
  if (b_sleeps) return overlay_text{"Robot mobile beacon " + beacon_name(b) + " is sleeping", kColourBrown};
  return std::nullopt;
}

std::optional<overlay_text> sleeping_alarm(const device_alarm_facts& f) {
  if (!f.sleeping) return std::nullopt;
  return with_battery(
      f, {"n" + std::to_string(f.request_address) + ": " + ml_string(s_mf_device_sleeping), kColourBlue});
}

std::optional<overlay_text> radio_alarm(const device_alarm_facts& f) {
  // Exactly 5 seconds still shows nothing, and device 0 never gets this alarm.
  if (f.device0 || f.radio_change_waiting_s <= 5) return std::nullopt;
  return with_battery(f, {"Radio setting changed. Change modem settings to reconnect", kColourBrown});
}

// A positive distance is written in metres, followed by the failure name when the status is not 0:
// index 0, 1234 mm and status 4 give "Lidar 01: 1.234 phase fail" in grey.
overlay_text lidar_line(int index, int32_t distance_mm, int status) {
  char label[32];
  std::snprintf(label, sizeof label, "Lidar %.2d: ", index + 1);
  overlay_text out{label, kColourGreen};
  if (distance_mm > 0) {
    char metres[32];
    std::snprintf(metres, sizeof metres, "%.3f", distance_mm / 1000.0);
    out.text += metres;
  }
  if (distance_mm == 0 && status == 0) {
    out.text += "no signal";
    return out;
  }
  // Reached with status 0 only for a nonzero distance; a negative one leaves the bare label.
  if (status == 0) return out;
  out.colour = kColourGrey;
  // Without a distance only status 15 is spelled out; other failures leave the label alone in
  // grey.
  if (distance_mm > 0 || status == 15) {
    if (distance_mm > 0) out.text += ' ';
    switch (status) {
      case 1: out.text += "sigma fail"; break;
      case 2: out.text += "signal fail"; break;
      case 3: out.text += "min range fail"; break;
      case 4: out.text += "phase fail"; break;
      case 5: out.text += "hardware fail"; break;
      case 15:
        out.text += "not found";
        out.colour = kColourRed;
        break;
      default: out.text += "not measured"; break;
    }
  }
  return out;
}

std::string rovik_height_text(double metres) {
  char b[64];
  std::snprintf(b, sizeof b, "Z= %.2f", metres);
  return b;
}

std::string three_points_line(float x, float y, float z) {
  char b[128];
  std::snprintf(b, sizeof b, "X= %.2f, Y= %.2f, Z= %.2f", double(x), double(y), double(z));
  return b;
}

std::array<std::string, 3> diag_lines(int amp, int threshold, int zero) {
  return {"AMP=" + std::to_string(amp), "TH=" + std::to_string(threshold), "ZERO=" + std::to_string(zero)};
}

int overlay_base_y(int map_height, bool super_map_bar, int map_bar_top, bool submap_bar_two_rows) {
  if (super_map_bar) return map_bar_top - 30;
  // Each submap bar row takes 26 pixels: a map 800 high gives 736 with one row and 710 with two.
  return map_height - 26 * (submap_bar_two_rows ? 2 : 1) - 38;
}

}  // namespace vz
