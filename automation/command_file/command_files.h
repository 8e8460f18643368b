// The command file `_kv_cmd.txt` an outside script writes into the program folder and the
// result file `_kv_cmd_result.txt` the program answers in. Only the first line of the
// command file counts. The result file holds only the latest answer: a time stamp, two
// blanks, the text, CR LF.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/util/file_identity.h"

namespace vz {

std::string command_file_path();
std::string result_file_path();

// "2026.Mar.05 14:07:09", local time; the month's English short name whatever the locale.
std::string result_stamp(int64_t epoch_seconds);

// Replaces the result file with one answer line, whole (written beside it and renamed over
// it); I/O errors are swallowed. A verdict that arrives after its command was answered (a
// measurement, a confirmation) is an answer like any other: it replaces the file too.
void write_command_result(const std::string& text);
// A report of several lines: the first after the stamp, the others as they stand.
void write_command_result_lines(const std::vector<std::string>& lines);

// Characters up to code 32 removed at both ends.
std::string trim_command_text(std::string_view text);
std::string lower_ascii(std::string text);
// The first word, lower-cased: the name an answer gives the command.
std::string command_word(std::string_view line);

// What one look at the command file found. The file is taken only when it is a regular
// file (never through a symbolic link), owned by the program's user and writable by nobody
// else; anyone who may write the folder could otherwise flash, erase or remove devices.
struct command_file_read {
  // unfinished: the first line does not end with CR or LF yet.
  enum kind_t { absent, unreadable, unfinished, refused, taken } kind = absent;
  std::string line;    // the first line, trimmed, letters as written
  std::string reason;  // why a file was refused
  file_identity identity;
};
command_file_read read_command_line(const std::string& path);

// Why a command line is not run, or empty: longer than the longest line a command takes,
// or holding a character outside printable ASCII.
constexpr size_t kMaxCommandLine = 1024;
std::string command_line_problem(std::string_view line);

}  // namespace vz
