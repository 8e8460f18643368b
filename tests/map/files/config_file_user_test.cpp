// A device configuration file packed into records: name, 0, type 1, little-endian float.
#include "map/files/config_file_user.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>

#include "support/temp_folder.h"

namespace vz {
namespace {

std::vector<uint8_t> record(const std::string& name, float v) {
  std::vector<uint8_t> out(name.begin(), name.end());
  out.push_back(0);
  out.push_back(1);
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(bits >> (8 * i)));
  return out;
}

TEST(config_file_user, each_setting_line_becomes_one_record) {
  testsupport::temp_folder folder;
  const struct {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, float>> records;
  } cases[] = {
      {"comma decimal and a comment", "  Gain limit  = 12,5 ; from the survey\r\n", {{"Gain limit", 12.5f}}},
      {"no equals sign", "Speed 3\n", {}},
      {"empty or no number", "A=\nB= abc\nC=1.2.3\n", {}},
      {"a doubled equals sign", "Rate==4\n", {{"Rate", 4}}},
      {"comment lines", "; x=1\n   ;y=2\n\nz=-0.25\n", {{"z", -0.25f}}},
      {"beyond a float", "big=1e60\nsmall=-3e38\n", {{"small", -3e38f}}},
      {"empty file", "", {}},
      {"a 0 byte in a name", std::string("a\0b=1\nc=2\n", 10), {{"c", 2}}},
      // A file saved with lone CR line ends holds as many lines as with LF or CR LF.
      {"lone CR line ends", "; site\rGain=3\rRate=4,5\r", {{"Gain", 3}, {"Rate", 4.5f}}},
      {"line ends mixed", "a=1\r\nb=2\rc=3\nd=4", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}},
  };
  for (const auto& c : cases) {
    const std::string path = folder.file("c.ini");
    std::ofstream(path, std::ios::binary) << c.text;
    tconfig_file_user config;
    config.add_float("stale", 1);
    ASSERT_TRUE(config.load(path)) << c.name;
    std::vector<uint8_t> expected;
    for (const auto& [n, v] : c.records) {
      const auto r = record(n, v);
      expected.insert(expected.end(), r.begin(), r.end());
    }
    EXPECT_EQ(config.buffer(), expected) << c.name;
  }
  // A missing file answers false and leaves the records alone.
  tconfig_file_user config;
  config.add_float("kept", 2);
  EXPECT_FALSE(config.load(folder.file("missing.ini")));
  EXPECT_EQ(config.buffer(), record("kept", 2));
}

}  // namespace
}  // namespace vz
