// Small readers and formatters the radio command families share: a number read the way the
// commands' texts promise ("a word that is not a number counts as -1"), the blank-split
// word lists the commands take their arguments from, and fixed-decimal numbers with '.' as
// the separator whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// The whole trimmed text as a decimal integer (an optional sign), else fallback; a value
// beyond 32 bits is no number either.
int32_t int_or(std::string_view text, int32_t fallback);
// The line split at every single blank: two blanks in a row give an empty word.
std::vector<std::string> split_single_blanks(std::string_view line);
// The text after the first blank, trimmed; empty when there is no blank.
std::string text_after_first_blank(std::string_view line);
// The value with `decimals` decimals ("0.000").
std::string fixed_text(double value, int decimals);
// "True" / "False".
const char* true_false(bool value);

}  // namespace vz
