// The parameter search over a folder of position logs as the CSV log writes them, evaluated
// in the current log player object.
#include "live/playback/multi_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "live/playback/extrapolation.h"
#include "live/playback/playback_fixture.h"

namespace playtest {
namespace {

class multi_search_test : public playback_test {
 protected:
  void SetUp() override {
    playback_test::SetUp();
    vz::set_evaluation_threshold(300);
    folder = dir.file("logs");
    std::filesystem::create_directory(folder);
    s.search_folder = folder;
    s.parameter_vector = {1, 0, 0, 0, 0, 1, 0, 3, 3, 3, 3};
  }
  // Address 26 walks along x at 1 m/s, a fix every 100 ms; the reference (30) walks it too
  // unless left out.
  void write_walk(const std::string& name, bool reference, double offset = 0) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      lines.push_back(rovik_line(stamp_at(i * 100), 26, i * 0.1, 1.0));
      if (reference) lines.push_back(rovik_line(stamp_at(i * 100 + 50), 30, i * 0.1 + 0.05, 1.0 + offset));
    }
    std::filesystem::rename(write_log(lines, name), folder + "/" + name);
  }
  // One whole pass: the files one per poll; answers the polls it took.
  int run_pass(bool user_pass = false) {
    s.begin_pass();
    int polls = 1;
    while (!s.process_next_file()) ++polls;
    s.finish_pass(user_pass);
    return polls;
  }

  std::string folder;
  vz::tmulti_searcher_extrapolation s;
};

TEST_F(multi_search_test, an_empty_folder_finishes_at_the_first_poll_with_no_cost) {
  make_player();
  EXPECT_EQ(run_pass(), 1);
  EXPECT_EQ(s.pass_total, 0);
  EXPECT_EQ(s.pass_count, 0);
  EXPECT_EQ(s.best().cost, 1e9f);
  EXPECT_EQ(s.best().a, 1);
}

TEST_F(multi_search_test, the_pass_mean_over_the_files_that_have_a_cost) {
  make_player();
  write_walk("a.csv", true);
  write_walk("b.CSV", true, 0.5);
  write_walk("no_reference.csv", false);  // cost not a number: skipped
  write_walk("other.txt", true);
  std::filesystem::create_directory(folder + "/dir.csv");
  EXPECT_EQ(run_pass(), 4 + 1);
  EXPECT_EQ(s.pass_count, 2);
  ASSERT_TRUE(std::isfinite(s.pass_total));
  EXPECT_EQ(s.best().cost, s.pass_total);
  EXPECT_GT(s.pass_total, 0.25f);  // the second reference lies half a metre off
}

TEST_F(multi_search_test, a_folder_of_logs_without_cost_never_becomes_the_best) {
  make_player();
  write_walk("no_reference.csv", false);
  run_pass();
  EXPECT_EQ(s.pass_count, 0);
  EXPECT_EQ(s.best().cost, 1e9f);
}

TEST_F(multi_search_test, an_equal_mean_keeps_the_best_values) {
  make_player();
  write_walk("a.csv", true);
  s.parameter_vector[vz::kParamKerr] = 1;  // Kerr acts only with error correction, which is off
  run_pass(true);
  const float best = s.best().cost;
  EXPECT_EQ(s.best().kerr, 1);
  s.parameter_vector[vz::kParamKerr] = 2;
  run_pass(true);
  EXPECT_EQ(s.pass_total, best);
  EXPECT_EQ(s.best().kerr, 1);
  EXPECT_EQ(s.parameter_vector[vz::kParamKerr], 2);  // a user pass keeps its own vector
  run_pass(false);
  EXPECT_EQ(s.parameter_vector[vz::kParamKerr], 1);  // a search pass continues from the best
}

TEST_F(multi_search_test, without_a_log_player_no_file_has_a_cost) {
  write_walk("a.csv", true);
  run_pass();
  EXPECT_EQ(s.pass_count, 0);
}

TEST_F(multi_search_test, best_counts_are_rounded_halves_to_even) {
  make_player();
  write_walk("a.csv", true);
  s.parameter_vector[vz::kParamN1] = 2.5;
  s.parameter_vector[vz::kParamN2] = 3.5;
  run_pass(true);
  EXPECT_EQ(s.best().n[0], 2);
  EXPECT_EQ(s.best().n[1], 4);
}

}  // namespace
}  // namespace playtest
