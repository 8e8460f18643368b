/*
 * Reads numbers and words out of command lines and formats values for the replies. Unreadable
 * input comes back as a fallback or an empty text.
 */
#include "automation/commands/command_text.h"

#include <charconv>
#include <cstdio>

#include "automation/command_file/command_files.h"

namespace vz {

int32_t int_or(std::string_view text, int32_t fallback) {
  const std::string t = trim_command_text(text);
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  // from_chars takes a minus sign but no plus, so a plus is stepped over: "+5" gives 5.
  if (begin != end && *begin == '+') ++begin;
  if (begin == end) return fallback;
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // The ptr test refuses leftovers ("12a" stops at the a), the ec test refuses 2147483648.
  if (ec != std::errc() || ptr != end) return fallback;
  return value;
}

std::vector<std::string> split_single_blanks(std::string_view line) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    const size_t blank = line.find(' ', start);
    // An empty line still gives one empty word.
    words.emplace_back(line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return words;
}

std::string text_after_first_blank(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {};
  return trim_command_text(line.substr(blank + 1));
}

std::string fixed_text(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%.*f", decimals, value);
  return buf;
}

const char* true_false(bool value) { return value ? "True" : "False"; }

}  // namespace vz
