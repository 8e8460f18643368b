// A robot's motors log: the motion samples it reports in its payload records (a robot clock
// time, a motion state and four values) and the text lines it sends, in arrival order. Every
// sample accepted also goes to the events log as a "robot control" line.
//
// Texts arrive from the robot's UDP server thread while the control window reads the list
// on the GUI thread, so the log guards its own state; readers get copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vz {

struct tmotors_log_item {
  uint32_t device_time = 0;  // ms of the robot's clock; 0 for text items
  uint8_t state = 0;         // motion state code
  uint8_t extra = 0;         // the byte after the state, kept as sent
  int8_t a = 0, b = 0;
  int16_t word1 = 0, word2 = 0;
  bool is_text = false;
  std::string text;  // the sample's time text, or the text line (at most 255 characters)
};

// What the log needs of the program around it: the clock and the events log.
class motors_log_links {
 public:
  virtual ~motors_log_links() = default;
  virtual double now_days() = 0;  // local day-based date-time
  virtual void log_event(const std::string& category, const std::string& text) = 0;
};
// The program's own clock and events log.
motors_log_links& program_motors_log_links();

// A motion sample is 14 bytes.
constexpr size_t kMotorsSampleSize = 14;

class tmotors_log {
 public:
  explicit tmotors_log(motors_log_links& links = program_motors_log_links());

  // Removes every item; the time base stays until the next sample starts a new one.
  void clear();
  // Decodes the sample at the position. Refused (false, nothing changes) when the sample
  // runs past length. Accepted bytes always update the last values; the sample itself is
  // dropped (false) when it is not newer than the last item.
  bool add_sample(const uint8_t* bytes, size_t length, size_t position);
  // The byte at the position is the text length, the text follows. A text running past
  // length keeps what is there. False when not even the length byte is there.
  bool add_text(const uint8_t* bytes, size_t length, size_t position);
  // The n bytes from the position are the text, cut at length. Safe from any thread.
  bool add_text_n(const uint8_t* bytes, size_t length, size_t position, size_t n);

  static std::string state_text(uint8_t state, int8_t a, int8_t b);

  std::vector<tmotors_log_item> items() const;
  size_t count() const;
  uint32_t base_device_time() const;
  double base_time() const;
  int8_t last_a() const;
  int8_t last_b() const;
  float last_value() const;

 private:
  bool append_text(const uint8_t* text, size_t n);

  motors_log_links& links_;
  mutable std::mutex lock_;
  std::vector<tmotors_log_item> items_;
  bool has_base_ = false;  // a sample has come since the log was made
  uint32_t base_device_time_ = 0;
  double base_time_ = 0;
  int8_t last_a_ = 0, last_b_ = 0;
  float last_value_ = 0;
};

// The workstation time of a sample: 2024_03_05_14h07m09s123.
std::string motors_log_time_text(double local_days);
// The events-log text of a sample: its time text, a blank step column, the state text
// right-aligned to 9 and a, b, word1, word2 right-aligned to 4, joined by ", ".
std::string motors_log_event_text(const tmotors_log_item& sample);
// The same with the step column filled (right-aligned to 7).
std::string motors_log_sample_line(const tmotors_log_item& sample, const std::string& step);

}  // namespace vz
