// The arguments of a command line, read without trusting the line: words split at blanks,
// numbers taken only when the whole word is one and within the range the handler names.
// A handler answers "ERROR <word>: ..." from what this reports and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// A whole decimal number, the whole word (a leading '+' allowed); none otherwise.
std::optional<int64_t> whole_number(std::string_view word);
// The same as the commands' texts read it: -1 when it is not one (or beyond 32 bits).
int whole_number_or_minus_one(std::string_view word);

class command_args {
 public:
  // The line as written; the command word itself is not an argument.
  explicit command_args(std::string_view line);

  const std::string& command() const { return command_; }  // lower-cased
  size_t count() const { return words_.size(); }
  // The argument's word; empty past the end.
  std::string word(size_t index) const;
  // A whole decimal integer within [min, max]; none otherwise (the reason in last_error()).
  std::optional<int64_t> integer(size_t index, int64_t min, int64_t max) const;
  // A finite decimal number within [min, max] ("." as the separator).
  std::optional<double> number(size_t index, double min, double max) const;
  // "ERROR <command>: " + the reason of the latest refused argument.
  std::string error_answer() const;
  const std::string& last_error() const { return error_; }

 private:
  bool present(size_t index) const;
  std::string command_;
  std::vector<std::string> words_;
  mutable std::string error_;
};

}  // namespace vz
