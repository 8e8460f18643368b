/*
 * Follows files through a probe that looks at the disk in repeated passes. The first question
 * about a name registers it and looks at once; later answers are expected to follow the disk after
 * a full pass, so the tests change a file, wait, then ask again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "base/util/file_presence_probe.h"
#include "support/temp_folder.h"

namespace {

// Waits until the probe has begun and finished at least one whole pass after this call:
// a pass completing twice guarantees that.
void wait_for_full_pass() {
  const uint64_t start = vz::file_probe_passes();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The first pass to complete may have begun before the change and missed it; the second began
  // afterwards. The five-second limit ends the wait if passes stop.
  while (vz::file_probe_passes() < start + 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class probe : public ::testing::Test {
 protected:
  // Runs before dir is destroyed, so the probe is shut down while its folder still exists.
  void TearDown() override { vz::file_probe_shutdown(); }
  testsupport::temp_folder dir;
};

}  // namespace

TEST_F(probe, a_new_file_is_seen_within_a_pass_and_a_deleted_one_goes) {
  const std::string lock = dir.file("bench.lock");
  EXPECT_FALSE(vz::file_present(lock));  // registers the name
  std::ofstream(lock) << "busy";
  wait_for_full_pass();
  EXPECT_TRUE(vz::file_present(lock));
  std::remove(lock.c_str());
  wait_for_full_pass();
  EXPECT_FALSE(vz::file_present(lock));
}

TEST_F(probe, the_first_question_tests_the_disk_and_names_are_case_sensitive) {
  const std::string lower = dir.file("note.txt"), upper = dir.file("NOTE.txt");
  std::ofstream(lower) << "x";
  EXPECT_TRUE(vz::file_present(lower));
  EXPECT_FALSE(vz::file_present(upper));
  std::ofstream(upper) << "y";
  std::remove(lower.c_str());
  wait_for_full_pass();
  EXPECT_FALSE(vz::file_present(lower));
  EXPECT_TRUE(vz::file_present(upper));
}
