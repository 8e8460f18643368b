// The command line's rules: the result line's stamp, the first line of the command file and
// which files are taken, the identity gate's word and argument rules, the table's matching
// order, the dispatch to plugged handlers, and a late verdict that must not hide a later
// answer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "automation/command_file/command_args.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/command_file/identity_gate.h"
#include "automation/commands/command_families.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// Checks each stage a command passes, from the file on disk to the answer in the result file, by
// calling it directly with fixed input instead of running the whole program. Most tests walk a
// table of inputs and expected results, with the input in the failure message to identify the row.
// The file-reading tests work in a temporary folder of their own, while the dispatcher and answer
// tests share the one path given by result_file_path(), so an answer stands there until the next
// one replaces it. The stamp test changes the process's time zone and has to put it back.
int64_t utc_epoch(int y, int mo, int d, int h, int mi, int s) {
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so March 2026 goes in as 126 and 2.
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // timegm reads the fields as UTC whatever TZ says, where mktime would apply the local zone.
  return int64_t(timegm(&t));
}

TEST(result_stamp, english_short_month_whatever_the_locale) {
  const char* old_tz = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the changed TZ, so that local time equals the UTC times built by
  // utc_epoch.
  tzset();
  struct row {
    int64_t t;
    const char* text;
  } rows[] = {
      {utc_epoch(2026, 3, 5, 14, 7, 9), "2026.Mar.05 14:07:09"},
      {utc_epoch(2026, 1, 31, 0, 0, 0), "2026.Jan.31 00:00:00"},
      {utc_epoch(2025, 12, 1, 23, 59, 59), "2025.Dec.01 23:59:59"},
  };
  // EXPECT rather than ASSERT: a failed row must not leave the test before TZ is restored.
  for (const row& r : rows) EXPECT_EQ(result_stamp(r.t), r.text);
  // An unset TZ and an empty one can mean different zones, so a variable that was absent is
  // removed again, not set to "".
  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

class command_file_in_folder : public ::testing::Test {
 protected:
  testsupport::temp_folder folder;
  // Initialised from folder, so folder has to stay declared above it.
  std::string path = folder.file("_kv_cmd.txt");
  // The mode is set by chmod after writing because the mode of a newly created file depends on the
  // umask; 0664 would often come out as 0644.
  void write(const std::string& content, mode_t mode = 0644) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // On failure this leaves only write(), not the calling test, which goes on with whatever
    // stands at path.
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    ::chmod(path.c_str(), mode);
  }
};

// A carriage return alone ends the line too, and a blank first line is taken as an empty command
// instead of the next line being tried.
TEST_F(command_file_in_folder, only_the_trimmed_first_line_counts_and_keeps_its_letters) {
  constexpr auto taken = command_file_read::taken;
  constexpr auto unfinished = command_file_read::unfinished;
  struct row {
    std::string content;
    command_file_read::kind_t kind;
    const char* line;
  } rows[] = {
      {"status\r\n", taken, "status"},
      {"  STATUS \t\r\nhelp\r\n", taken, "STATUS"},
      {"loadmap /home/Op/Maps/Hall A.ini\n", taken, "loadmap /home/Op/Maps/Hall A.ini"},
      {"devsleep 12\rsleep", taken, "devsleep 12"},
      {" \t \r\n", taken, ""},
      {"\nstatus", taken, ""},
      // A line still being written waits for its end.
      {"status", unfinished, ""},
      {"devoff 4", unfinished, ""},
      {"", unfinished, ""},
      // Longer than any command and still without an end: taken, to be answered as too long.
      {std::string(kMaxCommandLine + 100, 'a'), taken, ""},
  };
  for (const row& r : rows) {
    write(r.content);
    const command_file_read got = read_command_line(path);
    EXPECT_EQ(got.kind, r.kind) << r.content;
    // For the overlong row only the length is checked; its expected line "" is not used. What is
    // returned must still exceed the limit, or the caller could not tell that the line was too
    // long.
    if (r.content.size() > kMaxCommandLine)
      EXPECT_GT(got.line.size(), kMaxCommandLine);
    else
      EXPECT_EQ(got.line, r.line) << r.content;
  }
  std::filesystem::remove(path);
  EXPECT_EQ(read_command_line(path).kind, command_file_read::absent);
}

// Each row breaks one rule and leaves the rest in order, so the reason text shows which check
// refused the file.
TEST_F(command_file_in_folder, a_file_others_could_have_written_is_refused_with_the_reason) {
  const std::string target = folder.file("elsewhere.txt");
  struct row {
    const char* what;
    std::function<bool()> make;  // false: this row cannot be made here
    const char* reason_part;
  } rows[] = {
      {"symbolic link",
       [&] {
         // The target is an ordinary file with mode 0644 before it is moved, so only the link
         // itself can be the cause of the refusal.
         write("flash 3 /tmp/x.hex");
         std::filesystem::rename(path, target);
         std::filesystem::create_symlink(target, path);
         return true;
       },
       "symbolic link"},
      {"group-writable", [&] { write("status", 0664); return true; }, "writable by group or others (mode 0664)"},
      {"world-writable", [&] { write("status", 0606); return true; }, "writable by group or others (mode 0606)"},
      {"other owner",
       [&] {
         write("status");
         // Only root may give a file away. For other users the test stops at geteuid() and returns
         // false, and the row is skipped.
         return ::geteuid() == 0 && ::chown(path.c_str(), 65534, 65534) == 0;
       },
       "belongs to user 65534"},
      {"a folder", [&] { std::filesystem::create_directory(path); return true; }, "not a regular file"},
  };
  for (const row& r : rows) {
    // remove_all clears a file, a link or a folder alike, but it does not follow a link, so the
    // target needs its own removal.
    std::filesystem::remove_all(path);
    std::filesystem::remove_all(target);
    if (!r.make()) continue;
    const command_file_read got = read_command_line(path);
    EXPECT_EQ(got.kind, command_file_read::refused) << r.what;
    EXPECT_NE(got.reason.find(r.reason_part), std::string::npos) << r.what << ": " << got.reason;
    EXPECT_TRUE(got.line.empty()) << r.what;
  }
}

TEST(command_line_problem, long_lines_and_characters_outside_printable_ascii) {
  EXPECT_EQ(command_line_problem("yawmode 7 2"), "");
  EXPECT_EQ(command_line_problem(std::string(kMaxCommandLine, 'a')), "");
  EXPECT_NE(command_line_problem(std::string(kMaxCommandLine + 1, 'a')).find("longer than 1024 characters"), std::string::npos);
  // Positions count bytes from 1: "setzone 5" fills 1 to 9, so the first byte of the two-byte
  // character is number 10.
  EXPECT_NE(command_line_problem("setzone 5\xC2\xB5").find("character 10"), std::string::npos);
  // The explicit length 7 keeps the zero byte and the x; without it the string would end after
  // "sleep" and pass as clean input.
  EXPECT_NE(command_line_problem(std::string("sleep\0x", 7)).find("character 6"), std::string::npos);
  // A tab inside the line is refused, although the file reader trims tabs at its ends.
  EXPECT_NE(command_line_problem("devsleep\t3").find("character 9"), std::string::npos);
}

TEST(command_word, lower_cased_first_word_made_safe_to_quote) {
  EXPECT_EQ(command_word("  DevSleep 12"), "devsleep");
  EXPECT_EQ(command_word("STATUS"), "status");
  // The replacement works byte by byte, so one accented letter in UTF-8 becomes two question
  // marks.
  EXPECT_EQ(command_word("s\xC3\xA9t 1"), "s??t");
  EXPECT_EQ(command_word(std::string(100, 'x')).size(), 32u);
}

// For words that both read and write, the arguments decide: "yawmode 7" only asks and passes,
// "yawmode 7 2" sets a value and is gated. The number needed differs by word, and a word such as
// status in the argument's place keeps the command a reading one.
TEST(identity_gate, always_gated_words_and_the_writing_forms_of_the_others) {
  struct row {
    const char* line;
    bool gated;
  } rows[] = {
      {"sleep", true},
      {"devsleep 12", true},
      {"flash 3 fw.hex", true},
      {"freezemap", true},
      {"freezemap on norestart", true},
      {"erase", true},
      {"status", false},
      {"devsleep5", false},  // no such word: falls to the unknown answer
      {"help", false},
      {"yawmode 7", false},
      {"yawmode 7 2", true},
      {"yawmode 7 3 1.5", true},
      {"imurate 7", false},
      {"imurate 7 4", true},
      {"loopset 9 3", true},
      {"streamch 9", false},
      {"cftau 9 default", true},
      {"comeback", false},
      {"comeback status", false},
      {"comeback quiet", false},
      {"comeback quiet 5", true},
      {"comeback mode 1", true},
      {"modemtimings", false},
      {"modemtimings status", false},
      {"modemtimings lost_retry_max 3", true},
      {"fparam 9 status", false},
      {"fparam 9", false},
      {"fparam 9 tau 0.5", true},
      {"yawmode  7", false},   // the blanks are trimmed from the arguments
      {"yawmode 7  2", true},  // two blanks count as two separators
  };
  for (const row& r : rows) EXPECT_EQ(identity_gate_applies(r.line), r.gated) << r.line;
}

// A table word ending in a blank matches as a prefix, blank included, which keeps "flash " from
// catching "flashcheck 3 fw.hex". Words such as "status" match only the entire command, so "status
// now" finds no row.
TEST(command_table, first_matching_row_wins_and_a_trailing_blank_must_be_there) {
  struct row {
    const char* cmd;
    const char* word;  // the matching row's word; null when none matches
  } rows[] = {
      {"status", "status"},
      {"status now", nullptr},
      {"devsleep 5", "devsleep "},
      {"devsleep5", nullptr},
      {"radioregs", "radioregs"},
      {"radioregs 12", "radioregs "},
      {"trtimings", "trtimings"},
      {"trtimings on", "trtimings "},
      {"rhufeed1", "rhufeed"},  // written without the blank: a plain prefix
      {"flashcheck 3 fw.hex", "flashcheck "},
      {"flash 3 fw.hex", "flash "},
      {"flashmodem fw.hex", "flashmodem "},
      {"freezemap on norestart", "freezemap on norestart"},
      {"freezemap off", "freezemap off"},
      {"freezemap onn", nullptr},
      {"trafficlog on", "trafficlog on"},
      {"control press", "control press"},
      {"setrate", "setrate"},
      {"setrate 4", "setrate "},
      {"help", "help"},
      {"", nullptr},
  };
  for (const row& r : rows) {
    const command_row* got = match_command(r.cmd);
    if (!r.word) {
      EXPECT_EQ(got, nullptr) << r.cmd;
    } else {
      // ASSERT, because the next line reads through the pointer; a failure here ends the test and
      // skips the remaining rows.
      ASSERT_NE(got, nullptr) << r.cmd;
      EXPECT_STREQ(got->word, r.word) << r.cmd;
    }
  }
}

class result_file : public ::testing::Test {
 protected:
  std::vector<std::string> lines() { return testsupport::read_crlf_lines(result_file_path()); }
  // The stamp "2026.Mar.05 14:07:09" has 20 characters and two blanks follow, so the text starts
  // at index 22. A line with nothing behind the stamp gives "".
  static std::string text_of(const std::string& line) { return line.size() > 22 ? line.substr(22) : ""; }
};

TEST_F(result_file, the_dispatcher_runs_the_plugged_handler_with_the_line_as_written) {
  command_dispatcher d;
  std::string got;
  ASSERT_TRUE(d.set_handler("loadmap", [&](const std::string& raw) { got = raw; }));
  // A handler can be plugged only for a word that has a row in the table; otherwise set_handler
  // returns false.
  EXPECT_FALSE(d.set_handler("nosuchword", [](const std::string&) {}));
  // The first argument is the lower-cased form used to find the row, the second the line as typed.
  // The handler gets the second, since lower-casing would spoil a path on a case-sensitive file
  // system.
  EXPECT_TRUE(d.dispatch("loadmap /maps/hall a.ini", "LoadMap /Maps/Hall A.ini"));
  EXPECT_EQ(got, "LoadMap /Maps/Hall A.ini");
  // A row of a family this build lacks says so; no row: the caller gives the unknown answer.
  EXPECT_TRUE(d.dispatch("devsleep 4", "devsleep 4"));
  // dispatch returned true although no handler was plugged, because it has already written this
  // answer. at(0) throws if there is no line, so a missing answer fails the test cleanly.
  EXPECT_EQ(text_of(lines().at(0)), "ERROR devsleep: this command is not available in this build");
  EXPECT_FALSE(d.dispatch("devsleep4", "devsleep4"));
  EXPECT_EQ(unknown_command_answer("devsleep5"), "ERROR: unknown command \"devsleep5\" (try: help)");
}

TEST_F(result_file, the_program_plugs_status_and_help) {
  command_dispatcher d;
  add_command_families(d);
  EXPECT_TRUE(d.has_handler("status"));
  EXPECT_TRUE(d.has_handler("help"));
  ASSERT_TRUE(d.dispatch("help", "help"));
  const auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  // rfind with start 0 can match only at the beginning, so a result of 0 means "starts with".
  EXPECT_EQ(text_of(l[0]).rfind("commands: status | heartbeat (", 0), 0u);
  EXPECT_EQ(text_of(l[0]).substr(text_of(l[0]).size() - 7), " | help");
}

TEST_F(result_file, every_answer_replaces_the_file_whole_and_never_writes_through_a_link) {
  // A late verdict (a measurement, a confirmation) replaces whatever answer stands, as any
  // answer does: the first line a script reads is always the latest answer.
  write_command_result("OK setaddr: 5 -> 6 queued");
  write_command_result_lines({"STATUS", "tx_policy=manual"});
  write_command_result("OK pairdist: 3->4 = 5.120 m (measured now)");
  auto l = lines();
  // One line after three writes, one of them two lines long, shows that answers are neither
  // appended nor left over from a longer one.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(text_of(l[0]), "OK pairdist: 3->4 = 5.120 m (measured now)");

  // A link in the result file's place is left as it is, and so is what it points at.
  testsupport::temp_folder elsewhere;
  const std::string target = elsewhere.file("precious.txt");
  {
    FILE* f = std::fopen(target.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("keep me\n", f);
    std::fclose(f);
  }
  // create_symlink fails if something already stands at the path, so the last answer has to go
  // first.
  std::filesystem::remove(result_file_path());
  std::filesystem::create_symlink(target, result_file_path());
  write_command_result("OK status-like answer");
  EXPECT_EQ(testsupport::read_file(target), "keep me\n");
  // is_symlink looks at the link itself; together with the unchanged target it shows that the
  // answer was dropped, not written elsewhere.
  EXPECT_TRUE(std::filesystem::is_symlink(result_file_path()));
  std::filesystem::remove(result_file_path());
  // Nothing is left beside it either.
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(result_file_path()).parent_path()))
    EXPECT_EQ(e.path().filename().string().rfind("_kv_cmd_result.txt.", 0), std::string::npos) << e.path();
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// The index counts from 0 but the answers count arguments from 1, so index 1 of "streamch 9" is
// reported as argument 2. A number too large for 64 bits is answered as not a whole number, not as
// out of range.
TEST(command_args, arguments_are_taken_only_whole_and_in_range) {
  struct row {
    const char* line;
    size_t index;
    int64_t min, max;
    std::optional<int64_t> value;
    const char* error;  // the answer when refused
  } rows[] = {
      {"modemch 12", 0, 0, 255, 12, ""},
      {"MODEMCH   +12  ", 0, 0, 255, 12, ""},
      {"modemch 256", 0, 0, 255, std::nullopt, "ERROR modemch: argument 1 is out of range 0..255"},
      {"modemch -1", 0, 0, 255, std::nullopt, "ERROR modemch: argument 1 is out of range 0..255"},
      {"modemch 12abc", 0, 0, 255, std::nullopt, "ERROR modemch: argument 1 is not a whole number"},
      {"modemch 0x10", 0, 0, 255, std::nullopt, "ERROR modemch: argument 1 is not a whole number"},
      {"modemch", 0, 0, 255, std::nullopt, "ERROR modemch: argument 1 is missing"},
      {"modemch 99999999999999999999999", 0, 0, 255, std::nullopt, "ERROR modemch: argument 1 is not a whole number"},
      {"streamch 9 3", 1, 0, 255, 3, ""},
      {"streamch 9", 1, 0, 255, std::nullopt, "ERROR streamch: argument 2 is missing"},
  };
  for (const row& r : rows) {
    const command_args args(r.line);
    EXPECT_EQ(args.integer(r.index, r.min, r.max), r.value) << r.line;
    if (!r.value) {
      // Read only after integer() has refused the argument, since that call determines the reason.
      EXPECT_EQ(args.error_answer(), r.error) << r.line;
    }
  }
  const command_args zone("setzone 2.5 stat");
  EXPECT_EQ(zone.count(), 2u);
  // An argument that was refused gives an empty result, which never equals 2.5, so this checks
  // acceptance and value together.
  EXPECT_EQ(zone.number(0, 0.5, 500), 2.5);
  EXPECT_EQ(zone.word(1), "stat");
  // An index past the last argument gives an empty word, not an error.
  EXPECT_EQ(zone.word(7), "");
  // C number parsing accepts nan and inf, and 1e999 overflows a double, so these need refusing
  // explicitly. "2,5" must not be cut to 2, and 0.1 lies below the minimum of 0.5.
  for (const char* bad : {"setzone nan", "setzone inf", "setzone 1e999", "setzone 2,5", "setzone 0.1"}) {
    const command_args a(bad);
    EXPECT_FALSE(a.number(0, 0.5, 500)) << bad;
  }
  EXPECT_EQ(command_args("LoadMap /Maps/Hall.ini").word(0), "/Maps/Hall.ini");
}

}  // namespace
}  // namespace vz
