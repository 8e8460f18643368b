// The 10 ms beat of the running program sleeps while there is no port and wakes when the
// modem's port appears: with every submap frozen (no submaps) the positions of the
// network come only from that beat, so the modem is asked many times a second again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "program/program_process.h"
#include "support/devsim_process.h"
#include "support/temp_folder.h"

namespace {

// How many requests the unit on the port (the modem, asked at address 255) has had so far.
long modem_requests(testsupport::devsim_process& sim) {
  const std::string line = sim.ask("asked 255", "ASKED 255 ");
  return line.empty() ? -1 : std::atol(line.c_str() + 10);
}

}  // namespace

TEST(program_beats, the_fastest_beat_asleep_without_a_port_wakes_when_the_port_appears) {
  testsupport::temp_folder home;
  const std::string link = home.file("modem");
  program_test::program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=30000", "'" + link + "'");
  std::this_thread::sleep_for(std::chrono::seconds(4));  // started with no port behind the name

  testsupport::devsim_process sim({"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--link",
                                   QString::fromStdString(link)});
  ASSERT_TRUE(sim.serving());
  // Opened and identified: the modem is being asked (a busy machine may take a while).
  const auto opened_by = std::chrono::steady_clock::now() + std::chrono::seconds(17);
  while (std::chrono::steady_clock::now() < opened_by && modem_requests(sim) < 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const long before = modem_requests(sim);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long after = modem_requests(sim);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const program_test::run_result r = run.finish();
  EXPECT_EQ(r.exit_code, 0) << r.output;
  ASSERT_GE(before, 0);
  // The 100 ms beats alone ask the modem a few times a second; the 10 ms beat's position
  // reads come as fast as the line answers them.
  EXPECT_GT((after - before) / seconds, 40.0) << before << " -> " << after << " in " << seconds << " s";
}

namespace {

// The coordinates packs the modem has had so far, in any of their three forms.
long pack_requests(testsupport::devsim_process& sim) {
  long total = 0;
  for (const char* reg : {"4110", "4111", "4112"}) {
    const std::string line = sim.ask(std::string("asked 255 ") + reg, "ASKED 255 ");
    if (line.empty()) return -1;
    total += std::atol(line.c_str() + 10);
  }
  return total;
}

}  // namespace

// At rest with every submap frozen the positions come as coordinates packs at the fastest
// beat's interval (10 ms), whoever asks them, and never faster; the modem's other reads
// (its state among them) still come beside them.
TEST(program_beats, at_rest_the_packs_come_at_the_fastest_beats_interval_beside_the_other_reads) {
  testsupport::temp_folder home;
  const std::string link = home.file("modem");
  testsupport::devsim_process sim({"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--device",
                                   "7:57:9.20.0", "--link", QString::fromStdString(link)});
  ASSERT_TRUE(sim.serving());
  program_test::program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=30000", "'" + link + "'");
  const auto opened_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < opened_by && pack_requests(sim) < 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up's reads settle
  const long packs0 = pack_requests(sim), all0 = modem_requests(sim);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const long packs1 = pack_requests(sim), all1 = modem_requests(sim);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const program_test::run_result r = run.finish();
  EXPECT_EQ(r.exit_code, 0) << r.output;
  ASSERT_GE(packs0, 0);
  const double packs_per_s = (packs1 - packs0) / seconds;
  const double others_per_s = ((all1 - all0) - (packs1 - packs0)) / seconds;
  EXPECT_GT(packs_per_s, 40.0) << packs0 << " -> " << packs1 << " in " << seconds << " s";
  EXPECT_LT(packs_per_s, 105.0) << packs0 << " -> " << packs1 << " in " << seconds << " s";
  EXPECT_GT(others_per_s, 1.0) << all0 << " -> " << all1;
}
