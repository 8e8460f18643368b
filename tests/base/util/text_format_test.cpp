/*
 * Checks the conversions between numbers and text, and the padding and cleaning of strings.
 * Writing must give the same text whatever the process's locale, with the caller's separator if
 * one is given. Reading takes a point or a comma but refuses any text that is not wholly a number.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "base/util/text_format.h"
#include "support/comma_locale.h"
#include "support/temp_folder.h"

TEST(text_format, numbers_to_texts_with_a_point) {
  struct float_case {
    double value;
    int decimals;
    bool as_integer;
    const char* text;
  };
  // With as_integer set the decimals are ignored: -2.5 with 3 decimals gives "-2", not "-2.000".
  const float_case cases[] = {
      {2.5, 0, true, "2"},  // halves to even
      {3.5, 0, true, "4"},
      {-2.5, 3, true, "-2"},
      {1.5, 2, false, "1.50"},
      {-0.125, 1, false, "-0.1"},
      {1234567.891, 3, false, "1234567.891"},
      {0.0, 0, false, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vz::float_to_text(c.value, c.decimals, c.as_integer), c.text);
  }
  // No number comes out longer than 255 characters, however large.
  EXPECT_LE(vz::float_to_text(1e300, 6, false).size(), 255u);
  // Written in plain digits this value would need 301 before the point alone, so the text must
  // take a shorter form and still read back to the same double.
  EXPECT_EQ(std::stod(vz::float_to_text(1e300, 6, false)), 1e300);
}


TEST(text_format, the_point_holds_under_a_comma_locale) {
  testsupport::temp_folder dir;
  // Copied into a string because a later setlocale call may overwrite the buffer returned here.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  const auto comma = testsupport::find_comma_locale(dir);
  if (!comma || !testsupport::use_numeric_locale(*comma)) GTEST_SKIP() << "no locale with a decimal comma";
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
  const std::string a = vz::float_to_text(1.25, 2, false);
  const std::string b = vz::float_to_text_sep(1.25, 2, false, ";");
  const double c = vz::str_to_float_tolerant("1.5");
  // The locale belongs to the whole process, so every result is gathered first and the old locale
  // is back before any check runs.
  std::setlocale(LC_NUMERIC, old.c_str());
  EXPECT_STREQ(probe, "1,5");  // the locale really writes a comma
  EXPECT_EQ(a, "1.25");
  EXPECT_EQ(b, "1;25");
  EXPECT_EQ(c, 1.5);
}

TEST(text_format, separator_of_choice_and_tiny_values) {
  // Nonzero values up to 1e-5 in size get 8 decimals instead of the 2 asked for, so they do not
  // print as zero. Zero itself keeps the 2.
  EXPECT_EQ(vz::float_to_text_sep(0.000001, 2, false, ","), "0,00000100");  // 8 decimals
  EXPECT_EQ(vz::float_to_text_sep(-0.00001, 2, false, "."), "-0.00001000");
  EXPECT_EQ(vz::float_to_text_sep(0.0, 2, false, ","), "0,00");
  EXPECT_EQ(vz::float_to_text_sep(0.00002, 2, false, "."), "0.00");  // above 1e-5: as asked
  EXPECT_EQ(vz::float_to_text_sep(12.5, 1, false, ",;"), "12,5");     // the first character
}

TEST(text_format, tolerant_reading) {
  struct read_case {
    const char* text;
    double value;
  };
  // The last row is the largest signed 32-bit value. One more, in the list of bad texts below, is
  // refused.
  const read_case cases[] = {
      {"1.5", 1.5}, {"1,5", 1.5}, {"2e3", 2000}, {"2E-1", 0.2}, {"42", 42}, {"-7", -7},
      {"+3,25", 3.25}, {",5", 0.5}, {"2147483647", 2147483647.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(vz::str_to_float_tolerant(c.text), c.value);
  }
  // Each must throw, not yield the part that could be read: "1,5x" is not 1.5, and "1e" lacks its
  // exponent digits.
  for (const char* bad : {"", "abc", "1.2.3", "1,5x", "2147483648", "--1", "+-1", "1e"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(vz::str_to_float_tolerant(bad), std::invalid_argument);
  }
}

TEST(text_format, padding_and_control_characters) {
  // The widths are minimums: 7 is filled up to "07", but 123 keeps all its digits.
  EXPECT_EQ(vz::int_to_str_pad2(7), "07");
  EXPECT_EQ(vz::int_to_str_pad2(123), "123");
  EXPECT_EQ(vz::int_to_str_pad3(7), "007");
  EXPECT_EQ(vz::int_to_str_pad3(45), "045");
  EXPECT_EQ(vz::int_to_str_pad3(1234), "1234");
  EXPECT_EQ(vz::int_to_str_pad4(12), "0012");
  EXPECT_EQ(vz::int_to_str_pad7(12345), "0012345");
  EXPECT_EQ(vz::int_to_str_pad7(12345678), "12345678");

  EXPECT_EQ(vz::cut_at_control_char("\nabc"), "");
  EXPECT_EQ(vz::cut_at_control_char("ab\tc"), "ab");
  EXPECT_EQ(vz::cut_at_control_char("abc"), "abc");
  // Each control character becomes one space, so the length stays 5 and the line break leaves two
  // spaces.
  EXPECT_EQ(vz::control_chars_to_spaces("a\r\nb\x1f"), "a  b ");

  // A width no greater than the text's length returns the text unchanged, never cut.
  EXPECT_EQ(vz::pad_left("ab", 0), "ab");
  EXPECT_EQ(vz::pad_left("ab", 4), "  ab");
  EXPECT_EQ(vz::pad_left("abcdef", 4), "abcdef");
  EXPECT_EQ(vz::pad_right("ab", 4), "ab  ");
  EXPECT_EQ(vz::pad_right("abcdef", 4), "abcdef");
}
