/*
 * Collects an ultrasonic signal that arrives in chunks and writes each complete one as a line of a
 * CSV file. start opens the file, take_header keeps the measurement's header and scaling, and
 * add_frame stores the chunks until the last one triggers write_record. A signal with a gap is
 * dropped as a whole. Once the wanted number of records is written, or on an error, the file is
 * closed and the output object is told.
 */
#include "diagnostics/rxosc/ai_log.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/util/colors.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr const char* kEol = "\r\n";
constexpr double kRecordingSeconds = 3, kReceivingSeconds = 2;
// The signal is sampled every 8 µs.
constexpr const char* kSamplePeriodUs = "8";

}  // namespace

// The six words hold the accelerometer axes first, then the gyroscope axes. The temperature is not
// part of the record; write_record takes it from the settings.
ai_log_header_fields ai_log_fields_of(const ultrasound_rcv_data& record) {
  ai_log_header_fields h;
  h.timestamp_ms = record.ext_long[0];
  h.time_reset_index = record.ext_long[1];
  h.accel_x = record.ext_words[0], h.accel_y = record.ext_words[1], h.accel_z = record.ext_words[2];
  h.gyro_x = record.ext_words[3], h.gyro_y = record.ext_words[4], h.gyro_z = record.ext_words[5];
  return h;
}

// With stamp "A" and index 4 the names are "A_ai_log_check4.csv" in check mode and
// "A_ai_log_learn.csv" otherwise, where the index plays no part.
std::string ai_log_file_name(const std::string& stamp, bool check_mode, int32_t check_index) {
  if (check_mode) return stamp + "_ai_log_check" + std::to_string(check_index) + ".csv";
  return stamp + "_ai_log_learn.csv";
}

// The description lines start with ";", the column line does not. Its names must keep the order in
// which ai_log_record_line writes the values: 11 fixed columns, then one per sample.
std::string ai_log_header_text(int32_t samples, bool check_mode, double distance_m) {
  const std::string tab = "\t";
  std::string t;
  const auto line = [&t](const std::string& text) { t += text + kEol; };
  line("; Radio_bitrate= 200 kbps");
  line("; Samples_number= " + std::to_string(samples));
  line(check_mode ? std::string("; Distance= unknown") : "; Distance= " + float_to_text(distance_m, 3, false));
  line("");
  line("; Columns structure: ");
  line("; typedef struct _attribute_ ((packed)) {");
  line("; uint32_t timestamp_ms;// Timestamp (msec) - timestamp of the measurement (milliseconds) - unsigned integer "
       "value");
  line("; uint32_t time_reset_index;// Time reset " + tab + "- counter of measurement samples - unsigned integer value");
  line("; uint32_t reserved;//  Reserved " + tab + "- reserved column");
  line("; int8_t temperature_c;// T (C)" + tab + "- temperature of air (Celsius degrees) - signed integer value");
  line("; int16_t accel_x;// Ax (mg) " + tab + "- acceleration by X axis (milliG)  - signed integer value");
  line("; int16_t accel_y;// Ay (mg) " + tab + "- acceleration by Y axis (milliG)  - signed integer value");
  line("; int16_t accel_z;// Az (mg) " + tab + "- acceleration by Z axis (milliG)  - signed integer value");
  line("; int16_t gyro_x;// Gx (1/10 dps) " + tab +
       "- angular velocity by gyroscope X axis (1/10 degree per second) - signed integer value");
  line("; int16_t gyro_y;// Gy (1/10 dps) " + tab +
       "- angular velocity by gyroscope Y axis (1/10 degree per second) - signed integer value ");
  line("; int16_t gyro_z;// Gz (1/10 dps) " + tab +
       "- angular velocity by gyroscope Z axis (1/10 degree per second) - signed integer value");
  line("; uint16_t signal_discrete_usec;// Dt" + tab +
       "- time interval between data samples (microseconds)  - unsigned integer value");
  line("; int16_t signal[Samples_number];// S000...S<Samples_number-1>" + tab +
       "- data samples - amplitude of ultrasonic signal - signed integer value");
  line("; } UltrasonicSignal;");
  line("");
  std::string columns =
      "Timestamp (msec), Time reset, Reserved, T (C), Ax (mg), Ay (mg), Az (mg), Gx (1/10 dps), Gy (1/10 dps), "
      "Gz (1/10 dps), Dt, ";
  // Numbering starts at 0, so 64 samples end with S063, and a separator follows the last name too.
  for (int32_t i = 0; i < samples; ++i) columns += "S" + int_to_str_pad3(i) + ", ";
  line(columns);
  return t;
}

std::string ai_log_record_line(const ai_log_header_fields& h, int32_t temperature_c, const uint8_t* bytes,
                               size_t count, double factor, double offset) {
  using std::to_string;
  // The literal 0 fills the Reserved column; without it the later values would shift one column to
  // the left.
  std::string t = to_string(h.timestamp_ms) + ", " + to_string(h.time_reset_index) + ", 0, " + to_string(temperature_c);
  t += ",  " + to_string(h.accel_x) + ", " + to_string(h.accel_y) + ", " + to_string(h.accel_z);
  t += ",  " + to_string(h.gyro_x) + ", " + to_string(h.gyro_y) + ", " + to_string(h.gyro_z);
  t += std::string(",  ") + kSamplePeriodUs + "   ";
  for (size_t i = 0; i < count; ++i) {
    // nearbyint rounds halves to even in the default rounding mode.
    const double v = std::nearbyint(double(bytes[i]) * factor - offset);
    // The cast drops the decimals to_string would print for a double and turns a negative zero
    // into "0". With factor 0.5 and offset 0, byte 5 gives 2.5 and is written as 2, byte 7 gives
    // 3.5 and is written as 4.
    t += ", " + to_string(int64_t(v));
  }
  return t + kEol;
}

// Both objects are held by reference and must outlive this one.
tai_log::tai_log(ai_log_settings& settings, ai_log_output& output) : settings_(settings), output_(output) {}

// Closes the file without calling the output object.
tai_log::~tai_log() { close_file(); }

// Asks the settings on each call, so a change of mode or count during a recording changes its
// target at the next record.
int32_t tai_log::records_wanted() {
  return settings_.check_mode() ? settings_.check_records() : settings_.learn_records();
}

// True means the request was carried out, also when it stopped a recording; false comes only from
// a failed start.
bool tai_log::toggle(const std::string& folder, const std::string& stamp) {
  if (recording_) {
    stop();
    return true;
  }
  return start(folder, stamp);
}

bool tai_log::start(const std::string& folder, const std::string& stamp) {
  // A start during a recording drops the old file first, otherwise its handle would be lost when
  // file_ is overwritten.
  close_file();
  records_written_ = 0;
  // Chunks and headers from before the start must not end up in the new file.
  header_pending_ = header_taken_ = false;
  marks_.fill(false);
  const bool check = settings_.check_mode();
  file_name_ = ai_log_file_name(stamp, check, settings_.check_index());
  // An empty folder leaves the bare file name, relative to the working directory; "logs" and
  // "logs/" lead to the same path.
  const bool joined = folder.empty() || folder.back() == '/';
  const std::string path = joined ? folder + file_name_ : folder + "/" + file_name_;
  // Binary mode keeps the line ends as written; text mode on Windows would turn "\r\n" into
  // "\r\r\n".
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    // Recording into nowhere would look like success to the operator.
    recording_ = false;
    output_.recording_changed(false);
    output_.info_message("Cannot open AI log file: " + file_name_ + " (" + std::strerror(errno) + ")",
                         kRecordingSeconds, kColourRed);
    return false;
  }
  recording_ = true;
  output_.recording_changed(true);
  output_.info_message("Recording AI log file: 0/" + std::to_string(records_wanted()), kRecordingSeconds,
                       kColourBlue);
  return true;
}

// Calling it again is harmless: the output object hears of the end just once.
void tai_log::stop() {
  close_file();
  if (recording_) {
    recording_ = false;
    output_.recording_changed(false);
  }
}

void tai_log::close_file() {
  if (file_) std::fclose(file_);
  // Closing the same FILE twice is undefined, so the pointer is cleared for the next call.
  file_ = nullptr;
}

// The stored bytes may stay, since the marks tell which chunks count. No record can be written
// until take_header has run again.
void tai_log::clear_signal() {
  header_taken_ = false;
  header_pending_ = false;
  marks_.fill(false);
}

void tai_log::take_header(const ultrasound_rcv_data& record, double factor, double offset) {
  if (!recording_) return;
  // Header, factor and offset are kept together, so a record is scaled with the values that came
  // with its header and not with those in force when the last chunk arrives.
  header_ = ai_log_fields_of(record);
  header_taken_ = true;
  factor_ = factor;
  offset_ = offset;
  // A second fresh frame before the last chunk starts the signal over with the newest
  // header: chunks straddling two frames belong to no single header.
  if (header_pending_) {
    marks_.fill(false);
    header_pending_ = false;
  } else {
    header_pending_ = true;
  }
}

void tai_log::add_frame(const uint8_t* payload, size_t length) {
  // A shorter record has no chunk index and count to trust.
  if (!recording_ || !payload || length < kAiChunkRecordMin) return;
  // Byte 32 is the chunk's index from 0, byte 33 the number of chunks in the signal.
  const int32_t c = payload[32], n = payload[33];
  marks_[size_t(c)] = true;
  // The index sets the place in the store, so a repeated chunk overwrites its earlier copy instead
  // of shifting the rest.
  std::memcpy(store_.data() + kAiChunkBytes * size_t(c), payload, kAiChunkBytes);
  chunk_count_ = n;
  int32_t missing = 0;
  // Counts gaps up to this chunk only: with chunks 0, 1 and 3 received, c = 3 reports "4/n,
  // skipped 1" in red.
  for (int32_t i = 0; i <= c; ++i)
    if (!marks_[size_t(i)]) ++missing;
  output_.receiving_message("Receiving AI log data: " + std::to_string(c + 1) + "/" + std::to_string(n) +
                                ", skipped " + std::to_string(missing),
                            kReceivingSeconds, missing == 0 ? kColourBlue : kColourRed);
  // The chunk with the highest index ends the signal: for n = 8, indexes 0 to 6 return here and 7
  // goes on.
  if (c < n - 1) return;
  if (missing == 0) write_record();
  // Runs after a dropped signal and after a failed write as well, so the next signal starts
  // without old marks.
  clear_signal();
}

bool tai_log::write_text(const std::string& text) {
  if (!file_) return false;
  // The flush makes a full disk show up at this record and not when the file is closed, so a
  // record is counted only after its text has left the buffer.
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
    fail("Cannot write AI log file: " + file_name_ + " (" + std::strerror(errno) + ")");
    return false;
  }
  return true;
}

// Ends the recording on a write error. The message text was built by the caller, before closing
// the file could change errno.
void tai_log::fail(const std::string& what) {
  close_file();
  recording_ = false;
  output_.recording_changed(false);
  output_.info_message(what, kRecordingSeconds, kColourRed);
}

bool tai_log::write_record() {
  if (!header_taken_ || !recording_) return false;
  // Each byte is one sample, so the sample count is the chunk size times the number of chunks.
  const size_t samples = kAiChunkBytes * size_t(chunk_count_);
  std::string text;
  // The header text names the sample count, which is known only once a signal is complete, so it
  // is written with the first record. A recording stopped before that leaves an empty file.
  if (records_written_ == 0)
    text = ai_log_header_text(int32_t(samples), settings_.check_mode(), settings_.distance_m());
  text += ai_log_record_line(header_, settings_.temperature_c(), store_.data(), samples, factor_, offset_);
  // write_text has already ended the recording and reported the error, so nothing is counted or
  // shown here.
  if (!write_text(text)) return false;
  ++records_written_;
  const int32_t wanted = records_wanted();
  // With 3 records wanted, the first two report progress and return; the third goes on to close
  // the file.
  if (records_written_ < wanted) {
    output_.info_message("Recording AI log file: " + file_name_ + ", " + std::to_string(records_written_) + "/" +
                             std::to_string(wanted),
                         kRecordingSeconds, kColourBlue);
    return true;
  }
  close_file();
  recording_ = false;
  output_.recording_changed(false);
  // The index moves on only after a complete recording in check mode; a stopped or failed one
  // keeps its number for the next try.
  if (settings_.check_mode()) settings_.set_check_index(settings_.check_index() + 1);
  output_.info_message("Recorded AI log file: " + file_name_, kRecordingSeconds, kColourBlue);
  return true;
}

}  // namespace vz
