// The traffic log and the USB write trace as files on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>
#include <sstream>

#include "support/sim_port.h"
#include "support/temp_folder.h"
#include "tessaro.h"
#include "tessaro/core/library_folder.h"
#include "tessaro/stream/stream_diag.h"
#include "tessaro/transport/traffic_log.h"
#include "tessaro/transport/transaction.h"
#include "tessaro/transport/usb_trace.h"
#include "wire/home_folder.h"
#include "wire/registers.h"

using namespace tessaro;
using testsupport::read_file;

namespace {

// Builds a string with its length in the first byte, the form the log export reads. The vector is
// first filled with the length, then the characters overwrite all but byte 0: "hello" becomes 05
// 68 65 6C 6C 6F. The length byte holds at most 255.
std::vector<uint8_t> prefixed(const std::string& s) {
  std::vector<uint8_t> v(s.size() + 1, uint8_t(s.size()));
  std::copy(s.begin(), s.end(), v.begin() + 1);
  return v;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline cuts at LF and leaves the CR on the line, so the check sees it before it is
    // stripped. EXPECT is used because the ASSERT macros need a function that returns void.
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

}  // namespace

class traffic_log_test : public testsupport::library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    // The log is closed before its folder goes, so that a log left open cannot carry lines over
    // into this test and the first start creates the file anew.
    write_err_traffic_stop();
    std::filesystem::remove_all(library_folder() + "/logs");
  }
  void TearDown() override {
    write_err_traffic_stop();
    library_test::TearDown();
  }
  std::string log_text() { return read_file(traffic_log::file_path()); }
};

TEST_F(traffic_log_test, conditional_lines_need_an_open_log) {
  auto text = prefixed("hello");
  write_err_traffic_to_log_cond(text.data());
  EXPECT_FALSE(std::filesystem::exists(library_folder() + "/logs/err_traffic.log"));

  write_err_traffic_start();
  write_err_traffic_to_log_cond(text.data());
  write_err_traffic_stop();
  write_err_traffic_to_log_cond(text.data());  // closed again: dropped
  write_err_traffic_start();                    // a later run appends to the same file
  write_err_traffic_stop();

  auto lines = lines_of(log_text());
  // start, hello and stop come from the first run, start and stop from the second; the two hellos
  // sent while the log was closed leave no line.
  ASSERT_EQ(lines.size(), 5u);
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: (.*))");
  const char* texts[] = {"start", "hello", "stop", "start", "stop"};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, stamp)) << lines[i];
    EXPECT_EQ(m[1], texts[i]);
  }
}

TEST_F(traffic_log_test, lines_reach_the_file_soon_while_the_log_stays_open) {
  write_err_traffic_start();
  auto text = prefixed("hello");
  for (int i = 0; i < 3; ++i) write_err_traffic_to_log_cond(text.data());
  // Written out in one batch after the flush delay, with no stop and nobody asking.
  size_t lines = 0;
  // Polls for at most 100 quarters of the flush delay, 25 delays in all, and leaves as soon as the
  // start line and three hellos are there.
  for (int i = 0; i < 100 && lines < 4; ++i) {
    std::this_thread::sleep_for(traffic_log::kFlushDelay / 4);
    lines = lines_of(log_text()).size();
  }
  EXPECT_EQ(lines, 4u);
  write_err_traffic_to_log_cond(text.data());
  write_err_traffic_stop();  // the stop writes out the rest at once
  // Four lines from before, one more hello and the stop line.
  EXPECT_EQ(lines_of(log_text()).size(), 6u);
}

TEST_F(traffic_log_test, transactions_log_their_outcome_and_answer_bytes) {
  testsupport::sim_port sim;
  sim.open_in_registry();
  write_err_traffic_start();
  // 32 data bytes make an answer of 37: address, function code, byte count, the data and two CRC
  // bytes.
  auto t = request_template::read(protocol::kRegVersion, 32, 2);
  device_transaction(255, t);
  sim.net.inject(devsim::fault::exception, 1, 2);
  device_transaction(255, t);
  sim.link.stop();
  // With the port closed the third transaction has nothing to send through, which gives the line
  // with res: 3 and err: 3 below.
  port_registry().main_port.load()->close();
  device_transaction(255, t);
  write_err_traffic_stop();

  auto lines = lines_of(log_text());
  // Start, two lines for each of the three transactions, and stop.
  ASSERT_EQ(lines.size(), 8u);
  // The colons inside the time are followed by digits, so the first colon with a space ends the
  // stamp.
  auto body = [](const std::string& l) { return l.substr(l.find(": ") + 2); };
  const std::regex ok(R"(adr:255; op:0xFE01; mode: 2; type: r; dt=\d+\.\d; OK  )");
  EXPECT_TRUE(std::regex_match(body(lines[1]), ok)) << lines[1];
  EXPECT_EQ(body(lines[2]).substr(0, 17), "  frame:FF 03 20 ");
  // 8 characters of "  frame:" and three per byte, two hex digits and a space.
  EXPECT_EQ(body(lines[2]).size(), 8u + 37u * 3u);

  const std::regex exc(R"(adr:255; op:0xFE01; mode: 2; type: r; dt=\d+\.\d; res: 5; err: 2; size= 5,0,5)");
  EXPECT_TRUE(std::regex_match(body(lines[3]), exc)) << lines[3];

  const std::regex noport(R"(adr:255; op:0xFE01; mode: 2; type: r; dt=\d+\.\d; res: 3; err: 3; size= 0,0,37)");
  EXPECT_TRUE(std::regex_match(body(lines[5]), noport)) << lines[5];
  std::string zeros = "  frame:";
  // Nothing arrived, yet the line still shows the 37 expected bytes, as zeros.
  for (int i = 0; i < 37; ++i) zeros += "00 ";
  EXPECT_EQ(body(lines[6]), zeros);
}

TEST(usb_trace_test, writes_are_traced_with_their_first_24_bytes) {
  testsupport::temp_folder dir;
  usb_trace trace;
  // false starts the trace without its writer, so the test decides when flush puts the records in
  // the file.
  trace.start(dir.file("trace.txt"), false);
  std::vector<uint8_t> data(30);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0xA0 + i);
  trace.record_write("ttyACM0", data.data(), data.size());
  trace.record_write("a-very-long-port-name", data.data(), 2);
  trace.flush();
  auto lines = lines_of(read_file(dir.file("trace.txt")));
  ASSERT_EQ(lines.size(), 2u);
  // The length column keeps the full 30, while the dump stops after 24 bytes, A0 to B7.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(
      R"(\d\d:\d\d:\d\d\.\d{3} ttyACM0 30 A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7)")))
      << lines[0];
  // The port name is cut to 15 characters.
  EXPECT_NE(lines[1].find(" a-very-long-por 2 A0A1"), std::string::npos) << lines[1];
  trace.stop();
}

TEST(usb_trace_test, a_full_ring_drops_writes_and_reports_them) {
  testsupport::temp_folder dir;
  usb_trace trace;
  trace.start(dir.file("trace.txt"), false);  // no writer: as if it stalled
  const uint8_t b = 0x42;
  for (size_t i = 0; i < usb_trace::kRingSize + 5; ++i) trace.record_write("ttyACM0", &b, 1);
  trace.flush();
  auto lines = lines_of(read_file(dir.file("trace.txt")));
  // The ring's worth of records survives, plus the report line that comes first.
  ASSERT_EQ(lines.size(), usb_trace::kRingSize + 1);
  EXPECT_EQ(lines[0], "# dropped 5 writes (ring full)");
  // Nothing is left for the next flush.
  trace.flush();
  EXPECT_EQ(lines_of(read_file(dir.file("trace.txt"))).size(), usb_trace::kRingSize + 1);
  trace.stop();
}

TEST(usb_trace_test, the_marker_file_switches_tracing_on_and_the_writer_flushes) {
  testsupport::temp_folder dir;
  setenv("TESSARO_HOME", dir.path().c_str(), 1);
  usb_trace off;
  off.start_if_marked();
  EXPECT_FALSE(off.on());

  { std::ofstream(dir.file(usb_trace::kMarkerName)) << ""; }
  usb_trace trace;
  trace.start_if_marked();
  ASSERT_TRUE(trace.on());
  EXPECT_TRUE(std::regex_search(trace.file(), std::regex(R"(/usb_trace_\d{4}_\d\d_\d\d__\d{6}\.txt$)")))
      << trace.file();
  const uint8_t b = 1;
  trace.record_write("ttyACM0", &b, 1);
  // The writer works on its own time, so the test polls for up to about two seconds.
  for (int i = 0; i < 100 && read_file(trace.file()).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(read_file(trace.file()).find(" ttyACM0 1 01"), std::string::npos);
  trace.stop();
  setenv("TESSARO_HOME", "", 1);
}

// The library's files follow the host program's folder unless TESSARO_HOME names one;
// without either they follow the program folder rule of the executable.
TEST(library_folder_test, the_variable_then_the_host_programs_folder) {
  testsupport::temp_folder variable_home, host_home;
  // Copied into a string, since the pointer from getenv may not survive the setenv calls below.
  const std::string saved = getenv("TESSARO_HOME") ? getenv("TESSARO_HOME") : "";
  // The folder goes in with a trailing slash and is expected back without one.
  set_host_program_folder((host_home.path() + "/").c_str());
  setenv("TESSARO_HOME", variable_home.path().c_str(), 1);
  EXPECT_EQ(library_folder(), variable_home.path());
  unsetenv("TESSARO_HOME");
  EXPECT_EQ(library_folder(), host_home.path());
  EXPECT_EQ(stream_diag_file(), host_home.path() + "/_stream_diag.txt");
  set_host_program_folder(nullptr);
  EXPECT_EQ(library_folder(), home_folder(nullptr, executable_name()));
  setenv("TESSARO_HOME", saved.c_str(), 1);
}
