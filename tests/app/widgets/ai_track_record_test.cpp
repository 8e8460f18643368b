/*
 * Feeds hand-built binary records to the track recording form and reads back the CSV file it
 * writes. start_buttonClick begins a recording and a second click ends it, as does reaching the
 * sample limit; in between, add_track_point turns each record into one line, joined with the last
 * IMU values given to set_imu. The fixture replaces the form's folder, time stamp and message
 * hooks, so file names are predictable and messages can be inspected. Learn and check files differ
 * in their names, their limits and whether positions are shown.
 */
#include "app/tools/ai_track_record_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "base/util/bytes.h"
#include "app/widgets/edit_wrappers.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace {

// The header exactly as a solver's reader expects it.
const char* const kHeader =
    "; Radio_bitrate= 200 kbps\r\n"
    "\r\n"
    "; Columns structure: \r\n"
    "; typedef struct _attribute_ ((packed)) {\r\n"
    "; uint32_t timestamp_ms;// Timestamp (msec) - timestamp of the measurement (milliseconds) - unsigned integer value\r\n"
    "; uint32_t time_reset_index;// Time reset \t- counter of measurement samples - unsigned integer value\r\n"
    "; uint32_t reserved;//  Reserved \t- reserved column\r\n"
    "; int8_t temperature_c;// T (C)\t- temperature of air (Celsius degrees) - signed integer value\r\n"
    "; int16_t accel_x;// Ax (mg) \t- acceleration by X axis (milliG)  - signed integer value\r\n"
    "; int16_t accel_y;// Ay (mg) \t- acceleration by Y axis (milliG)  - signed integer value\r\n"
    "; int16_t accel_z;// Az (mg) \t- acceleration by Z axis (milliG)  - signed integer value\r\n"
    "; int16_t gyro_x;// Gx (1/10 dps) \t- angular velocity by gyroscope X axis (1/10 degree per second) - signed integer value\r\n"
    "; int16_t gyro_y;// Gy (1/10 dps) \t- angular velocity by gyroscope Y axis (1/10 degree per second) - signed integer value \r\n"
    "; int16_t gyro_z;// Gz (1/10 dps) \t- angular velocity by gyroscope Z axis (1/10 degree per second) - signed integer value\r\n"
    "; float pos_x;//   pos_x - mobile beacon X coordinate (meters)\r\n"
    "; float pos_y;//   pos_y - mobile beacon Y coordinate (meters) \r\n"
    "; float pos_z;//   pos_z - mobile beacon Z coordinate (meters) \r\n"
    "; float d1_cand1;// d1_cand1 - distance to beacon 1, candidate 1 (meters)\r\n"
    "; float d1_cand2;// d1_cand2 - distance to beacon 1, candidate 2 (meters)\r\n"
    "; float d1_cand3;// d1_cand3 - distance to beacon 1, candidate 3 (meters)\r\n"
    "; float d2_cand1;// d2_cand1 - distance to beacon 2, candidate 1 (meters)\r\n"
    "; float d2_cand2;// d2_cand2 - distance to beacon 2, candidate 2 (meters)\r\n"
    "; float d2_cand3;// d2_cand3 - distance to beacon 2, candidate 3 (meters)\r\n"
    "; float d3_cand1;// d3_cand1 - distance to beacon 3, candidate 1 (meters)\r\n"
    "; float d3_cand2;// d3_cand2 - distance to beacon 3, candidate 2 (meters)\r\n"
    "; float d3_cand3;// d3_cand3 - distance to beacon 3, candidate 3 (meters)\r\n"
    "; } TrackPoint;\r\n"
    "\r\n"
    "Timestamp (msec), Time reset, Reserved, T (C), Ax (mg), Ay (mg), Az (mg), Gx (1/10 dps), Gy (1/10 dps), "
    "Gz (1/10 dps), pos_x (meters), pos_y (meters), pos_z (meters),d1_cand1 (meters), d1_cand2 (meters), "
    "d1_cand3 (meters), d2_cand1 (meters), d2_cand2 (meters), d2_cand3 (meters), d3_cand1 (meters), "
    "d3_cand2 (meters), d3_cand3 (meters)\r\n";

// One beacon's part of a record: its address and three candidate distances in millimetres. 1000 is
// written as 1.000 metres, and 0 comes out as "no data".
struct slot {
  uint8_t address;
  int32_t c1, c2, c3;
};

// Builds a record in little-endian order: time stamp at byte 0, reset counter at 4, x, y and z in
// millimetres at 8, 12 and 16, then the three beacons from byte 20.
std::vector<uint8_t> record(uint32_t ts, uint32_t reset, int32_t x, int32_t y, int32_t z, slot a, slot b, slot c) {
  std::vector<uint8_t> r(vz::kTrackPointSize);
  vz::put_u32_le(r.data(), 0, ts);
  vz::put_u32_le(r.data(), 4, reset);
  // The cast keeps the bit pattern of a negative coordinate, so -250 goes in as two's complement
  // and is written to the file as -0.250.
  vz::put_u32_le(r.data(), 8, uint32_t(x));
  vz::put_u32_le(r.data(), 12, uint32_t(y));
  vz::put_u32_le(r.data(), 16, uint32_t(z));
  int at = 20;
  // Each beacon takes 13 bytes, one for the address and four for each distance. They start at 20,
  // 33 and 46, and the last ends at 59, so kTrackPointSize must be at least 59.
  for (const slot& s : {a, b, c}) {
    r[size_t(at)] = s.address;
    vz::put_u32_le(r.data(), at + 1, uint32_t(s.c1));
    vz::put_u32_le(r.data(), at + 5, uint32_t(s.c2));
    vz::put_u32_le(r.data(), at + 9, uint32_t(s.c3));
    at += 13;
  }
  return r;
}

class ai_track : public ::testing::Test {
 protected:
  ai_track() {
    form.folder = [this] { return folder.path() + "/"; };
    // A fixed stamp makes the file name the same on every run, so the tests can spell it out.
    form.stamp = [] { return std::string("2025_01_01__120000"); };
    form.post_message = [this](const std::string& text, double, vz::tcolor) { messages.push_back(text); };
  }
  void add(const std::vector<uint8_t>& r) { form.add_track_point(r.data(), r.size()); }

  QApplication& app = testsupport::qt_app();
  // Declared before form, so the folder is still there while the form is being destroyed.
  testsupport::temp_folder folder;
  vz::Tai_track_record_form form;
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(ai_track, one_record_gives_the_header_and_its_line_and_ends_the_recording) {
  // With a limit of one sample, the first record ends the recording without a second click.
  form.samples_n_learn->set_value(1);
  // The accelerations 10, -20 and 1000 reach the line unchanged, while the raw rates 100 and -100
  // are converted to 18 and -18 tenths of a degree per second.
  form.set_imu(9, 10, -20, 1000, 100, -100, 0);
  form.start_buttonClick();
  ASSERT_TRUE(form.recording());
  EXPECT_EQ(form.start_button->text(), "STOP");
  // The first beacon has a 0 between two distances, so only its middle column reads "no data"; the
  // 1 after it is a real distance, 0.001 m.
  add(record(1000, 7, 1500, -250, 0, {5, 1000, 0, 1}, {6, 2000, 2001, 2002}, {7, 3000, 3001, 3002}));
  EXPECT_FALSE(form.recording());
  EXPECT_EQ(form.start_button->text(), "START");
  const std::string path = folder.path() + "/2025_01_01__120000_ai_track_log_learn.csv";
  EXPECT_EQ(form.file_name(), path);
  EXPECT_EQ(testsupport::read_file(path),
            std::string(kHeader) +
                "1000, 7, 0, 25,  10, -20, 1000,  18, -18, 0,  1.500, -0.250, 0.000,  1.000, no data, 0.001,  "
                "2.000, 2.001, 2.002,  3.000, 3.001, 3.002\r\n");
  EXPECT_EQ(messages.front(), "Recording AI track log file: 0/1");
  EXPECT_EQ(messages.back(), "Recorded AI track log file: " + path);
}

TEST_F(ai_track, each_beacon_keeps_its_columns_whatever_the_order_of_later_records) {
  form.start_buttonClick();
  // The first record settles the columns: beacon 5 takes d1, 6 takes d2 and 7 takes d3 for the
  // rest of the file.
  add(record(1, 0, 0, 0, 0, {5, 1000, 1000, 1000}, {6, 2000, 2000, 2000}, {7, 3000, 3000, 3000}));
  // Beacons 7 and 5 return to their own columns despite the new order. Beacon 9 has no column and
  // is left out, and the absent 6 leaves d2 as "no data".
  add(record(2, 0, 0, 0, 0, {7, 3100, 3100, 3100}, {9, 9000, 9000, 9000}, {5, 1100, 1100, 1100}));
  const std::vector<uint8_t> short_record(30, 0);  // too short to hold any beacon
  add(short_record);
  // The second click ends the recording; file_name() and written() still describe it afterwards.
  form.start_buttonClick();
  const std::string text = testsupport::read_file(form.file_name());
  EXPECT_NE(text.find("2, 0, 0, 25,  0, 0, 0,  0, 0, 0,  0.000, 0.000, 0.000,  1.100, 1.100, 1.100,  "
                      "no data, no data, no data,  3.100, 3.100, 3.100\r\n"),
            std::string::npos)
      << text;
  // The short record still gives a line, with zeros and no distances, and counts as the third one
  // written. The leading line break ties the match to the start of a line.
  EXPECT_NE(text.find("\r\n0, 0, 0, 25,  0, 0, 0,  0, 0, 0,  0.000, 0.000, 0.000,  no data, no data, no data,  "
                      "no data, no data, no data,  no data, no data, no data\r\n"),
            std::string::npos);
  EXPECT_EQ(form.written(), 3);
}

TEST_F(ai_track, a_check_file_hides_the_positions_and_moves_the_check_index_on) {
  form.check_checkbox->setChecked(true);
  form.samples_n_check->set_value(1);
  form.start_buttonClick();
  EXPECT_EQ(form.file_name(), folder.path() + "/2025_01_01__120000_ai_track_log_check1.csv");
  add(record(1, 0, 1500, 1500, 1500, {5, 1000, 0, 0}, {6, 0, 0, 0}, {7, 0, 0, 0}));
  // The record holds 1.5 m for x, y and z, yet all three position columns read "no data"; the
  // 1.000 after them is the first distance.
  EXPECT_NE(testsupport::read_file(form.file_name()).find(",  no data, no data, no data,  1.000, no data"),
            std::string::npos);
  // The index went from 1 to 2 when the single sample ended the recording, so the next start names
  // a new file.
  EXPECT_EQ(form.check_index->value(), 2);
  form.start_buttonClick();
  EXPECT_EQ(form.file_name(), folder.path() + "/2025_01_01__120000_ai_track_log_check2.csv");
}

TEST_F(ai_track, records_while_idle_change_nothing) {
  add(record(1, 0, 0, 0, 0, {5, 1, 1, 1}, {6, 1, 1, 1}, {7, 1, 1, 1}));
  EXPECT_EQ(form.written(), 0);
  EXPECT_TRUE(messages.empty());
}

TEST(ai_track_gyro, raw_rates_become_tenths_of_a_degree_per_second_halves_to_even) {
  // The conversion treats both signs alike: -100 gives -18, the mirror of 18.
  EXPECT_EQ(vz::gyro_tenths_dps(100), 18);
  EXPECT_EQ(vz::gyro_tenths_dps(-100), -18);
  EXPECT_EQ(vz::gyro_tenths_dps(0), 0);
}
