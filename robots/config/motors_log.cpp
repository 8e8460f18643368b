/*
 * Decodes motor samples from raw bytes and keeps them in one list with text lines, in order of
 * arrival. Device times become local times through a base pair taken from a first sample: its
 * device time and the local clock at that moment. An accepted sample is also sent to the events
 * log, while texts are only stored. One mutex guards the list, the base and the last values, and
 * the readers return copies.
 */
#include "robots/config/motors_log.h"

#include <algorithm>
#include <iterator>

#include "base/logs/events_log.h"
#include "base/strings/short_text.h"
#include "base/util/bytes.h"
#include "base/util/date_time.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr double kMsPerDay = 86400000.0;
// The first sample is placed a tenth of a second before it was decoded: it was measured
// before its record travelled.
constexpr double kFirstSampleLeadDays = 100.0 / kMsPerDay;

class program_links final : public motors_log_links {
 public:
  double now_days() override { return now_local_days(); }
  void log_event(const std::string& category, const std::string& text) override {
    vz::log_event(category, text);
  }
};

// Indexed by the state number, so 7 reads "lidars". Empty slots and numbers past the end are shown
// as the number itself; state 4 is settled before the table is used.
const char* const kStateTexts[] = {
    nullptr,    "reverse",  "user api", "forward",  nullptr,   "manual",   "stop ???",
    "lidars",   "no track", "no rovik", "charging", "rot end", "pause",    "move end",
    "timeout",  "init",     "starting", nullptr,    "brake",   "move stop", "calibrate",
};

}  // namespace

motors_log_links& program_motors_log_links() {
  static program_links links;
  return links;
}

std::string tmotors_log::state_text(uint8_t state, int8_t a, int8_t b) {
  // State 4 takes its text from the two signed values: a = 20 and b = -20 give "clockwise", and
  // equal values give "ant.clock".
  if (state == 4) return b < a ? "clockwise" : "ant.clock";
  if (state < std::size(kStateTexts) && kStateTexts[state]) return kStateTexts[state];
  return std::to_string(state);
}

// The parts run from year to millisecond: 5 March 2024, 07:08:09.004 becomes
// 2024_03_05_07h08m09s004.
std::string motors_log_time_text(double local_days) {
  const calendar_time t = decode_date_time(local_days);
  return std::to_string(t.year) + "_" + int_to_str_pad2(t.month) + "_" + int_to_str_pad2(t.day) + "_" +
         int_to_str_pad2(t.hour) + "h" + int_to_str_pad2(t.minute) + "m" + int_to_str_pad2(t.second) + "s" +
         int_to_str_pad3(t.ms);
}

std::string motors_log_sample_line(const tmotors_log_item& s, const std::string& step) {
  return s.text + ", " + pad_left(step, 7) + ", " + pad_left(tmotors_log::state_text(s.state, s.a, s.b), 9) +
         ", " + pad_left(std::to_string(s.a), 4) + ", " + pad_left(std::to_string(s.b), 4) + ", " +
         pad_left(std::to_string(s.word1), 4) + ", " + pad_left(std::to_string(s.word2), 4);
}

std::string motors_log_event_text(const tmotors_log_item& s) { return motors_log_sample_line(s, ""); }

tmotors_log::tmotors_log(motors_log_links& links) : links_(links) {}

// The base and the last values stay as they are; the next sample takes a new base because the list
// is empty.
void tmotors_log::clear() {
  std::lock_guard<std::mutex> g(lock_);
  items_.clear();
}

bool tmotors_log::add_sample(const uint8_t* bytes, size_t length, size_t position) {
  // The position is compared with the length first, so the unsigned subtraction cannot wrap.
  if (!bytes || position > length || length - position < kMotorsSampleSize) return false;
  const uint8_t* p = bytes + position;
  tmotors_log_item s;
  s.device_time = get_u32_at(p, 0);
  s.state = p[4];
  s.extra = p[5];
  // Signed bytes: 0xF6 reads as -10.
  s.a = int8_t(p[6]);
  s.b = int8_t(p[7]);
  s.word1 = get_i16_at(p, 8);
  s.word2 = get_i16_at(p, 10);
  // Sent in hundredths, so 1250 becomes 12.5.
  const float value = float(get_u16_at(p, 12)) / 100.0f;

  const double now = links_.now_days();
  {
    std::lock_guard<std::mutex> g(lock_);
    // Set before the time test, so a sample that is then refused still refreshes the last values.
    last_a_ = s.a;
    last_b_ = s.b;
    last_value_ = value;
    // Device times must rise: a repeated or older sample is neither stored nor logged.
    if (!items_.empty() && items_.back().device_time >= s.device_time) return false;
    // A sample into an empty log starts a new base; so does the first sample ever, even
    // behind texts: those would otherwise leave the samples stamped from the zero date.
    if (items_.empty() || !has_base_) {
      base_device_time_ = s.device_time;
      base_time_ = now - kFirstSampleLeadDays;
      has_base_ = true;
    }
    // The subtraction is done in signed 64 bits, so a time before the base gives a negative offset
    // instead of wrapping. With base 5000, a sample at 7500 is stamped 2.5 seconds after the base
    // time.
    const double offset_ms = double(int64_t(s.device_time) - int64_t(base_device_time_));
    s.text = motors_log_time_text(base_time_ + offset_ms / kMsPerDay);
    items_.push_back(s);
  }
  // Outside the lock: the events log writes to disk.
  links_.log_event("robot control", motors_log_event_text(s));
  return true;
}

bool tmotors_log::append_text(const uint8_t* text, size_t n) {
  tmotors_log_item item;
  item.is_text = true;
  item.text = cut_text(std::string(reinterpret_cast<const char*>(text), n));
  std::lock_guard<std::mutex> g(lock_);
  items_.push_back(std::move(item));
  return true;
}

bool tmotors_log::add_text(const uint8_t* bytes, size_t length, size_t position) {
  // The length byte itself must be present, so a position equal to the length is refused here,
  // while add_text_n() accepts it and stores an empty text.
  if (!bytes || position >= length) return false;
  // The announced length is cut to the bytes that follow: a length byte of 10 with 4 bytes behind
  // it yields 4.
  const size_t n = std::min<size_t>(bytes[position], length - position - 1);
  return append_text(bytes + position + 1, n);
}

bool tmotors_log::add_text_n(const uint8_t* bytes, size_t length, size_t position, size_t n) {
  if (!bytes || position > length) return false;
  return append_text(bytes + position, std::min(n, length - position));
}

std::vector<tmotors_log_item> tmotors_log::items() const {
  std::lock_guard<std::mutex> g(lock_);
  // The copy is made under the lock, so the caller can walk it while samples keep arriving.
  return items_;
}

size_t tmotors_log::count() const {
  std::lock_guard<std::mutex> g(lock_);
  return items_.size();
}

uint32_t tmotors_log::base_device_time() const {
  std::lock_guard<std::mutex> g(lock_);
  return base_device_time_;
}

double tmotors_log::base_time() const {
  std::lock_guard<std::mutex> g(lock_);
  return base_time_;
}

int8_t tmotors_log::last_a() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_a_;
}

int8_t tmotors_log::last_b() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_b_;
}

float tmotors_log::last_value() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_value_;
}

}  // namespace vz
