// A mobile beacon's extended location-engine log as a recorded log carries it: lines of
// one time stamp gather into one record (the engine's state at that moment and its
// per-channel measurements), and each record becomes a row of texts for the log view.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct rovik_log_block {
  uint32_t value = 0;  // 0: the block is empty
  float d = 0, b = 0, c = 0;
  uint8_t y0 = 0, y1 = 0;
  uint32_t tail = 0;
};

struct rovik_log_measurement {
  uint8_t channel = 0;
  std::array<rovik_log_block, 6> blocks{};
};

struct rovik_log_record {
  int64_t time_ms = 0;  // Unix ms as the log wrote it
  uint32_t value = 0;
  uint8_t submap = 0;
  std::array<uint8_t, 4> candidates{};  // 255: none
  std::array<uint8_t, 4> results{};     // 255: none
  uint8_t freqs = 0;
  uint8_t submap_result = 0, event = 0, flags = 0;
  // In the order the line carries them: 19, 25, 31, 37, 45, 22, 28, 34 kHz.
  std::array<uint8_t, 8> quality{};
  uint8_t position_quality_1 = 0, position_quality_2 = 0;
  uint8_t freqs_2 = 0;
  uint8_t channel = 0;
  uint8_t p_status = 0, d_status = 0;
  int16_t rssi = 0;
  std::string free_bytes;
  std::vector<rovik_log_measurement> measurements;
};

// The frequencies whose bits are set, low to high in kHz, joined by ","; "" for none.
std::string rovik_log_freqs_text(uint8_t bits);

class trovik_log_records {
 public:
  static constexpr int32_t kColumns = 23;

  void clear() { records_.clear(); }
  // One log line: sub-type 1 free bytes, 2 a measurement set, 3 the state of the moment;
  // others are dropped. A line older than the last record is dropped too. At most 255 of
  // the count bytes are read.
  void add_log_line(int64_t time_ms, uint8_t sub_type, const uint8_t* bytes, int32_t count);

  const std::vector<rovik_log_record>& records() const { return records_; }

 private:
  std::vector<rovik_log_record> records_;
};

// The grid's header texts and a record's cells, column for column.
const std::array<const char*, trovik_log_records::kColumns>& rovik_log_headers();
std::vector<std::string> rovik_log_cells(const rovik_log_record& record);
// A record's measurement sets as memo lines: one per set that has a block with a value
// and a distance, led by its channel's label.
std::vector<std::string> rovik_log_memo_lines(const rovik_log_record& record);

}  // namespace vz
