// A simulated modem streams every kind over a pty; the library's reader thread decodes the
// packets, the main processor's drain logs them, the write-out tick writes them with the
// default hold, and the program's close writes the rest. The file is then read line by
// line: every line is one of the kinds sent, in the counts sent.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "base/settings/global_params.h"
#include "base/util/async_text_file.h"
#include "live/log/csv_log.h"
#include "live/log/loggers.h"
#include "live/stream/stream_processor.h"
#include "live/stream_over_pty_fixture.h"
#include "support/sim_port.h"
#include "support/stream_capture.h"
#include "support/temp_folder.h"
#include "tessaro/stream/stream_decoders.h"
#include "tools/devsim/stream_source.h"

using namespace vz;

namespace {

class csv_log_over_pty : public testsupport::stream_over_pty_test {
 protected:
  testsupport::temp_folder dir;
};

std::vector<std::string> split(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  for (size_t from = 0; from <= text.size();) {
    const size_t end = text.find(sep, from);
    out.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + sep.size();
  }
  return out;
}

}  // namespace

TEST_F(csv_log_over_pty, every_record_streamed_reaches_the_log_file_as_its_line) {
  csv_log_unit unit;
  unit.stream_log.set_folder(dir.path());
  live_links().log = &unit;

  testsupport::sim_port sim;
  sim.open_in_registry("ttySIMA");
  tstream_process_main p;
  p.register_stream_callbacks();
  serial_stream_read_start_name("");

  devsim::stream_source source;
  devsim::stream_sender sender(sim.link, source);
  sender.keep_sent(true);
  sender.start(true, 115200);
  const auto start = std::chrono::steady_clock::now();
  auto last_tick = start;
  while (std::chrono::steady_clock::now() < start + std::chrono::seconds(4)) {
    p.drain();
    if (std::chrono::steady_clock::now() - last_tick >= std::chrono::milliseconds(500)) {
      unit.write_out(2.5);
      last_tick = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sender.stop();
  std::map<uint16_t, int64_t> sent;
  for (const auto& packet : sender.sent()) ++sent[uint16_t(packet[2] | (packet[3] << 8))];
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  p.drain();
  serial_stream_read_pause_name("");
  EXPECT_GT(unit.stream_log.line_count(), 0u);  // the tick wrote lines while streaming
  unit.close_at_exit();
  async_writer_shutdown();

  const std::string text = testsupport::read_file(unit.stream_log.full_path());
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  std::map<std::string, int64_t> lines;  // "type/code"
  std::string previous_stamp;
  for (const std::string& line : split(text.substr(0, text.size() - 2), "\r\n")) {
    const std::vector<std::string> f = split(line, ",");
    ASSERT_GE(f.size(), 4u) << line;
    ASSERT_EQ(f[0][0], 'T') << line;
    EXPECT_EQ(f[1], "user");
    ASSERT_EQ(f[2], "41") << line;
    ++lines[f[3]];
    if (f[3] == "1" || f[3] == "17") {
      EXPECT_EQ(f.size(), 19u) << line;  // no EKF block: 17 fields, the stamp and the arrival
      EXPECT_EQ(f[17].rfind("ts", 0), 0u) << line;
      EXPECT_EQ(f[18].rfind("arr=", 0), 0u) << line;
    }
    for (const std::string& v : f) EXPECT_FALSE(v.empty()) << line;
  }
  std::string counts;
  for (const auto& [code, n] : sent) counts += " " + std::to_string(code) + ":" + std::to_string(n);
  SCOPED_TRACE("sent by code:" + counts);
  // Queued kinds lose nothing: each packet is one line.
  EXPECT_EQ(lines["1"] + lines["17"], sent[0x0001] + sent[0x0011]);
  EXPECT_EQ(lines["3"], sent[0x0003]);
  EXPECT_EQ(lines["5"], sent[0x0005]);
  // Single-record kinds: a record replaced before a drain came is not logged.
  for (auto [code, kind] : {std::pair{"4", 0x0004}, std::pair{"6", 0x0006}, std::pair{"7", 0x0007}}) {
    EXPECT_GT(lines[code], 0) << code;
    EXPECT_LE(lines[code], sent[uint16_t(kind)]) << code;
  }
  EXPECT_GT(lines["18"] + lines["2"], 0);
  for (const auto& [code, n] : lines)
    EXPECT_TRUE(code == "1" || code == "17" || code == "2" || code == "18" || code == "3" || code == "4" ||
                code == "5" || code == "6" || code == "7")
        << code;
}
