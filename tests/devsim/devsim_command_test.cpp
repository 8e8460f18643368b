// The devsim command as scripts and tests start it: a signal ends it whatever it is doing
// (also while nobody reads its pseudo-terminal and its writes are held up), the end of its
// input ends it unless --stay keeps it serving.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tessaro/transport/frame.h"
#include "tools/devsim/sim_network.h"
#include "wire/registers.h"

extern char** environ;

namespace {

// devsim with pipes on its standard input, output and error.
class devsim_command {
 public:
  explicit devsim_command(std::vector<std::string> args) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    args.insert(args.begin(), VZ_DEVSIM_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, VZ_DEVSIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
  }
  ~devsim_command() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_, errors_})
      if (fd >= 0) ::close(fd);
  }

  // The first line it prints ("PTY /dev/pts/N"), within five seconds.
  std::string first_line() {
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && wait_readable(output_, 5000) && ::read(output_, &c, 1) == 1)
      line += c;
    return line;
  }
  // The next line it prints, within five seconds.
  std::string next_line() { return first_line(); }
  void say(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(input_, text.data(), text.size()) != ssize_t(text.size())) ADD_FAILURE() << "devsim took no input";
  }
  void close_input() {
    ::close(input_);
    input_ = -1;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // Its exit code once it has ended within the time, else -1 (still running).
  int ended_within(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  std::string errors() {
    std::string text;
    char buf[256];
    ssize_t n;
    while (wait_readable(errors_, 0) && (n = ::read(errors_, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    return text;
  }

 private:
  bool running() const { return pid_ > 0; }
  static bool wait_readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, errors_ = -1;
};

using exchange_clock = std::chrono::steady_clock;
using exchange_ms = std::chrono::duration<double, std::milli>;

struct answer_times {
  size_t received = 0;
  double first_byte_ms = 0;
  double last_byte_ms = 0;
};

// A bare termios client on devsim's pseudo-terminal: writes the request and reads until the
// answer's length arrived (or 3 s), timing the first and the last bytes from the write.
class line_client {
 public:
  explicit line_client(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  ~line_client() {
    if (fd_ >= 0) ::close(fd_);
  }
  answer_times exchange(const tessaro::request_template& t, const uint8_t* data) {
    answer_times a;
    uint8_t frame[tessaro::kFrameBufferSize];
    const size_t n = tessaro::build_request_frame(255, t, data, false, frame);
    const auto start = exchange_clock::now();
    if (fd_ < 0 || ::write(fd_, frame, n) != ssize_t(n)) return a;
    std::vector<uint8_t> answer(t.answer_frame_length);
    const auto give_up = start + std::chrono::seconds(3);
    while (a.received < answer.size() && exchange_clock::now() < give_up) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t got = ::read(fd_, answer.data() + a.received, answer.size() - a.received);
      if (got <= 0) continue;
      if (a.received == 0) a.first_byte_ms = exchange_ms(exchange_clock::now() - start).count();
      a.received += size_t(got);
      a.last_byte_ms = exchange_ms(exchange_clock::now() - start).count();
    }
    answer.resize(a.received);
    last_answer = answer;
    return a;
  }
  std::vector<uint8_t> last_answer;  // the bytes of the latest answer, as received

 private:
  int fd_;
};

}  // namespace

// --baud paces the pseudo-terminal as a serial line (ten bits a byte): an answer comes no
// sooner than the line carries the request and the answer, and byte by byte rather than in
// one lump at the end. Without it the answer comes at once.
TEST(devsim_command, baud_paces_the_line_both_ways) {
  constexpr uint16_t kScratch = 0x0801;  // takes and answers any length
  constexpr uint8_t kData = 100;
  struct row {
    std::vector<std::string> args;
    double byte_ms;
  };
  const row rows[] = {{{}, 0.0}, {{"--baud", "9600"}, 10000.0 / 9600}, {{"--baud", "115200"}, 10000.0 / 115200}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.byte_ms);
    devsim_command sim(r.args);
    const std::string first = sim.first_line();
    ASSERT_EQ(first.rfind("PTY ", 0), 0u);
    line_client client(first.substr(4, first.size() - 5));
    const std::vector<uint8_t> data(kData, 0x5A);
    const auto write = tessaro::request_template::write(kScratch, kData, 0);
    const answer_times w = client.exchange(write, data.data());
    ASSERT_EQ(w.received, write.answer_frame_length);
    EXPECT_GE(w.last_byte_ms, double(tessaro::request_frame_length(write) + w.received) * r.byte_ms * 0.99);

    const auto read = tessaro::request_template::read(kScratch, kData, 0);
    const answer_times a = client.exchange(read, data.data());
    ASSERT_EQ(a.received, read.answer_frame_length);
    const double request = double(tessaro::request_frame_length(read));
    EXPECT_GE(a.first_byte_ms, (request + 1) * r.byte_ms * 0.99);
    EXPECT_GE(a.last_byte_ms, (request + double(a.received)) * r.byte_ms * 0.99);
    // At 9600 baud the answer takes about 110 ms: its first bytes come long before its last.
    if (r.byte_ms > 1) {
      EXPECT_LT(a.first_byte_ms, a.last_byte_ms - 0.5 * double(a.received) * r.byte_ms);
    }
    if (r.byte_ms == 0) {
      EXPECT_LT(a.last_byte_ms, 50.0) << "unpaced, the answer comes at once";
    }
  }
}

// Nobody reads the pseudo-terminal: the burst fills it and every write is held up. SIGTERM
// ends the simulator all the same, and so does SIGINT while it waits for input.
TEST(devsim_command, a_signal_ends_it_even_while_its_writes_are_held_up) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    devsim_command sim({"--stream", "all", "--burst"});
    ASSERT_EQ(sim.first_line().rfind("PTY /dev/pts/", 0), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a few kilobytes: the line is full
    sim.signal(sig);
    EXPECT_EQ(sim.ended_within(std::chrono::milliseconds(3000)), 0);
  }
}

TEST(devsim_command, the_end_of_input_ends_it_unless_it_stays) {
  {
    devsim_command sim({});
    ASSERT_EQ(sim.first_line().rfind("PTY ", 0), 0u);
    sim.close_input();
    EXPECT_EQ(sim.ended_within(std::chrono::milliseconds(3000)), 0);
    EXPECT_NE(sim.errors().find("--stay"), std::string::npos);  // says why, and what keeps it
  }
  {
    devsim_command sim({"--stay"});
    ASSERT_EQ(sim.first_line().rfind("PTY ", 0), 0u);
    sim.close_input();
    EXPECT_EQ(sim.ended_within(std::chrono::milliseconds(800)), -1);  // still serving
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.ended_within(std::chrono::milliseconds(3000)), 0);
  }
}

// A device's firmware as devsim holds it: the identity line tells its type, firmware and
// commits, and the type of another unit that reidentify put at the address; a reidentify
// with a bad address, type or CPU id changes nothing; --fw-after with a version that is not
// whole is refused before it serves.
TEST(devsim_command, the_identity_line_tells_a_devices_firmware_and_a_bad_after_commit_version_is_refused) {
  devsim_command sim({"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.1", "--fw-after", "3:8.67.0"});
  ASSERT_EQ(sim.first_line().rfind("PTY /dev/pts/", 0), 0u);
  sim.say("identity 3");
  EXPECT_EQ(sim.next_line(), "IDENTITY 3 56 8.66.1 COMMITS 0\n");
  sim.say("identity 0");
  EXPECT_EQ(sim.next_line(), "IDENTITY 0 48 8.66.0 COMMITS 0\n");
  sim.say("asked 3");
  EXPECT_EQ(sim.next_line(), "ASKED 3 0\n") << "nothing was asked of device 3 yet";
  // Another unit at the address: the identity line tells its type, the firmware stays.
  sim.say("reidentify 3 57 A1A2A3A4A5A6A7A8A9AAABAC");
  sim.say("identity 3");
  EXPECT_EQ(sim.next_line(), "IDENTITY 3 57 8.66.1 COMMITS 0\n");
  sim.say("asked 256");
  sim.say("identity 9");
  for (const char* bad : {"reidentify 0 57", "reidentify 9 57", "reidentify 3 256", "reidentify 3 30 A1A2"})
    sim.say(bad);
  sim.say("identity 3");
  EXPECT_EQ(sim.next_line(), "IDENTITY 3 57 8.66.1 COMMITS 0\n") << "a refused reidentify changed the device";
  sim.say("quit");
  EXPECT_EQ(sim.ended_within(std::chrono::milliseconds(3000)), 0);
  const std::string errors = sim.errors();
  EXPECT_NE(errors.find("no device 9"), std::string::npos);
  EXPECT_NE(errors.find("asked needs an address 0..255"), std::string::npos);
  size_t refusals = 0;
  for (size_t at = errors.find("reidentify needs"); at != std::string::npos; at = errors.find("reidentify needs", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 4u) << errors;

  for (const char* bad : {"3:8.67", "3:8.67.0.1x", "300:8.67.0", "3:8.256.0"}) {
    devsim_command refused({"--device", "3:56", "--fw-after", bad});
    EXPECT_EQ(refused.ended_within(std::chrono::milliseconds(3000)), 2) << bad;
  }
}

// A unit on the port in its bootloader: it answers the version read that carries the stay
// bit (its hardware code showing the bootloader bit, the variant as given), leaves the one
// without it unanswered and starts its application, after which it answers as one.
TEST(devsim_command, a_bootloader_stays_for_the_stay_bit_and_leaves_without_it) {
  devsim_command sim({"--type", "22", "--variant", "20", "--bootloader"});
  const std::string first = sim.first_line();
  ASSERT_EQ(first.rfind("PTY ", 0), 0u);
  line_client client(first.substr(4, first.size() - 5));
  constexpr size_t kHwCode = 3 + 3, kVariant = 3 + 6;  // behind address, function and count
  const uint8_t none[1] = {};
  struct row {
    uint8_t mode;
    bool answered;
    bool bootloader_bit;
    const char* state;
  };
  const row rows[] = {
      {1, true, true, "BOOTLOADER 1 RELEASES 0\n"},
      {1, true, true, "BOOTLOADER 1 RELEASES 0\n"},
      {0, false, false, "BOOTLOADER 0 RELEASES 1\n"},
      {0, true, false, "BOOTLOADER 0 RELEASES 1\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(int(r.mode));
    const auto read = tessaro::request_template::read(tessaro::protocol::kRegVersion, 32, r.mode);
    const answer_times a = client.exchange(read, none);
    ASSERT_EQ(a.received, r.answered ? read.answer_frame_length : 0u);
    if (r.answered) {
      EXPECT_EQ((client.last_answer[kHwCode] & devsim::sim_network::kBootloaderBit) != 0, r.bootloader_bit);
      EXPECT_EQ(client.last_answer[kVariant], 0x20);
    }
    sim.say("bootloader");
    EXPECT_EQ(sim.next_line(), r.state);
  }
  for (const char* bad : {"1FF", "zz", "-1"}) {
    devsim_command refused({"--variant", bad});
    EXPECT_EQ(refused.ended_within(std::chrono::milliseconds(3000)), 2) << bad;
  }
}

// A robot rides on a listed mobile beacon: one on a stationary beacon, on an address nobody
// holds, or on a malformed address is refused before devsim serves.
TEST(devsim_command, a_robot_needs_a_listed_mobile_beacon) {
  devsim_command robot({"--device", "3:56", "--device", "9:57", "--robot", "9"});
  EXPECT_EQ(robot.first_line().rfind("PTY /dev/pts/", 0), 0u) << robot.errors();
  robot.say("quit");
  EXPECT_EQ(robot.ended_within(std::chrono::milliseconds(3000)), 0);
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--device", "3:56", "--robot", "3"}, {"--device", "9:57", "--robot", "8"},
           {"--device", "9:57", "--robot", "9x"}, {"--device", "9:57", "--robot", "0"}}) {
    devsim_command refused(bad);
    EXPECT_EQ(refused.ended_within(std::chrono::milliseconds(3000)), 2) << bad.back();
  }
}
