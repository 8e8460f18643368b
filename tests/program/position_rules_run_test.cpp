// The map's position rules in the running program: the positions devsim streams reach the
// mobile beacon's coordinates row through the map's position update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "program/program_process.h"
#include "support/devsim_process.h"
#include "support/temp_folder.h"

namespace {

std::string test_line(const std::string& output, const std::string& head) {
  const size_t at = output.find(head);
  return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

}  // namespace

// devsim's mobile beacon walks a 2 m circle around (4 m, 3 m); the row holds the last fix.
TEST(program_positions, streamed_positions_reach_the_coordinates_row) {
  testsupport::devsim_process sim(
      {"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--device", "7:43:9.20.0", "--stream", "all"});
  ASSERT_TRUE(sim.serving());
  testsupport::temp_folder home;
  const program_test::run_result r = program_test::run_program(
      home.path(), "VODUDODUZ_TEST_QUIT_MS=7000 VODUDODUZ_TEST_STREAM_MS=1500", "'" + sim.pty() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string line = test_line(r.output, "vodudoduz test coordinates:");
  const size_t at = line.find(" 7:");
  ASSERT_NE(at, std::string::npos) << r.output;
  int x_mm = 0, y_mm = 0;
  ASSERT_EQ(std::sscanf(line.c_str() + at, " 7:%d:%d", &x_mm, &y_mm), 2) << line;
  EXPECT_LE(std::abs(std::hypot(x_mm - 4000.0, y_mm - 3000.0) - 2000), 30.0) << line;
}
