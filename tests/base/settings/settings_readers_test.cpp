/*
 * Pins down how two readers turn settings text into values: vz::tlstring for plain name=value
 * lines and vz::tlstring_inifile for lines grouped in sections. Each fixture writes one file into
 * a temporary folder and opens it as r, so its tests query the same text. The get calls return the
 * value and report through found, giving -1 or an empty string on a miss. The read_into calls
 * return the flag instead and leave the caller's variable as it was on a miss.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/settings/settings_readers.h"
#include "support/temp_folder.h"

namespace {

std::string write_file(const testsupport::temp_folder& dir, const std::string& name, const std::string& text) {
  std::string path = dir.file(name);
  // The unnamed stream closes at the end of this statement, so the text is written out before a
  // reader opens the path. Binary mode keeps the CR and LF bytes exactly as given.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct name_value_reader : ::testing::Test {
  // Must stay declared before r: members are built in order, and the initializer of r already
  // writes into this folder.
  testsupport::temp_folder dir;
  vz::tlstring r{write_file(dir, "values.txt",
                            "Alpha=1\r\n"
                            "alpha=2\r\n"
                            "no equals sign here\r\n"
                            "padded =4\r\n"
                            "empty=\r\n"
                            "blanks=  12  \r\n"
                            "comma=1,5\n"           // LF and lone CR ends as well
                            "point=1.5\r"
                            "whole=2\r\n"
                            "expo=1e3\r\n"
                            "letters=abc\r\n"
                            "pair=a=b\r\n"
                            "huge=99999999999\r\n"
                            "long=" + std::string(300, 'x') + "\r\n"
                            "last=no line end")};
};

}  // namespace

TEST_F(name_value_reader, text_lookup_takes_the_first_line_of_the_name_whatever_its_case) {
  struct row {
    const char* key;
    std::string value;
    bool found;
  };
  // The long value is written with 300 characters and comes back cut to 255. A line without an
  // equals sign can't be found even by its full text.
  const row rows[] = {
      {"ALPHA", "1", true},             // first of two, case ignored
      {"padded", "", false},            // the name is not trimmed...
      {"padded ", "4", true},           // ...so only the blank-ended key matches
      {"empty", "", false},             // an empty value counts as not found
      {"blanks", "  12  ", true},       // the value keeps its blanks
      {"pair", "a=b", true},            // split at the first '='
      {"long", std::string(255, 'x'), true},
      {"last", "no line end", true},
      {"point", "1.5", true},           // after a lone CR
      {"no equals sign here", "", false},
      {"missing", "", false},
      {"", "", false},
  };
  for (const auto& c : rows) {
    // Starts as the opposite of the expected flag, so a lookup that forgets to set it fails the
    // check.
    bool found = !c.found;
    EXPECT_EQ(r.get_str(c.key, found), c.value) << c.key;
    EXPECT_EQ(found, c.found) << c.key;
  }
}

TEST_F(name_value_reader, numbers_are_trimmed_and_read_with_either_decimal_mark) {
  struct row {
    const char* key;
    int32_t i;
    bool i_found;
    float f;
    bool f_found;
  };
  // A decimal mark or an exponent rules out an integer, even for 1e3, while 1,5 and 1.5 both read
  // as the float 1.5. The huge value is above 2147483647, so get_int reports it as not found
  // instead of wrapping it.
  const row rows[] = {
      {"blanks", 12, true, 12.0f, true},
      {"comma", -1, false, 1.5f, true},
      {"point", -1, false, 1.5f, true},
      {"whole", 2, true, 2.0f, true},
      {"expo", -1, false, 1000.0f, true},
      {"empty", -1, false, -1.0f, false},
      {"missing", -1, false, -1.0f, false},
      {"letters", -1, false, -1.0f, false},
      {"huge", -1, false, 99999999999.0f, true},  // beyond 32 bits
  };
  testing::internal::CaptureStdout();
  for (const auto& c : rows) {
    bool found = !c.i_found;
    EXPECT_EQ(r.get_int(c.key, found), c.i) << c.key;
    EXPECT_EQ(found, c.i_found) << c.key;
    found = !c.f_found;
    EXPECT_EQ(r.get_float(c.key, found), c.f) << c.key;
    EXPECT_EQ(found, c.f_found) << c.key;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("tlstring.get_int: \"abc\" - not an integer.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("tlstring.get_int: \"1e3\" - not an integer.\n"), std::string::npos) << out;
  // A float that is no number is reported and skipped rather than stopping the caller.
  EXPECT_NE(out.find("tlstring.get_float: \"abc\" - not a number.\n"), std::string::npos) << out;
}

TEST(settings_number_parsing, the_tolerant_float_accepts_numbers_only) {
  struct row {
    const char* text;
    bool ok;
    float value;
  };
  // The two ends of the float range differ: 1e-50 is too small and is accepted as 0, while 1e39 is
  // above the largest float, about 3.4e38, and is refused. Words and hex that strtof would take,
  // such as nan, inf and 0x10, are refused too.
  const row rows[] = {
      {"-2,25", true, -2.25f}, {"+3", true, 3.0f},   {".5", true, 0.5f},  {"7.", true, 7.0f},
      {"2E-2", true, 0.02f},   {"1e-50", true, 0.0f}, {"1e39", false, 0}, {"1.2.3", false, 0},
      {"1,5e", false, 0},      {"nan", false, 0},     {"inf", false, 0},  {"0x10", false, 0},
      {"", false, 0},          {"-", false, 0},       {"1 5", false, 0},  {",", false, 0},
  };
  for (const auto& c : rows) {
    auto v = vz::parse_settings_float(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    // The expectation above does not stop the test on failure, so this guard keeps an empty
    // optional from being dereferenced.
    if (v && c.ok) {
      EXPECT_FLOAT_EQ(*v, c.value) << c.text;
    }
  }
  // Integers have the full signed 64-bit range: the lowest value parses, and one above the highest
  // gives no value. Trailing letters refuse the whole text, so 12a is not read as 12.
  EXPECT_EQ(vz::parse_settings_integer("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(vz::parse_settings_integer("9223372036854775808"));
  EXPECT_FALSE(vz::parse_settings_integer("+"));
  EXPECT_FALSE(vz::parse_settings_integer("12a"));
}

TEST(name_value_reader_files, a_missing_file_finds_nothing_and_close_forgets_the_lines) {
  testsupport::temp_folder dir;
  vz::tlstring missing(dir.file("none.txt"));
  bool found = true;
  EXPECT_EQ(missing.get_int("a", found), -1);
  EXPECT_FALSE(found);

  vz::tlstring r(write_file(dir, "one.txt", "a=5\r\n"));
  EXPECT_EQ(r.get_int("a", found), 5);
  // The file still holds a=5 on disk after this, so the -1 below shows that a lookup does not open
  // it again.
  r.close();
  EXPECT_EQ(r.get_int("a", found), -1);
  EXPECT_FALSE(found);
}

namespace {

struct ini_reader : ::testing::Test {
  testsupport::temp_folder dir;
  // Two spellings of one key share the first section, where the first, 300, wins, while the second
  // section has its own Count of 5. The blanks around the second header and around the equals
  // signs must not matter.
  vz::tlstring_inifile r{write_file(dir, "map.ini",
                                    "orphan=1\r\n"
                                    "[Profile1]\r\n"
                                    "Count = 300 \r\n"
                                    "count=1\r\n"
                                    "flag=2\r\n"
                                    "zero=0\r\n"
                                    "wide=70000\r\n"
                                    "big=4294967295\r\n"
                                    "ratio = 1,5\r\n"
                                    "text =  hello world  \r\n"
                                    "bad=xyz\r\n"
                                    "blank=   \r\n"
                                    "  [profile2]  \r\n"
                                    "Count=5\r\n")};
};

}  // namespace

TEST_F(ini_reader, sections_and_keys_ignore_case_and_values_are_trimmed) {
  bool found = false;
  EXPECT_EQ(r.get_str("PROFILE1", "TEXT", found), "hello world");
  EXPECT_TRUE(found);
  EXPECT_EQ(r.get_int("profile1", "count", found), 300);  // the first of two
  EXPECT_EQ(r.get_int("Profile2", "count", found), 5);
  // Trimming leaves nothing of a value made of blanks, and an empty value counts as not found.
  EXPECT_EQ(r.get_str("profile1", "blank", found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(r.get_float("profile1", "ratio", found), 1.5f);
  EXPECT_TRUE(found);
  EXPECT_EQ(r.get_int("profile3", "count", found), -1);
  EXPECT_FALSE(found);

  testing::internal::CaptureStdout();
  EXPECT_EQ(r.get_int("profile1", "bad", found), -1);
  EXPECT_FALSE(found);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlstring_inifile.get_int: \"xyz\" - not an integer.\n");

  vz::tlstring_inifile missing(dir.file("none.ini"));
  EXPECT_EQ(missing.get_str("profile1", "count", found), "");
  EXPECT_FALSE(found);
}

TEST_F(ini_reader, read_into_stores_the_low_bits_only_when_found) {
  // The read_into calls take only a key and look in this section, so it has to be set before them.
  r.section = "Profile1";
  int8_t i8 = 0;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 77;
  // 300 is 0x12C, and its low byte 0x2C is 44. That fits a signed byte as well, so both 8-bit
  // reads agree.
  EXPECT_TRUE(r.read_into8b("count", u8));
  EXPECT_EQ(u8, 44);
  EXPECT_TRUE(r.read_into8("count", i8));
  EXPECT_EQ(i8, 44);
  // 70000 - 65536 leaves 4464 in the low 16 bits.
  EXPECT_TRUE(r.read_into16b("wide", u16));
  EXPECT_EQ(u16, 70000 & 0xFFFF);
  EXPECT_TRUE(r.read_into32b("big", u32));
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_FALSE(r.read_into32("missing", i32));
  EXPECT_EQ(i32, 77);

  bool b = false;
  // The file holds 2 here, so a value other than 1 can also read as true.
  EXPECT_TRUE(r.read_into_bool("flag", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(r.read_into_bool("zero", b));
  EXPECT_FALSE(b);
  // Set to true first, so that a miss which stored false would show.
  b = true;
  EXPECT_FALSE(r.read_into_bool("missing", b));
  EXPECT_TRUE(b);

  double d = 0;
  EXPECT_TRUE(r.read_into_double("ratio", d));
  EXPECT_EQ(d, 1.5);
  float f = 9;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(r.read_into_single("text", f));  // no number: reported, variable kept
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(f, 9.0f);
}
