// The AI log's recording against a scratch folder: the file's header and record lines as
// a reader of the CSV expects them byte for byte, the joining of the frame header with the
// signal's chunks (a missing chunk, a missing header, two headers), the two modes' files
// and counts, and the recording ending with a red message, not silently, when the file
// cannot be opened or written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "base/util/colors.h"
#include "diagnostics/rxosc/ai_log.h"

using namespace vz;

namespace {

struct settings_fake final : ai_log_settings {
  bool check = false;
  double distance = 5;
  int32_t temperature = 25, learn = 10, check_n = 1, index = 1;
  bool check_mode() override { return check; }
  double distance_m() override { return distance; }
  int32_t temperature_c() override { return temperature; }
  int32_t learn_records() override { return learn; }
  int32_t check_records() override { return check_n; }
  int32_t check_index() override { return index; }
  void set_check_index(int32_t v) override { index = v; }
};

struct message {
  std::string text;
  uint32_t colour;
};

struct output_fake final : ai_log_output {
  std::vector<message> info, receiving;
  bool button_stop = false;
  void info_message(const std::string& t, double, uint32_t c) override { info.push_back({t, c}); }
  void receiving_message(const std::string& t, double, uint32_t c) override { receiving.push_back({t, c}); }
  void recording_changed(bool on) override { button_stop = on; }
};

std::vector<uint8_t> chunk(uint8_t index, uint8_t count, uint8_t fill) {
  std::vector<uint8_t> c(34, fill);
  c[32] = index;
  c[33] = count;
  return c;
}

ultrasound_rcv_data header(uint32_t stamp, uint32_t counter, std::array<int16_t, 6> imu = {}) {
  ultrasound_rcv_data d{};
  d.ext_long[0] = stamp;
  d.ext_long[1] = counter;
  for (size_t i = 0; i < 6; ++i) d.ext_words[i] = imu[i];
  return d;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    out.push_back(text.substr(from, at - from));
  EXPECT_EQ(from, text.size()) << "every line ends with CR LF";
  return out;
}

struct ai_log_fixture : ::testing::Test {
  QTemporaryDir dir;
  settings_fake settings;
  output_fake output;
  tai_log log{settings, output};
  std::string folder() const { return dir.path().toStdString(); }
  std::string file_text() const {
    QFile f(QString::fromStdString(folder() + "/" + log.file_name()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().toStdString();
  }
  // One whole signal of n chunks, chunk c filled with byte c.
  void signal(uint8_t n) {
    for (uint8_t c = 0; c < n; ++c) {
      const auto bytes = chunk(c, n, c);
      log.add_frame(bytes.data(), bytes.size());
    }
  }
};

}  // namespace

TEST_F(ai_log_fixture, eight_chunks_give_a_header_of_256_samples_and_a_line_of_256_values) {
  settings.learn = 1;
  ASSERT_TRUE(log.start(folder(), "2026_01_02__030405"));
  EXPECT_EQ(log.file_name(), "2026_01_02__030405_ai_log_learn.csv");
  log.take_header(header(1000, 7), 16, 2048);
  signal(8);
  const std::vector<std::string> lines = lines_of(file_text());
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "; Radio_bitrate= 200 kbps");
  EXPECT_EQ(lines[1], "; Samples_number= 256");
  EXPECT_EQ(lines[2], "; Distance= 5.000");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[14], "; int16_t gyro_y;// Gy (1/10 dps) \t- angular velocity by gyroscope Y axis (1/10 degree per "
                       "second) - signed integer value ");
  EXPECT_EQ(lines[19], "");
  const std::string& columns = lines[20];
  EXPECT_EQ(columns.rfind("Timestamp (msec), Time reset, Reserved, T (C), Ax (mg), ", 0), 0u);
  EXPECT_NE(columns.find("Dt, S000, S001, "), std::string::npos);
  EXPECT_TRUE(columns.size() > 6 && columns.compare(columns.size() - 6, 6, "S255, ") == 0) << columns;
  EXPECT_EQ(columns.find("S256"), std::string::npos);
  // 11 fixed fields and 256 samples: 266 separators.
  const std::string& record = lines[21];
  EXPECT_EQ(std::count(record.begin(), record.end(), ','), 266);
  EXPECT_FALSE(log.recording());
  EXPECT_FALSE(output.button_stop);
}

TEST_F(ai_log_fixture, a_record_line_joins_its_fields_with_the_separators_readers_expect) {
  const uint8_t bytes[] = {0, 255, 128};
  ai_log_header_fields h;
  h.timestamp_ms = 1000, h.time_reset_index = 7;
  h.accel_x = 12, h.accel_y = -3, h.accel_z = 1000;
  EXPECT_EQ(ai_log_record_line(h, -5, bytes, 3, 16, 2048), "1000, 7, 0, -5,  12, -3, 1000,  0, 0, 0,  8   , -2048, 2032, 0\r\n");
  // The negative high-resolution modes: factor −1, offset −2048 with the absolute zero.
  EXPECT_EQ(ai_log_record_line({}, 0, bytes, 3, -1, -2048), "0, 0, 0, 0,  0, 0, 0,  0, 0, 0,  8   , 2048, 1793, 1920\r\n");
}

TEST_F(ai_log_fixture, the_record_is_written_only_from_a_complete_signal_after_a_header) {
  settings.learn = 5;
  ASSERT_TRUE(log.start(folder(), "s"));
  // No header yet: the signal is dropped.
  signal(2);
  EXPECT_EQ(file_text(), "");
  // A missing chunk: red, counted, nothing written.
  log.take_header(header(1, 1), 16, 2048);
  for (uint8_t c : {0, 1, 3}) {
    const auto bytes = chunk(c, 4, 9);
    log.add_frame(bytes.data(), bytes.size());
  }
  ASSERT_FALSE(output.receiving.empty());
  EXPECT_EQ(output.receiving.back().text, "Receiving AI log data: 4/4, skipped 1");
  EXPECT_EQ(output.receiving.back().colour, kColourRed);
  EXPECT_EQ(file_text(), "");
  // A record shorter than a whole chunk record is no chunk, even with a plausible tail.
  log.take_header(header(2, 2), 16, 2048);
  const size_t before = output.receiving.size();
  std::vector<uint8_t> short_record(33, 0);
  short_record[32] = 0;
  log.add_frame(short_record.data(), short_record.size());
  EXPECT_EQ(output.receiving.size(), before);
  // Two fresh frames before the last chunk: the chunks under the first are dropped.
  const auto first = chunk(0, 2, 1);
  log.add_frame(first.data(), first.size());
  log.take_header(header(3, 3), 16, 2048);
  const auto last = chunk(1, 2, 1);
  log.add_frame(last.data(), last.size());
  EXPECT_EQ(output.receiving.back().text, "Receiving AI log data: 2/2, skipped 1");
  EXPECT_EQ(file_text(), "");
  // The next signal starts clean and is written with the newest header.
  log.take_header(header(4, 4), 16, 2048);
  signal(2);
  EXPECT_EQ(output.receiving.back().colour, kColourBlue);
  const std::vector<std::string> lines = lines_of(file_text());
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[21].rfind("4, 4, 0, 25,  ", 0), 0u) << lines[21];
  EXPECT_EQ(log.records_written(), 1);
  EXPECT_EQ(output.info.back().text, "Recording AI log file: s_ai_log_learn.csv, 1/5");
}

TEST_F(ai_log_fixture, check_mode_numbers_its_files_and_moves_the_index_on_after_the_wanted_records) {
  settings.check = true;
  settings.index = 3;
  settings.check_n = 2;
  ASSERT_TRUE(log.start(folder(), "t"));
  EXPECT_EQ(log.file_name(), "t_ai_log_check3.csv");
  EXPECT_EQ(output.info.back().text, "Recording AI log file: 0/2");
  for (uint32_t r = 0; r < 2; ++r) {
    log.take_header(header(r, r), 16, 2048);
    signal(1);
  }
  const std::vector<std::string> lines = lines_of(file_text());
  ASSERT_EQ(lines.size(), 23u) << "the header once, then two records";
  EXPECT_EQ(lines[2], "; Distance= unknown");
  EXPECT_EQ(lines[1], "; Samples_number= 32");
  EXPECT_EQ(settings.index, 4);
  EXPECT_FALSE(log.recording());
  EXPECT_EQ(output.info.back().text, "Recorded AI log file: t_ai_log_check3.csv");
  // Chunks after the end write nothing.
  log.take_header(header(9, 9), 16, 2048);
  signal(1);
  EXPECT_EQ(lines_of(file_text()).size(), 23u);
}

TEST_F(ai_log_fixture, learn_mode_writes_its_distance_with_three_decimals) {
  settings.distance = 2.5;
  settings.learn = 1;
  ASSERT_TRUE(log.start(folder(), "u"));
  log.take_header(header(0, 0), 16, 2048);
  signal(1);
  EXPECT_EQ(lines_of(file_text())[2], "; Distance= 2.500");
}

TEST_F(ai_log_fixture, stop_before_the_first_signal_leaves_an_empty_file_and_start_again_begins_a_new_one) {
  ASSERT_TRUE(log.toggle(folder(), "v"));
  EXPECT_TRUE(output.button_stop);
  log.take_header(header(0, 0), 16, 2048);
  const auto half = chunk(0, 2, 0);
  log.add_frame(half.data(), half.size());
  log.toggle(folder(), "v");
  EXPECT_FALSE(log.recording());
  EXPECT_FALSE(output.button_stop);
  EXPECT_EQ(file_text(), "");
  // What the stopped recording left (a header, a first chunk) is not carried over.
  settings.learn = 1;
  ASSERT_TRUE(log.toggle(folder(), "w"));
  const auto rest = chunk(1, 2, 0);
  log.add_frame(rest.data(), rest.size());
  EXPECT_EQ(file_text(), "");
}

TEST_F(ai_log_fixture, a_file_that_cannot_be_opened_or_written_ends_the_recording_with_a_red_message) {
  EXPECT_FALSE(log.start(folder() + "/no_such_folder", "x"));
  EXPECT_FALSE(log.recording());
  EXPECT_FALSE(output.button_stop);
  ASSERT_FALSE(output.info.empty());
  EXPECT_EQ(output.info.back().text.rfind("Cannot open AI log file: x_ai_log_learn.csv", 0), 0u);
  EXPECT_EQ(output.info.back().colour, kColourRed);

  // A full disk: the name leads to a device that refuses every write.
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(QFile::link("/dev/full", QDir(dir.path()).filePath("y_ai_log_learn.csv")));
  ASSERT_TRUE(log.start(folder(), "y"));
  log.take_header(header(0, 0), 16, 2048);
  signal(1);
  EXPECT_FALSE(log.recording());
  EXPECT_FALSE(output.button_stop);
  EXPECT_EQ(log.records_written(), 0);
  EXPECT_EQ(output.info.back().text.rfind("Cannot write AI log file: y_ai_log_learn.csv", 0), 0u);
  EXPECT_EQ(output.info.back().colour, kColourRed);
}
