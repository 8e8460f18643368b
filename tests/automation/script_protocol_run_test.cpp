// The command file as a script meets it, against the running program (off screen) and
// devsim: a reader that takes the result file the moment it changes always finds one whole
// answer; a line still being written waits for its end; the result file and the journal are
// never written through a link to a file outside the program folder; the dry run of a flash
// refuses what the write refuses; the router timings can be changed on a fresh program
// folder, and a change that fails leaves every file as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "command_file_script.h"
#include "support/hex_image.h"

namespace {

using namespace std::chrono_literals;
using namespace command_file_support;

// The result file as one read finds it: nullopt when it is not there.
std::optional<std::string> read_result(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[8192];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  ::close(fd);
  return out;
}

void write_file(const std::string& path, const std::string& text, const char* mode = "wb") {
  FILE* f = std::fopen(path.c_str(), mode);
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Waits until the journal holds the text.
bool journal_shows(program_run& run, const std::string& text, std::chrono::milliseconds timeout = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (contains(run.journal(), text)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

TEST(script_protocol_run, a_reader_as_fast_as_the_file_changes_never_sees_an_empty_or_mixed_answer) {
  // Action timer 1 at 200 ms: a command every few hundred milliseconds.
  program_run run({"--type", "48", "--fw", "8.47.6", "--device", "3:56:8.47.6"}, 240000,
                  "action_timer_interval_1=200\r\n");
  ASSERT_TRUE(run.settings_written);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  const std::string help = script::text(io.ask("help"));
  ASSERT_EQ(help.rfind("commands: status | ", 0), 0u) << help;

  // Every content the reader finds must be one whole answer: the stamp, one line of the help
  // or of an unknown word, CR LF, nothing more.
  const std::regex one_answer(
      R"(^\d{4}\.(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\.\d\d \d\d:\d\d:\d\d  ([^\r\n]*)\r\n$)");
  const std::regex unknown(R"(^ERROR: unknown command "probe\d+" \(try: help\)$)");
  std::atomic<bool> stop{false};
  std::mutex hold;
  std::vector<std::string> bad;
  std::string latest;
  size_t reads = 0;
  std::thread reader([&] {
    std::string last;
    while (!stop) {
      const std::optional<std::string> got = read_result(io.result_path());
      ++reads;
      if (got && *got == last) continue;
      std::smatch m;
      const bool whole = got && std::regex_match(*got, m, one_answer) &&
                         (m[2].str() == help || std::regex_match(m[2].str(), unknown));
      std::lock_guard<std::mutex> lock(hold);
      if (!whole && bad.size() < 10) bad.push_back(got ? "\"" + *got + "\"" : std::string("(no file)"));
      if (got) last = latest = *got;
    }
  });
  // The script of the README: write the command, wait for the answer to change.
  int unanswered = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string line = i % 2 ? "help" : "probe" + std::to_string(i);
    const std::string want = i % 2 ? help : "ERROR: unknown command \"" + line + "\" (try: help)";
    io.put(line + "\r\n");
    const auto end = std::chrono::steady_clock::now() + 5s;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(5ms);
      std::lock_guard<std::mutex> lock(hold);
      answered = latest.size() > 22 && latest.substr(22) == want + "\r\n";
    }
    if (!answered && ++unanswered > 3) break;
  }
  stop = true;
  reader.join();
  EXPECT_EQ(unanswered, 0);
  EXPECT_GT(reads, 1000u);
  EXPECT_TRUE(bad.empty()) << bad.size() << " torn reads, the first: " << bad.front();
  run.close();
}

// A line is taken once it ends: written in two pieces 1.6 s apart, "devoff 4" and then "0"
// with its line end make "devoff 40", which names no device; Beacon4 stays polled.
TEST(script_protocol_run, a_half_written_line_waits_for_its_end) {
  program_run run({"--type", "48", "--fw", "8.47.6", "--device", "4:56:8.47.6"}, 60000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  std::this_thread::sleep_for(2s);  // the beacon is identified
  std::filesystem::remove(io.result_path());
  write_file(io.command_path(), "devoff 4");
  std::this_thread::sleep_for(1600ms);
  EXPECT_TRUE(io.command_file_there()) << "the unfinished line was taken";
  EXPECT_FALSE(std::filesystem::exists(io.result_path())) << "the unfinished line was answered";
  write_file(io.command_path(), "0\r\n", "ab");
  EXPECT_EQ(script::text(io.wait_answer()), "ERROR devoff: device 40 not in the device list");
  const auto lines = io.ask("status");
  bool polled = false;
  for (const std::string& l : lines) polled = polled || contains(l, "dev 4  name=Beacon4  type=56  link=ok");
  EXPECT_TRUE(polled) << "Beacon4 left the polling";
  run.close();
  EXPECT_FALSE(contains(run.journal(), "DEVOFF: Beacon4")) << run.journal();
}

// A link in the place of the result file or of the journal, pointing at a file outside the
// program folder: the file outside stays as it was; the refusal of the result file is
// journalled; once the link is gone both are written again.
TEST(script_protocol_run, the_result_file_and_the_journal_are_never_written_through_a_link) {
  program_run run({"--type", "48", "--fw", "8.47.6", "--device", "3:56:8.47.6"}, 60000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  testsupport::temp_folder outside;
  const std::string precious = outside.file("precious.txt");
  write_file(precious, "keep me\n");

  std::filesystem::remove(io.result_path());
  std::filesystem::create_symlink(precious, io.result_path());
  io.put("help\r\n");
  EXPECT_TRUE(journal_shows(
      run, "COMMAND FILE: the result file " + io.result_path() + " is a symbolic link - no answer written"))
      << run.journal();
  EXPECT_EQ(testsupport::read_file(precious), "keep me\n");
  EXPECT_TRUE(std::filesystem::is_symlink(io.result_path()));
  std::filesystem::remove(io.result_path());
  EXPECT_EQ(script::text(io.ask("devsleep5")), "ERROR: unknown command \"devsleep5\" (try: help)");

  // The journal, as a symbolic link and as a second name of the file outside.
  const std::string journal = io.file("_kv_events.txt");
  using make_link = void (*)(const std::filesystem::path&, const std::filesystem::path&);
  const make_link links[] = {
      [](const std::filesystem::path& t, const std::filesystem::path& l) {
        std::filesystem::create_symlink(t, l);
      },
      [](const std::filesystem::path& t, const std::filesystem::path& l) {
        std::filesystem::create_hard_link(t, l);
      },
  };
  for (make_link link : links) {
    std::filesystem::remove(journal);
    link(precious, journal);
    EXPECT_EQ(script::text(io.ask("devoff 3")), "OK devoff: Beacon3 active=False");
    EXPECT_EQ(script::text(io.ask("devon 3")), "OK devon: Beacon3 active=True");
    std::this_thread::sleep_for(600ms);  // three journal flushes
    EXPECT_EQ(testsupport::read_file(precious), "keep me\n");
  }
  std::filesystem::remove(journal);
  EXPECT_EQ(script::text(io.ask("devoff 3")), "OK devoff: Beacon3 active=False");
  EXPECT_TRUE(journal_shows(run, "DEVOFF: Beacon3 -> active=False")) << "the journal was not written again";
  run.close();
}

// flashcheck names what flashmodem would refuse: an image for another device type, a file
// with a bad checksum (with its line), an image at the other platform's base. A good image
// passes, its role not stated by the name, without empty parentheses.
TEST(script_protocol_run, flashcheck_runs_the_checks_of_the_write) {
  program_run run({"--type", "48", "--fw", "8.47.6"}, 90000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  const std::string folder = run.home.file("firmware");
  std::filesystem::create_directories(folder);
  std::string bad_sum = testsupport::hex_text(0x8000, testsupport::image_bytes(32 * 4));
  // The third line's checksum, one off.
  size_t third = 0;
  for (int i = 0; i < 2; ++i) third = bad_sum.find("\r\n", third) + 2;
  const size_t sum_at = bad_sum.find("\r\n", third) - 1;
  bad_sum[sum_at] = bad_sum[sum_at] == '0' ? '1' : '0';
  write_file(folder + "/Lumetor_4_9_v8700.hex",
             testsupport::hex_text(0x10000, testsupport::image_bytes(32 * 4)));
  write_file(folder + "/uwb_beacon_hw50_sum.hex", bad_sum);
  write_file(folder + "/uwb_beacon_hw50_high.hex",
             testsupport::hex_text(0x10000, testsupport::image_bytes(32 * 4)));
  write_file(folder + "/uwb_beacon_hw50_good.hex",
             testsupport::hex_text(0x8000, testsupport::image_bytes(32 * 4)));
  std::this_thread::sleep_for(2s);  // the modem is identified

  struct refused {
    const char* file;
    const char* reason;
  } cases[] = {
      {"Lumetor_4_9_v8700.hex",
       "this .hex does not match device type 48 (Lumetor_4_9_v8700.hex) - the device would "
       "discard it"},
      {"uwb_beacon_hw50_sum.hex", "hex file rejected by the parser: "},
      {"uwb_beacon_hw50_high.hex",
       "image refused: image starts at 0x08010000, which is the application base of the "
       "OTHER platform"},
  };
  for (const refused& c : cases) {
    const std::string check = script::text(io.ask(std::string("flashcheck main ") + c.file));
    EXPECT_EQ(check.rfind(std::string("REFUSED flashcheck (nothing was written): ") + c.reason, 0), 0u)
        << c.file << ": " << check;
  }
  const std::string sum = script::text(io.ask("flashcheck main uwb_beacon_hw50_sum.hex"));
  EXPECT_TRUE(contains(sum, " (line 3)")) << sum;
  // The write refuses the same file with the same words.
  const std::string write = script::text(io.ask("flashmodem main uwb_beacon_hw50_sum.hex", 8000ms));
  EXPECT_EQ(write.rfind("ERROR flashmodem: hex file rejected by the parser: ", 0), 0u) << write;
  EXPECT_TRUE(contains(write, " (line 3)")) << write;

  const std::string good = script::text(io.ask("flashcheck main uwb_beacon_hw50_good.hex"));
  EXPECT_EQ(good.rfind("OK flashcheck: DRY RUN - NOTHING WAS WRITTEN.", 0), 0u) << good;
  EXPECT_TRUE(contains(good, " role=not stated by the name  ||")) << good;
  EXPECT_FALSE(contains(good, "()")) << good;
  run.close();
}

// On a program folder as the program makes it, the shipped defaults load (no FAILED line in
// the loaders' trace) and a router-timings change goes through; a change the loader cannot
// see after the rewrite is refused and leaves the template as it was, with no backup.
TEST(script_protocol_run, modemtimings_works_on_a_fresh_program_folder_and_a_failure_changes_no_file) {
  program_run run({"--type", "48", "--fw", "8.64.0", "--device", "3:56:8.64.0"}, 60000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  std::this_thread::sleep_for(2s);  // the modem is confirmed
  const std::string template_path = io.file("defaults/template_default_modem_router_timings.ini");
  const std::string backup = template_path + ".bak_before_modemtimings";

  const std::string changed = script::text(io.ask("modemtimings lost_retry_max 3"));
  EXPECT_EQ(changed.rfind("OK modemtimings lost_retry_max=3: template line ", 0), 0u) << changed;
  EXPECT_TRUE(contains(testsupport::read_file(template_path), "\nLOST_RETRY_MAX= 3\r\n") ||
              contains(testsupport::read_file(template_path), "\nLOST_RETRY_MAX= 3\n"));
  EXPECT_TRUE(journal_shows(run, "MODEMTIMINGS lost_retry_max=3 (headless): template ")) << run.journal();
  const std::string trace = testsupport::read_file(io.file("_def_trace.txt"));
  EXPECT_TRUE(contains(trace, "modem defs: floors ok -> TRUE")) << trace;
  EXPECT_FALSE(contains(trace, "FAILED")) << trace;

  // A stray line of the key in a section of its own, above the template's [modem]: the
  // rewrite takes it, the loader never sees it. The command fails and the files are as they
  // were.
  std::filesystem::remove(backup);
  const std::string before = "[stray]\r\nAH_TR_GUARD=\r\n" + testsupport::read_file(template_path);
  write_file(template_path, before);
  const std::string failed = script::text(io.ask("modemtimings ah_tr_guard 1"));
  EXPECT_EQ(failed.rfind("ERROR modemtimings ah_tr_guard: template line 2: ", 0), 0u) << failed;
  EXPECT_TRUE(contains(failed, "the loader does NOT see the key AH_TR_GUARD")) << failed;
  EXPECT_TRUE(contains(failed, "the template is back as it was")) << failed;
  EXPECT_EQ(testsupport::read_file(template_path), before);
  EXPECT_FALSE(std::filesystem::exists(backup));
  run.close();
  EXPECT_FALSE(contains(run.journal(), "MODEMTIMINGS ah_tr_guard")) << run.journal();
}

}  // namespace
