/*
 * Decides whether two beacons can be measured and turns their receive dumps into smoothed
 * distances. validate_pair fills status and pair, measurement_request builds a request only while
 * the status is empty and a pair is set, and take_rcv_dump accepts dumps under the same condition.
 * It returns the distance without storing it; a reading enters the ring through filter_distance,
 * which judges it against the accepted ones already held. Rejected readings are stored too, and
 * this lets the filter recover after a real jump.
 */
#include "diagnostics/pairdist/pair_distance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tessaro.h"

namespace vz {

// ---- ring ----

void pair_distance_ring::clear_ring() {
  ring_ = {};
  write_index_ = 0;
  full_ = false;
}

// Until the first wrap the write index is the count; afterwards the averaging size is.
int32_t pair_distance_ring::ring_count() const {
  return std::min(full_ ? averaging_size : write_index_, kCapacity);
}

// Averages only accepted entries, summing in double to limit rounding. With none it returns false
// and leaves mean unchanged.
bool pair_distance_ring::accepted_mean(float& mean) const {
  double sum = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < ring_count(); ++i)
    if (ring_[size_t(i)].accepted) {
      sum += ring_[size_t(i)].distance;
      ++n;
    }
  if (n == 0) return false;
  mean = float(sum / n);
  return true;
}

bool pair_distance_ring::last_accepted(float& value) const {
  // Walks from the oldest held entry, so the last accepted one seen is the newest.
  const int32_t n = ring_count();
  // Once the ring is full, the next slot to be overwritten holds the oldest entry. With 4 entries
  // and write index 1 the walk visits 1, 2, 3, 0. The max avoids a division by zero.
  const int32_t oldest = full_ ? write_index_ % std::max(n, 1) : 0;
  bool found = false;
  for (int32_t k = 0; k < n; ++k) {
    const entry& e = ring_[size_t((oldest + k) % n)];
    if (e.accepted) {
      value = e.distance;
      found = true;
    }
  }
  return found;
}

filtered_distance pair_distance_ring::filter_distance(float d) {
  filtered_distance r;
  float mean = 0;
  bool accepted = true;
  // With a mean of 2.0 and a width of 0.5, a reading of 2.4 passes, while 2.5 is rejected because
  // the limit itself is excluded. When no accepted value is held, the reading passes unchecked.
  if (filtering_on && accepted_mean(mean)) accepted = std::fabs(mean - d) < filter_width;
  r.rejected = !accepted;

  const int32_t size = std::clamp(averaging_size, 1, kCapacity);
  if (write_index_ >= kCapacity) write_index_ = 0;
  // Rejected readings take up slots as well. At size 10, ten rejections in a row push out every
  // accepted value, so the eleventh reading is accepted and starts a new mean.
  ring_[size_t(write_index_)] = {d, accepted};
  ++write_index_;
  // Also right after the size was lowered below the write index.
  if (write_index_ >= size) {
    write_index_ = 0;
    full_ = true;
  }

  if (averaging_on) {
    // The mean already includes this reading if it was accepted. If this reading was rejected and
    // overwrote the last accepted one, the raw reading is returned.
    r.value = accepted_mean(mean) ? mean : d;
  } else if (filtering_on) {
    float last = 0;
    // Without averaging, a rejected reading leaves the newest accepted one on show; if none is
    // held, shown becomes false and the value 0.
    r.shown = last_accepted(last);
    r.value = r.shown ? last : 0;
  } else {
    r.value = d;
  }
  return r;
}

std::vector<std::string> pair_distance_ring::buffer_lines() const {
  std::vector<std::string> lines;
  const int32_t n = ring_count();
  // The newest entry sits just before the write index.
  for (int32_t k = 1; k <= n; ++k) {
    // Adding n keeps the index from going negative, as the C++ remainder can. With n = 10 and
    // write index 0, k = 1 gives -1 and then slot 9.
    const int32_t i = ((write_index_ - k) % n + n) % n;
    const entry& e = ring_[size_t(i)];
    if (!e.accepted) {
      lines.emplace_back();
      continue;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(e.distance));
    lines.emplace_back(text);
  }
  return lines;
}

// ---- pair ----

std::string three_digit_address(int32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", int(a));
  return text;
}

// Writes the reason for the first failed check and leaves the status alone on success, so the
// caller sets the final text.
bool pair_distance_model::check_beacon(const pair_unit& unit) {
  if (!unit.active) {
    status = "Beacon N" + three_digit_address(unit.address) + " not found";
    return false;
  }
  if (unit.sleeping) {
    status = "Beacon N" + three_digit_address(unit.address) + " is sleeping";
    return false;
  }
  if (unit.modem) {
    status = "Modem can't be used";
    return false;
  }
  return true;
}

void pair_distance_model::validate_pair(pairdist_devices& devices) {
  // Without a device list the previous status and pair stay as they were.
  if (!devices.list_exists()) return;
  const pair_unit a = devices.unit_at(first_beacon);
  const pair_unit b = devices.unit_at(second_beacon);
  const pair_unit& tx = direction_mode == 1 ? a : b;
  const pair_unit& rx = direction_mode == 1 ? b : a;
  pair = {};
  // The pair is set once both units are found, even if a check below then writes a status. Its
  // users therefore test the status as well.
  if (tx.found && rx.found) pair = {true, tx.address, rx.address};
  // The first box is checked before the roles, whichever way the sound travels; a missing second
  // beacon gets the general text below.
  if (!a.found || !a.active) {
    status = "Beacon N" + three_digit_address(first_beacon) + " not found";
    return;
  }
  if (!tx.found || !rx.found) {
    status = "Beacons not selected";
    return;
  }
  // The transmitter is checked first, and if it fails the receiver is not looked at, so the status
  // names the transmitter.
  if (!check_beacon(tx) || !check_beacon(rx)) return;
  status = tx.address == rx.address ? "Same beacon for receive and transmit" : "";
}

void pair_distance_model::drop_pair_on_status() {
  if (!status.empty()) pair = {};
}

bool pair_distance_model::measurement_request(ultrasound_rcv_request& request) const {
  if (!status.empty() || !pair.set) return false;
  request = {};
  request.mode = 2;
  request.channel = pair.transmitter;  // the byte that names the transmitting unit
  return true;
}

// The order of the ends does not matter: boxes 5 and 7 match a distance from 5 to 7 and one from 7
// to 5.
bool pair_distance_model::concerns(uint8_t transmitter, uint8_t receiver) const {
  return (first_beacon == transmitter || first_beacon == receiver) &&
         (second_beacon == transmitter || second_beacon == receiver);
}

void pair_distance_model::reset_for_open() {
  status.clear();
  quality = 0;
  update_count = 0;
  ring.clear_ring();
}

pair_dump_news pair_distance_model::take_rcv_dump(uint8_t receiver, const ultrasound_rcv_request& request,
                                                  const ultrasound_rcv_data& dump, const uint8_t* raw,
                                                  size_t raw_length, pairdist_devices& devices) {
  pair_dump_news news;
  if (!status.empty() || !pair.set) return news;
  // Drops answers to a request made for another transmitter, such as one sent before the direction
  // was changed.
  if (request.channel != pair.transmitter) return news;
  std::array<uint8_t, 256> bytes{};
  // A short dump is compared with its missing bytes as zero, and a null one as all zeros.
  if (raw) std::memcpy(bytes.data(), raw, std::min(raw_length, bytes.size()));
  if (bytes == last_dump_) return news;
  // Remembered only after the pair checks, so a dump turned away by them can still be taken when
  // it comes again.
  last_dump_ = bytes;
  // A raw value of 2500 at factor 1 gives 2.5 m before the speed of sound correction.
  const float metres = float(dump_distance_value(dump)) * devices.distance_range_factor() / 1000.0f;
  news.taken = true;
  news.distance_m = devices.scale_by_speed_of_sound(metres);
  news.quality = quality_of_signal(dump_signal_value(dump));
  (void)receiver;
  return news;
}

// ---- values and texts ----

uint16_t dump_distance_value(const ultrasound_rcv_data& dump) { return uint16_t(dump.info8); }
uint16_t dump_signal_value(const ultrasound_rcv_data& dump) { return uint16_t(dump.info21); }

// A signal of 7 gives 70 percent; from 10 upwards the result stays at 100.
float quality_of_signal(uint16_t signal) { return std::min(10.0f * float(signal), 100.0f); }

// Rounds to a whole percent first, so 49.6 becomes "050 %".
std::string quality_text(float quality) { return three_digit_address(int32_t(std::lround(quality))) + " %"; }

std::string distance_text(float metres) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f m", double(metres));
  return text;
}

int32_t gauge_green_columns(int32_t width, float quality) {
  // A panel 200 wide at 25 percent gets 50 green columns; halves round away from zero.
  return int32_t(std::lround(double(width) * double(quality) / 100.0));
}

}  // namespace vz
