// Numbers to texts and back. Every file the program writes uses '.' as the decimal
// separator, and every number it reads accepts ',' as well.
#pragma once

#include <string>
#include <string_view>

namespace vz {

// With as_integer: the value rounded to an integer (halves to even). Otherwise fixed
// notation with the given number of decimals. Always '.'; at most 255 characters.
std::string float_to_text(double value, int decimals, bool as_integer);
// As float_to_text, but a non-zero value of magnitude 1e-5 or less gets 8 decimals, and
// the decimal mark is the first character of separator.
std::string float_to_text_sep(double value, int decimals, bool as_integer, const std::string& separator);

// Zero-filled to 2, 3, 4 or 7 digits; longer numbers are unchanged.
std::string int_to_str_pad2(int n);
std::string int_to_str_pad3(int n);
std::string int_to_str_pad4(int n);
std::string int_to_str_pad7(int n);

// Reads a number written with '.' or ',' as decimal mark, with an optional exponent.
// A text with neither is read as a 32-bit integer. Throws std::invalid_argument for a
// text that is no number (empty, or an integer outside 32 bits).
double str_to_float_tolerant(const std::string& text);

std::string control_chars_to_spaces(const std::string& text);  // each char below 32 -> ' '
std::string cut_at_control_char(const std::string& text);      // up to the first char below 32
std::string pad_right(const std::string& text, int width);     // trailing spaces up to width
std::string pad_left(const std::string& text, int width);      // leading spaces, width 0..255

// ASCII letters lowered; every other byte as it is.
std::string lower_ascii(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace vz
