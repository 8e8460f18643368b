// The AI log: received ultrasound signals written as CSV text for training and checking a
// distance model. One record joins two things that arrive apart on the GUI thread: the
// header (time stamp, counter, inertial values) of a fresh oscilloscope frame, and the
// signal's samples, which the device sends in 32-byte chunks inside its packs. A record is
// written when the last chunk of a signal arrives with none missing and a header taken
// since the previous record. Learn mode records a known distance; check mode writes
// numbered files without one.
//
// Plain C++ (the window owns one and feeds it); GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

// What the recording reads of the window's settings at every use.
class ai_log_settings {
 public:
  virtual ~ai_log_settings() = default;
  virtual bool check_mode() = 0;
  virtual double distance_m() = 0;
  virtual int32_t temperature_c() = 0;
  virtual int32_t learn_records() = 0;
  virtual int32_t check_records() = 0;
  virtual int32_t check_index() = 0;
  virtual void set_check_index(int32_t value) = 0;
};

// Where the recording tells the operator: the information list (one slot, the recording's
// progress), the left list (one slot, the chunks of the signal), and the start button.
class ai_log_output {
 public:
  virtual ~ai_log_output() = default;
  virtual void info_message(const std::string& text, double seconds, uint32_t colour) = 0;
  virtual void receiving_message(const std::string& text, double seconds, uint32_t colour) = 0;
  virtual void recording_changed(bool recording) = 0;
};

// The inertial header of one record, as the extended receive dump carries it.
struct ai_log_header_fields {
  uint32_t timestamp_ms = 0;
  uint32_t time_reset_index = 0;
  int16_t accel_x = 0, accel_y = 0, accel_z = 0;
  int16_t gyro_x = 0, gyro_y = 0, gyro_z = 0;
};
ai_log_header_fields ai_log_fields_of(const ultrasound_rcv_data& record);

// A chunk record: 32 sample bytes, the chunk index, the chunk count.
constexpr size_t kAiChunkBytes = 32;
constexpr size_t kAiChunkRecordMin = 34;
constexpr int32_t kAiMaxChunks = 256;

// learn: stamp + "_ai_log_learn.csv"; check: stamp + "_ai_log_check" + index + ".csv".
std::string ai_log_file_name(const std::string& stamp, bool check_mode, int32_t check_index);
// The header lines (each closed by CR LF) for N samples.
std::string ai_log_header_text(int32_t samples, bool check_mode, double distance_m);
// One record line (closed by CR LF); sample i is round(b_i · k − o1), halves to even.
std::string ai_log_record_line(const ai_log_header_fields& h, int32_t temperature_c, const uint8_t* bytes,
                               size_t count, double factor, double offset);

class tai_log {
 public:
  tai_log(ai_log_settings& settings, ai_log_output& output);
  ~tai_log();
  tai_log(const tai_log&) = delete;
  tai_log& operator=(const tai_log&) = delete;

  // START / STOP. Start opens (replacing) folder/name for the current mode; false when the
  // file cannot be opened, which leaves the recording off and says so.
  bool toggle(const std::string& folder, const std::string& stamp);
  bool start(const std::string& folder, const std::string& stamp);
  void stop();

  // A fresh frame drawn while recording: its record, the sample factor and offset.
  void take_header(const ultrasound_rcv_data& record, double factor, double offset);
  // A chunk record of the packs; ignored while not recording and when shorter than a
  // whole chunk record.
  void add_frame(const uint8_t* payload, size_t length);
  // Writes the header lines with the first record, then the record; false when nothing was
  // written (no header taken, or the write failed and ended the recording).
  bool write_record();
  int32_t records_wanted();

  bool recording() const { return recording_; }
  int32_t records_written() const { return records_written_; }
  const std::string& file_name() const { return file_name_; }
  bool header_taken() const { return header_taken_; }
  int32_t chunk_count() const { return chunk_count_; }

 private:
  void clear_signal();
  bool write_text(const std::string& text);
  void fail(const std::string& what);
  void close_file();

  ai_log_settings& settings_;
  ai_log_output& output_;
  bool recording_ = false;
  int32_t records_written_ = 0;
  std::string file_name_;
  std::FILE* file_ = nullptr;
  bool header_taken_ = false;
  bool header_pending_ = false;
  ai_log_header_fields header_;
  double factor_ = 0, offset_ = 0;
  int32_t chunk_count_ = 0;
  std::vector<uint8_t> store_ = std::vector<uint8_t>(kAiChunkBytes * kAiMaxChunks, 0);
  std::array<bool, kAiMaxChunks> marks_{};
};

}  // namespace vz
