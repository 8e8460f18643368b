/*
 * Drives the events log with a clock, CPU counters and power readings supplied by the test, then
 * reads back the day's CSV file. The log picks its file by the date of the clock, so the fixture's
 * now decides both the stamps and the file that lines() reads. What was last written, such as
 * telemetry times, device status and the CPU sample, stays in the log object and decides whether a
 * later call writes a line. The last tests check the machine's own CPU counters and the reading
 * and wording of power supply data.
 */
#include "base/logs/events_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include "base/util/data_folders.h"
#include "support/temp_folder.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

// Same day count as the log's clock: whole days since 30 December 1899, with the seconds of the
// day as a fraction.
double at(int y, int mo, int d, int h, int mi, int s) {
  return double(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) + ((h * 60 + mi) * 60 + s) * kSecond;
}

// Each test writes the events of its own day, so tests never read each other's lines.
class events_log : public ::testing::Test {
 protected:
  // Tests that move now to another day call this again by hand, so that the file of the new day is
  // removed as well.
  void SetUp() override {
    log.now = [this] { return now; };
    log.reset_times();
    std::filesystem::remove(vz::events_file_name(now));
  }
  // The lines of the day's file, without the time stamps.
  QStringList lines() {
    const QString text = QString::fromStdString(testsupport::read_file(vz::events_file_name(now)));
    QStringList out;
    // Taking everything from field 1 on drops the stamp but keeps later commas, so a detail such
    // as "12, 3, 7" stays whole. Skipping empty parts removes the piece after the final line end.
    for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts)) out << line.section(',', 1);
    return out;
  }
  double now = at(2023, 6, 1, 12, 0, 0);
  vz::events_log log;
};

}  // namespace

TEST_F(events_log, lines_are_stamped_and_end_with_cr_lf) {
  // The extra 0.007 s shows up as the _007 at the end of the stamps.
  now = at(2023, 6, 2, 9, 5, 3) + 0.007 * kSecond;
  SetUp();
  EXPECT_TRUE(log.log_event("vodudoduz closed", ""));
  EXPECT_TRUE(log.log_ping(true, 23));
  EXPECT_TRUE(log.log_ping(false, 0));
  EXPECT_TRUE(log.log_beacon_reset(12, 3, 7, 1, 2));
  EXPECT_EQ(vz::events_file_name(now), vz::events_folder() + "2023_06_02_events_log.csv");
  EXPECT_EQ(testsupport::read_file(vz::events_file_name(now)),
            "2023_06_02__090503_007,vodudoduz closed,\r\n"
            "2023_06_02__090503_007,ping 1.1.1.1,23 ms\r\n"
            "2023_06_02__090503_007,ping 1.1.1.1,ping failed\r\n"
            "2023_06_02__090503_007,beacon reset,12, 3, 7, 1, 2\r\n");
}

TEST_F(events_log, telemetry_is_written_at_most_every_ten_seconds_per_address) {
  struct {
    double gap_s;
    int lines;
  } cases[] = {{9, 1}, {11, 2}};
  // The gaps lie a second to either side of ten, so rounding of times held as fractions of a day
  // cannot tip the result.
  for (auto c : cases) {
    // An hour's step keeps the cases apart yet stays within the same day, so the file has to be
    // removed for each case.
    now += 3600 * kSecond;
    std::filesystem::remove(vz::events_file_name(now));
    log.reset_times();
    // Moves past the ten-second pause, so that the first line is written even if the pause is
    // counted from the reset.
    now += 11 * kSecond;
    log.log_telemetry_event(40, -71, 3.9, 0, false, "");
    now += c.gap_s * kSecond;
    log.log_telemetry_event(40, -72, 3.9, 0, false, "");
    log.log_telemetry_event(41, -50, 4.0, 0, false, "");  // another address has its own time
    // Address 41 always adds one line: a gap of 9 s gives 1 + 1, a gap of 11 s gives 2 + 1.
    EXPECT_EQ(lines().size(), c.lines + 1) << c.gap_s;
  }
}

TEST_F(events_log, telemetry_detail_and_the_no_telemetry_line) {
  now += 11 * kSecond;
  // 90061 s is 86400 + 3661, and the line shows the 3661 as 1:01:01. An empty name at address 0 is
  // written as "modem ".
  log.log_telemetry_event(0, -60, 4.1234, 90061, true, "");  // 1 day 1:01:01
  now += 20 * kSecond;
  log.log_no_telemetry(0);  // 20 s after a telemetry line: nothing
  now += 11 * kSecond;
  log.log_no_telemetry(0);  // 31 s: written
  log.log_telemetry_event(7, -100, 12.5, 0, false, "robot-east");
  log.log_no_telemetry(300);  // no such address
  // Signal and voltage are padded on the right to four and six characters, hence two blanks after
  // -60 and 4.123 but one after -100 and 12.500.
  EXPECT_EQ(lines(), (QStringList{"telemetry,modem , -60  dBm, 4.123  V, 1:01:01", "no telemetry,0",
                                  "telemetry,robot-east, -100 dBm, 12.500 V"}));
}

// The last status is kept per address: the repeated call for 9 adds nothing, while 10 gets its
// line although 9 already reported the same status.
TEST_F(events_log, a_status_line_only_when_the_status_changes) {
  log.log_device_status(9, "beacon", "v5.3", false);
  log.log_device_status(9, "beacon", "v5.3", false);
  log.log_device_status(9, "beacon", "v5.3", true);
  log.log_device_status(10, "beacon", "v5.3", true);
  EXPECT_EQ(lines(), (QStringList{"status updated,9,beacon,v5.3,not sleeping",
                                  "status updated,9,beacon,v5.3,sleeping",
                                  "status updated,10,beacon,v5.3,sleeping"}));
}

TEST_F(events_log, ticks_write_the_start_then_load_and_power_every_tenth) {
  vz::cpu_times cpu;
  cpu.system_ok = cpu.process_ok = true;
  cpu.cores = 8;
  // Captures by reference, so counters changed between runs of ten ticks are what the next sample
  // sees.
  log.read_cpu = [&] { return cpu; };
  log.read_power = [] { return vz::power_status{1, 8, 76}; };

  auto ten_ticks = [&] {
    for (int i = 0; i < 10; ++i) log.tick();
  };
  // With no earlier sample the load comes from the absolute counters: 250000 busy of 1000000 is
  // 25.0 %.
  cpu.total = 1000000;
  cpu.idle = 750000;
  cpu.process_kernel = 1000;
  cpu.process_user = 2000;
  ten_ticks();
  // The first sample: the load since the machine started, no program line yet.
  EXPECT_EQ(lines(), (QStringList{"vodudoduz started,", "total CPU usage,25.0 %",
                                  "power status,AC connected, charging, power=76 %"}));
  // From here on the differences count: 1000 of 10000 not idle is 10.0 %, and the process used 100
  // + 400 of 10000, which is 5.0 %.
  cpu.total += 10000;
  cpu.idle += 9000;
  cpu.process_kernel += 100;
  cpu.process_user += 400;
  ten_ticks();
  EXPECT_EQ(lines().mid(3), (QStringList{"total CPU usage,10.0 %",
                                         "vodudoduz CPU usage,5.0 %  (kernel: 1.0 % , user: 4.0 % ) of all 8 cores",
                                         "power status,AC connected, charging, power=76 %"}));
  // Where the cores are not known, the share still says what it is a share of.
  cpu.cores = 0;
  cpu.total += 10000;
  cpu.process_user += 400;
  ten_ticks();
  EXPECT_EQ(lines().at(7), "vodudoduz CPU usage,4.0 %  (kernel: 0.0 % , user: 4.0 % ) of the whole machine");
  cpu.system_ok = false;  // unreadable: nothing, and the previous sample stays
  log.read_power = [] { return std::nullopt; };
  ten_ticks();
  // Three samples wrote three lines each; the fourth, without CPU or power data, adds none.
  EXPECT_EQ(lines().size(), 9);
}

// The machine's own counters: as many cores as the system has online.
TEST_F(events_log, cpu_times_count_the_cores_online) {
  const vz::cpu_times c = vz::read_cpu_times();
  // Stops here if the counters could not be read, as the comparisons below would then mean
  // nothing.
  ASSERT_TRUE(c.system_ok);
  EXPECT_EQ(c.cores, sysconf(_SC_NPROCESSORS_ONLN));
  EXPECT_GE(c.total, c.idle);
}

TEST(power_status, detail_texts) {
  struct {
    vz::power_status p;
    const char* text;
  } cases[] = {{{0, 128, 255}, "AC not connected, no battery, power=255 %"},
               {{1, 8, 50}, "AC connected, charging, power=50 %"},
               {{7, 9, 80}, "AC status unknown, power=80 %"}};
  for (const auto& c : cases) EXPECT_EQ(vz::power_status_detail(c.p), c.text);
}

TEST(power_status, read_from_the_power_supply_folder) {
  testsupport::temp_folder root;
  // Builds one supply as a folder with a small text file per property, each ending in a newline as
  // the kernel's files do. The folder is made first because a stream does not create it.
  auto put = [&](const std::string& supply, const std::string& file, const std::string& value) {
    std::filesystem::create_directories(root.file(supply));
    std::ofstream(root.file(supply + "/" + file)) << value << "\n";
  };
  auto p = vz::read_power_status(root.path());
  ASSERT_TRUE(p);  // a desktop without supplies
  EXPECT_EQ(vz::power_status_detail(*p), "AC status unknown, no battery, power=255 %");

  put("AC", "type", "Mains");
  put("AC", "online", "0");
  put("BAT0", "type", "Battery");
  put("BAT0", "status", "Discharging");
  put("BAT0", "capacity", "64");
  p = vz::read_power_status(root.path());
  ASSERT_TRUE(p);
  EXPECT_EQ(vz::power_status_detail(*p), "AC not connected, power=64 %");

  // A missing root gives no value at all, unlike the empty root above, which counts as a machine
  // without supplies.
  EXPECT_FALSE(vz::read_power_status(root.file("missing")));
}
