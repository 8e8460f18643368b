/*
 * Splits a command line into a lower-cased command word and its arguments, then turns single
 * arguments into range-checked numbers. The constructor does the splitting; the getters take an
 * index from 0, while their messages count from 1. On a refusal they return nothing and leave the
 * reason in error_, which error_answer turns into the reply. A later success does not clear
 * error_, so read it only right after a refusal.
 */
#include "automation/command_file/command_args.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "automation/command_file/command_files.h"

namespace vz {

command_args::command_args(std::string_view line) {
  size_t i = 0;
  bool first = true;
  while (i < line.size()) {
    while (i < line.size() && static_cast<unsigned char>(line[i]) <= 32) ++i;
    const size_t start = i;
    while (i < line.size() && static_cast<unsigned char>(line[i]) > 32) ++i;
    // Trailing blanks leave an empty word here; without this break it would be stored as an
    // argument.
    if (i == start) break;
    std::string word(line.substr(start, i - start));
    if (first)
      command_ = command_word(word);
    else
      words_.push_back(std::move(word));
    first = false;
  }
}

std::optional<int64_t> whole_number(std::string_view w) {
  int64_t value = 0;
  const char* begin = w.data();
  const char* end = w.data() + w.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole word must be consumed: "12x" stops at the x and is refused, as is a value beyond 64
  // bits.
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

int whole_number_or_minus_one(std::string_view w) {
  const std::optional<int64_t> v = whole_number(w);
  // -1 doubles as the failure value: "-1", "-7", "abc" and "2147483648" all give -1.
  return v && *v >= -1 && *v <= 0x7FFFFFFF ? int(*v) : -1;
}

std::string command_args::word(size_t index) const { return index < words_.size() ? words_[index] : std::string(); }

bool command_args::present(size_t index) const {
  if (index < words_.size()) return true;
  error_ = "argument " + std::to_string(index + 1) + " is missing";
  return false;
}

std::optional<int64_t> command_args::integer(size_t index, int64_t min, int64_t max) const {
  if (!present(index)) return std::nullopt;
  const std::optional<int64_t> read = whole_number(words_[index]);
  if (!read) {
    error_ = "argument " + std::to_string(index + 1) + " is not a whole number";
    return std::nullopt;
  }
  const int64_t value = *read;
  if (value < min || value > max) {
    error_ = "argument " + std::to_string(index + 1) + " is out of range " + std::to_string(min) + ".." +
             std::to_string(max);
    return std::nullopt;
  }
  return value;
}

std::optional<double> command_args::number(size_t index, double min, double max) const {
  if (!present(index)) return std::nullopt;
  const std::string& w = words_[index];
  double value = 0;
  const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
  // from_chars also reads "inf" and "nan"; a NaN would pass the range test below, since both
  // comparisons are false for it. Unlike in whole_number, a leading '+' is refused.
  if (ec != std::errc() || ptr != w.data() + w.size() || w.empty() || !std::isfinite(value)) {
    error_ = "argument " + std::to_string(index + 1) + " is not a number";
    return std::nullopt;
  }
  if (value < min || value > max) {
    char range[96];
    std::snprintf(range, sizeof(range), "%g..%g", min, max);
    error_ = "argument " + std::to_string(index + 1) + " is out of range " + range;
    return std::nullopt;
  }
  return value;
}

std::string command_args::error_answer() const { return "ERROR " + command_ + ": " + error_; }

}  // namespace vz
