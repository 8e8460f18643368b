/*
 * Checks how waypoint paths are stored as text files in the movement programs folder. Lines are
 * saved under a bare file name, the bytes on disk are compared through a separate reader, and a
 * load must give the same lines back. Failed calls return false and put their reason in a shared
 * error string. The tests use real files, so each works on its own names.
 */
#include "robots/motion/waypoint_path_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "base/util/data_folders.h"
#include "base/util/program_folder.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

// Binary mode keeps every line break as stored; a file that cannot be opened reads as an empty
// string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WaypointPathFiles, NamesAreProposedAndCompleted) {
  EXPECT_TRUE(std::regex_match(proposed_path_file_name(), std::regex(R"(path_\d{4}_\d{2}_\d{2}__\d{6}\.mpr)")))
      << proposed_path_file_name();
  EXPECT_EQ(path_file_name("square"), "square.mpr");
  // A name that already has an extension keeps it, so no second one is appended.
  EXPECT_EQ(path_file_name("square.txt"), "square.txt");
}

TEST(WaypointPathFiles, SavedLinesLoadBackFromTheProgramsFolder) {
  // The empty third entry must survive as a blank line, seen as two consecutive breaks in the
  // file.
  const std::vector<std::string> lines = {"W01(100,-20,0)", "P(2.5,3)", "", "Run forever"};
  std::string error;
  // Overwriting is off here, so square.mpr must not exist when the test starts.
  ASSERT_TRUE(save_waypoint_path("square.mpr", lines, false, error)) << error;
  const std::string path = movement_programs_folder() + "square.mpr";
  EXPECT_EQ(read_all(path), "W01(100,-20,0)\nP(2.5,3)\n\nRun forever\n");
  std::vector<std::string> back;
  ASSERT_TRUE(load_waypoint_path("square.mpr", back, error)) << error;
  EXPECT_EQ(back, lines);

  // An existing file stays unless the operator agreed to replace it.
  EXPECT_FALSE(save_waypoint_path("square.mpr", {"F(1)"}, false, error));
  EXPECT_NE(error.find("exists"), std::string::npos);
  EXPECT_EQ(read_all(path), "W01(100,-20,0)\nP(2.5,3)\n\nRun forever\n");
  ASSERT_TRUE(save_waypoint_path("square.mpr", {"F(1)"}, true, error)) << error;
  EXPECT_EQ(read_all(path), "F(1)\n");
}

TEST(WaypointPathFiles, LastUsedPathGoesToItsOwnName) {
  std::string error;
  ASSERT_TRUE(save_last_used_path({"F(5)"}, error)) << error;
  ASSERT_TRUE(save_last_used_path({"B(6)"}, error)) << error;
  EXPECT_EQ(read_all(movement_programs_folder() + "last_used.mpr"), "B(6)\n");
}

TEST(WaypointPathFiles, WindowsLineBreaksAndAMissingLastBreakLoad) {
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // load.
  std::ofstream(movement_programs_folder() + "crlf.mpr", std::ios::binary) << "F(1)\r\nB(2)\r\nP(inf)";
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(load_waypoint_path("crlf.mpr", lines, error)) << error;
  EXPECT_EQ(lines, (std::vector<std::string>{"F(1)", "B(2)", "P(inf)"}));
}

TEST(WaypointPathFiles, NamesOutsideTheProgramsFolderAreRefused) {
  const std::string outside = exe_folder() + "outside.mpr";
  std::ofstream(outside) << "F(1)\n";
  // The explicit length 3 keeps the embedded null; without it the string would end at "a", an
  // ordinary name.
  const std::string names[] = {"", ".", "..", "../outside.mpr", "sub/x.mpr", "/tmp/x.mpr", std::string("a\0b", 3)};
  for (const std::string& name : names) {
    std::string error, path;
    std::vector<std::string> lines = {"kept"};
    EXPECT_FALSE(waypoint_path_location(name, path, error)) << name;
    // With overwriting allowed, an existing file cannot be the cause of the refusal.
    EXPECT_FALSE(save_waypoint_path(name, {"F(1)"}, true, error)) << name;
    EXPECT_FALSE(load_waypoint_path(name, lines, error)) << name;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});
  }
  EXPECT_EQ(read_all(outside), "F(1)\n");
}

TEST(WaypointPathFiles, AMissingFileLeavesTheLinesAlone) {
  std::vector<std::string> lines = {"kept"};
  std::string error;
  EXPECT_FALSE(load_waypoint_path("nowhere.mpr", lines, error));
  EXPECT_NE(error.find("nowhere.mpr"), std::string::npos);
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

}  // namespace
