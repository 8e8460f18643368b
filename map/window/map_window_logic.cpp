/*
 * Decides what the map window shows and when, without touching a widget: callers pass in state and
 * the current time, and get back a number, a verdict or a text. Small classes keep what must
 * survive between calls, such as a slide position, a due time or a notice count, and move on only
 * when their step, tick or check method is called. The rest are plain functions of their
 * arguments. An empty string or an empty optional means there is nothing to show or do. Several
 * timers use the time 0 to mean "not running", so the clock passed in must not read 0 at a real
 * event.
 */
#include "map/window/map_window_logic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/colors.h"
#include "tessaro.h"

namespace vz {

// Raising the rate to at least 1 also prevents a division by zero. A rate of 30 gives 33 ms; above
// 1000 the result would be 0.
int map_refresh_interval_ms(int rate) { return 1000 / std::max(rate, 1); }

// A last frame time of 0 means no data frame has been painted yet, so the first may go out at
// once. The remainder is rounded up so that a timer set to it does not fire before the interval
// ends: with a 0.1 s interval, a frame at 5.0 and now at 5.0304, 69.6 ms remain and the result is
// 70.
int frame_pacer::wait_ms(double now) const {
  if (last_data_frame_ == 0) return 0;
  const double left = last_data_frame_ + interval_ - now;
  // A microsecond's leeway keeps the sums' rounding from adding a millisecond.
  return left <= 1e-6 ? 0 : int(std::ceil(left * 1000.0 - 1e-3));
}

bool tshowhide_panel::set_shown(bool hidden) {
  if (hidden == hidden_) return false;
  hidden_ = hidden;
  return true;
}

// Hiding runs 0, 29, 58, 87, 100 and showing runs 100, 71, 42, 13, 0, so a full slide takes four
// steps. A change of direction midway continues from the current position. The false result at
// either end tells the caller that the slide is over.
bool tshowhide_panel::step() {
  if (hidden_) {
    if (position_ >= 100) return false;
    position_ = std::min(position_ + 29, 100);
  } else {
    if (position_ <= 0) return false;
    position_ = std::max(position_ - 29, 0);
  }
  return true;
}

int tshowhide_panel::visible_size(int full) const {
  const int size = int(std::lround((100.0 - position_) * full / 100.0));
  // The upper bound is kept at 0 or more because std::clamp requires ordered bounds; a negative
  // full size therefore gives 0. At position 29 a 200 pixel panel shows 142.
  return std::clamp(size, 0, std::max(full, 0));
}

tshowhide_panel& side_panels::operator[](side_panel p) {
  switch (p) {
    case side_panel::left: return left;
    case side_panel::right: return right;
    case side_panel::bottom: return bottom;
    case side_panel::top: break;
  }
  return top;
}

bool full_map_shows_all(const side_panels& panels) {
  return panels.left.hidden() || panels.right.hidden() || panels.bottom.hidden();
}

bool screen_freeze::toggle(bool zoomable) {
  frozen_ = !frozen_;
  zoomable_ = zoomable;
  return frozen_;
}

// The notice counter restarts when a request arrives while the screen is not frozen, not in
// toggle. In a plain freeze the first request still invalidates the picture; the second brings the
// count to 2, which sets notice_done_, ends invalidation and lets reuse_picture return true. A
// zoomable freeze keeps invalidating and carries its notice on every request.
screen_freeze::repaint screen_freeze::on_repaint_request() {
  repaint r;
  if (!frozen_) {
    notice_count_ = 0;
  } else {
    if (notice_count_ < 3 || zoomable_) r.notice = zoomable_ ? "SCREEN IS FROZEN (ZOOMABLE)" : "SCREEN IS FROZEN";
    ++notice_count_;
  }
  notice_done_ = notice_count_ >= 2;
  r.invalidate = !(notice_done_ && !zoomable_);
  return r;
}

bool delayed_click::due(double now) {
  // The wait must be exceeded, not just reached, and clearing the pending time makes the click
  // fire only once.
  if (pending_ == 0 || now - pending_ <= kDelay) return false;
  pending_ = 0;
  return true;
}

void map_notice::show(const std::string& l1, const std::string& l2, int seconds, uint32_t c, int size) {
  changed = l1 != line1 || l2 != line2;
  line1 = l1.substr(0, 255);
  line2 = l2.substr(0, 255);
  half_seconds = seconds * 2;
  colour = c;
  font_size = size;
}

// Only lengthens a notice that is still showing: it never shortens one or revives one that has run
// out. With 4 half seconds left, extending to 5 seconds gives 10.
void map_notice::extend(int seconds) {
  if (half_seconds > 0 && half_seconds < seconds * 2) half_seconds = seconds * 2;
}

bool map_notice::count_down() {
  if (half_seconds <= 0) return false;
  return --half_seconds == 0;
}

namespace {

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  // Text made only of spaces has no first character to cut from, and substr would throw on npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// One table row of a hint, reduced to its value and marked when it is the current one.
std::string table_cell(const std::string& line) {
  std::string row = trimmed(line);
  const auto number_end = row.find(") ");
  // Only a bracket within the first four characters counts as row numbering, so a ") " later in
  // the value is left alone. "12) 9600 <- current" becomes "[9600]".
  if (number_end != std::string::npos && number_end >= 1 && number_end <= 3) row = row.substr(number_end + 2);
  bool marked = false;
  for (const char* marker : {"<- current", "(now)"}) {
    const auto at = row.find(marker);
    if (at != std::string::npos) {
      row = trimmed(row.substr(0, at));
      marked = true;
    }
  }
  if (!row.empty() && row[0] == '>') {
    row = trimmed(row.substr(1));
    marked = true;
  }
  return marked ? "[" + row + "]" : row;
}

}  // namespace

std::string device_hover_hint(const device_hint_facts& f) {
  if (!f.known || !f.awake || !(f.mobile || f.stationary)) return {};
  char tail[96];
  std::snprintf(tail, sizeof tail, ", Voltage= %.2f V, RSSI= %ld dBm. Click to select", f.voltage, std::lround(f.rssi));
  return std::string(f.mobile ? "Mobile beacon " : "Stationary beacon ") + "n" + std::to_string(f.address) + tail;
}

std::string service_zone_point_hint(int32_t submap) { return "Service zone point of submap" + std::to_string(submap); }

std::string reformat_hint_text(const std::string& text) {
  std::vector<std::string> out;
  std::string gathered;
  bool gathering = false;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A row needs something after its two spaces. Consecutive rows gather into one output line,
    // which the next ordinary or blank line closes. "Rate", "  1) 9600", "  2) 19200 <- current"
    // gives "Rate" and then "9600 | [19200]".
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0) {
      gathered += (gathering ? " | " : "") + table_cell(line);
      gathering = true;
      continue;
    }
    if (gathering) out.push_back(gathered), gathered.clear(), gathering = false;
    if (!trimmed(line).empty()) out.push_back(line);
  }
  if (gathering) out.push_back(gathered);
  std::string joined;
  // The limit applies after gathering, so a whole table counts as one of the three lines.
  for (size_t i = 0; i < out.size() && i < 3; ++i) joined += (i ? "\r\n" : "") + out[i];
  return joined;
}

// Replaces whatever hint was waiting; there is no queue.
void map_hint_service::schedule(const std::string& text, int id, double delay, double now) {
  due_ = now + delay;
  text_ = text;
  id_ = id;
}

void map_hint_service::show(bool show, const std::string& text, int id, double now) {
  if (show)
    schedule(text, id, 0.3, now);
  else
    withdraw(id);
}

void map_hint_service::withdraw(int id) {
  // The id check keeps one caller from removing a hint that another has put up since.
  if (id == id_) cancel();
}

void map_hint_service::cancel() {
  due_ = 0;
  id_ = 0;
  visible_ = false;
}

std::optional<std::string> map_hint_service::tick(double now) {
  if (due_ == 0 || now < due_) return std::nullopt;
  due_ = 0;
  visible_ = true;
  return reformat_hint_text(text_);
}

pixel_t map_background_color(pixel_t background, pixel_t tint) {
  if (tint == 0) return background;
  return color_blend(background, tint, 0.9f);
}

std::optional<offset_shift> resize_offset_shift(int old_w, int old_h, int new_w, int new_h) {
  if (old_w <= 50 || old_h <= 50 || new_w <= 50 || new_h <= 50) return std::nullopt;
  if (old_w == new_w && old_h == new_h) return std::nullopt;
  // The two axes take opposite signs: growing from 800 x 600 to 1000 x 700 gives dx -100 and dy
  // 50.
  return offset_shift{-(new_w - old_w) / 2.0, (new_h - old_h) / 2.0};
}

std::optional<std::string> device_state_label(const reference_device& d) {
  if (!d.exists || !d.active) return std::nullopt;
  if (d.intermediate_firmware) return "INTERMEDIATE firmware. Flash the full firmware via the \"Firmware\" menu";
  if (d.bootloader) return "Bootloader. Use \"Firmware\" menu.";
  return std::nullopt;
}

bool reference_link_lost(const reference_device& d, bool floorplan_shown, bool benches_hidden, bool busy) {
  if (busy) return false;
  bool lost = d.exists && d.link_stale && !d.sleeping && !floorplan_shown;
  if (lost && d.stream_positions && d.stationary_beacon) lost = benches_hidden;
  // A closed port counts as lost even when no device exists, since the device conditions affect
  // only the first half.
  return lost || !d.main_port_open;
}

std::array<uint8_t, 32> robots_sleeping_bits(const std::vector<robot_sleep_facts>& robots) {
  std::array<uint8_t, 32> bits{};
  // The list holds 256 bits and bit 0 stays clear, which leaves room for 255 robots; later ones
  // are ignored. Index 8 becomes bit 9, which is mask 2 in byte 1.
  const size_t n = std::min<size_t>(robots.size(), 255);
  for (size_t i = 0; i < n; ++i) {
    const robot_sleep_facts& r = robots[i];
    if (!r.record_active || !r.record_sleeping) continue;
    if (r.address < 0 || !r.device_exists || !r.device_sleeping) continue;
    const size_t bit = i + 1;
    bits[bit / 8] |= uint8_t(1u << (bit % 8));
  }
  return bits;
}

bool test_unit_matches(test_unit_kind kind, const test_unit& u) {
  switch (kind) {
    case test_unit_kind::modem: return !u.robot && device_type_is_modem(u.type_code);
    case test_unit_kind::robot: return u.robot;
    // A lumetor whose hardware code byte is 0: the plain build the bench is made for.
    case test_unit_kind::lumetor: return !u.robot && device_type_is_lumetor(u.type_code) && u.hardware_code == 0;
    case test_unit_kind::gravik_lumetor:
      return !u.robot && device_type_is_gravik_lumetor(u.type_code) && !u.receiver_only;
    case test_unit_kind::gravik_rx: return !u.robot && device_type_is_gravik_lumetor(u.type_code) && u.receiver_only;
  }
  return false;
}

std::optional<test_unit> choose_test_unit(test_unit_kind kind, const std::optional<test_unit>& selected,
                                          const std::vector<test_unit>& units) {
  // The selected unit is taken even when it is asleep; only the search below requires an awake
  // one.
  if (selected && test_unit_matches(kind, *selected)) return selected;
  for (const test_unit& u : units)
    if (u.awake && test_unit_matches(kind, u)) return u;
  return std::nullopt;
}

const char* test_unit_missing_text(test_unit_kind kind) {
  switch (kind) {
    case test_unit_kind::modem: return "Modem for test not found";
    case test_unit_kind::robot: return "Robot for test not found";
    case test_unit_kind::lumetor: return "Lumetor for test not found";
    case test_unit_kind::gravik_lumetor: return "Gravik Lumetor for test not found";
    case test_unit_kind::gravik_rx: return " Gravik RX for test not found";
  }
  return "";
}

bool accumulated_log_downloads::take(int32_t address) {
  // A requested reset takes effect here, before the address is checked, so even a call with an
  // address out of range uses it up.
  if (reset_) {
    done_.fill(false);
    reset_ = false;
  }
  if (address < 0 || address >= int32_t(done_.size()) || done_[size_t(address)]) return false;
  done_[size_t(address)] = true;
  return true;
}

int parse_cell_value(const std::string& text) {
  const std::string t = trimmed(text);
  int value = -1;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole trimmed text must be consumed, so "12a", "1 2", "+5" and numbers too large for an
  // int give -1. A typed "-1" looks the same to the caller as a failure, while "-5" comes back as
  // -5.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return -1;
  return value;
}

std::string request_counters_text(int64_t total, int64_t failed) {
  // With no requests the share is 0, which avoids dividing by zero. Otherwise it is rounded to the
  // nearest percent: 2 failures in 300 show as 1%.
  const int64_t percent = total > 0 ? int64_t(std::llround(double(failed) * 100.0 / double(total))) : 0;
  return std::to_string(total) + " total, " + std::to_string(failed) + " failed (" + std::to_string(percent) + "%)";
}

std::string line_load_text(int32_t late_answers) {
  if (late_answers <= 0) return "";
  return "Line overloaded: " + std::to_string(late_answers) +
         (late_answers == 1 ? " answer" : " answers") +
         " came too late behind the stream in 3 s and were dropped - stream fewer kinds or use a faster line";
}

void typed_value_commit::track(int box, const std::string& text, double now) {
  box_ = box;
  initial_ = last_ = text;
  changed_ = now;
}

typed_value_commit::verdict typed_value_commit::check(const std::string& text, bool has_focus, bool force,
                                                      double now) {
  if (box_ < 0) return verdict::none;
  // Losing the focus applies the text even if it never changed, and a forced check moves the focus
  // on whether or not the box still has it.
  if (!has_focus || force) {
    box_ = -1;
    return force ? verdict::apply_and_move : verdict::apply;
  }
  if (text != last_) {
    last_ = text;
    changed_ = now;
  }
  // The quiet time runs from the look that noticed the latest change, and each further change
  // restarts it. Text typed back to its initial value does not fire.
  if (text != initial_ && now - changed_ > kQuiet) {
    box_ = -1;
    return verdict::apply_and_move;
  }
  return verdict::none;
}

int32_t submap_wheel_turn(int delta, bool shift) {
  const int32_t step = shift ? 10 : 100;
  return delta > 0 ? step : -step;
}

std::string location_rate_text(int index, double actual_hz, int tolerance_pct) {
  static constexpr double kRequested[] = {0.5, 1, 2, 4, 8, 12, 16};
  // Written as a negation so that a NaN rate is turned away too.
  if (!(actual_hz > 0)) return "";
  char text[160];
  if (index == 7) {
    if (actual_hz >= 12) return "";
    std::snprintf(text, sizeof text, "Location update rate 16+: as fast as content allows, actual %.1f Hz", actual_hz);
    return text;
  }
  if (index < 0 || index > 6) return "";
  const double requested = kRequested[index];
  // The band scales with the requested rate: at 8 Hz and 10 percent it is 0.8 Hz either way, so
  // 7.5 is accepted and 7.0 is reported.
  if (std::abs(actual_hz - requested) <= requested * tolerance_pct / 100.0) return "";
  std::snprintf(text, sizeof text,
                "Location update rate: requested %.1f Hz, actual %.1f Hz - rounded to the fusion cycle (see Help)",
                requested, actual_hz);
  return text;
}

std::string clock_mismatch_text(double difference_ms, int alarm_ms) {
  if (alarm_ms <= 0 || std::abs(difference_ms) <= alarm_ms) return "";
  char text[128];
  // The sign is printed apart from the magnitude so that positive differences carry a plus: -1500
  // ms against a limit of 500 reads "-1.50 s".
  std::snprintf(text, sizeof text, "Clock mismatch: rovik frames vs modem fixes %s%.2f s - curves and player invalid",
                difference_ms >= 0 ? "+" : "-", std::abs(difference_ms) / 1000);
  return text;
}

}  // namespace vz
