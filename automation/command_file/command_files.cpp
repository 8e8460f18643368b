#include "automation/command_file/command_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "automation/journal/events_journal.h"
#include "base/util/program_folder.h"
#include "base/util/replace_file.h"
#include "base/util/whole_write.h"

namespace vz {

namespace {

// The answer is written beside the result file and renamed over it: a script reading the
// file as it changes sees the previous answer or the whole new one, never an empty or half
// written file. The result file is never written through a symbolic link (nor is anything
// but a plain file of the program folder replaced); such a file is left and the refusal
// journalled.
void replace_result_file(const std::string& content) {
  const std::string path = result_file_path();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    events_journal_write("COMMAND FILE: the result file " + path + " is " +
                         (S_ISLNK(st.st_mode) ? "a symbolic link" : "not a regular file") +
                         " - no answer written");
    return;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  // Readable by the script whoever runs it, written by the program alone.
  bool ok = ::fchmod(fd, 0644) == 0 && write_whole(fd, content);
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    return;
  }
  // The answer is not flushed; the file it replaces is freed off this (the GUI) thread.
  try {
    put_in_place_behind(-1, temp, path);
  } catch (const std::system_error&) {
  }
}

std::string stamped(const std::string& text) { return result_stamp(std::time(nullptr)) + "  " + text + "\r\n"; }

std::string octal_mode(mode_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof(buf), "0%03o", unsigned(mode & 0777));
  return buf;
}

}  // namespace

std::string command_file_path() { return program_file("_kv_cmd.txt"); }
std::string result_file_path() { return program_file("_kv_cmd_result.txt"); }

std::string result_stamp(int64_t epoch_seconds) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t t = time_t(epoch_seconds);
  struct tm local {};
  localtime_r(&t, &local);
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%04d.%s.%02d %02d:%02d:%02d", local.tm_year + 1900, months[local.tm_mon % 12],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

void write_command_result(const std::string& text) {
  try {
    replace_result_file(stamped(text));
  } catch (...) {
  }
}

void write_command_result_lines(const std::vector<std::string>& lines) {
  try {
    std::string all = stamped(lines.empty() ? std::string() : lines.front());
    for (size_t i = 1; i < lines.size(); ++i) all += lines[i] + "\r\n";
    replace_result_file(all);
  } catch (...) {
  }
}

std::string trim_command_text(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return std::string(text.substr(b, e - b));
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

std::string command_word(std::string_view line) {
  const std::string t = trim_command_text(line);
  const size_t blank = t.find(' ');
  std::string word = lower_ascii(t.substr(0, blank));
  if (word.size() > 32) word.resize(32);
  for (char& c : word)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  return word;
}

std::string command_line_problem(std::string_view line) {
  if (line.size() > kMaxCommandLine)
    return "the line is longer than " + std::to_string(kMaxCommandLine) + " characters";
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 32 || c > 126) return "character " + std::to_string(i + 1) + " is not printable ASCII";
  }
  return {};
}

command_file_read read_command_line(const std::string& path) {
  command_file_read r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return r;
    if (errno == ELOOP) {
      r.kind = command_file_read::refused;
      r.reason = "the command file is a symbolic link - not taken";
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0)
        r.identity = identity_of(st);
      return r;
    }
    r.kind = command_file_read::unreadable;
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    r.kind = command_file_read::unreadable;
    return r;
  }
  r.identity = identity_of(st);
  r.kind = command_file_read::refused;
  if (!S_ISREG(st.st_mode)) {
    r.reason = "the command file is not a regular file - not taken";
  } else if (st.st_uid != ::geteuid()) {
    r.reason = "the command file belongs to user " + std::to_string(st.st_uid) + ", not to the program's user " +
               std::to_string(::geteuid()) + " - not taken";
  } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    r.reason = "the command file is writable by group or others (mode " + octal_mode(st.st_mode) + ") - not taken";
  } else {
    // Only the first line counts; a little more than the longest line is read, so that a
    // longer one is told as such.
    char buf[kMaxCommandLine + 64];
    size_t got = 0;
    while (got < sizeof(buf)) {
      const ssize_t n = ::read(fd, buf + got, sizeof(buf) - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    std::string_view all(buf, got);
    const size_t end = all.find_first_of("\r\n");
    // A line still being written is left for the next look: it counts once it ends with
    // CR or LF (or is already longer than any command, so that it is told as such).
    if (end == std::string_view::npos && got < sizeof(buf)) {
      r.kind = command_file_read::unfinished;
    } else {
      r.line = trim_command_text(all.substr(0, end));
      r.kind = command_file_read::taken;
    }
    r.reason.clear();
  }
  ::close(fd);
  return r;
}

}  // namespace vz
