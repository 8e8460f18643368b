// A simulated modem streams every kind over a pty; the library's reader thread decodes the
// packets, the main processor's drain logs them, the write-out tick writes them with the
// default hold, and the program's close writes the rest. The file is then read line by
// line: every line is one of the kinds sent, in the counts sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "base/settings/global_params.h"
#include "base/util/async_text_file.h"
#include "base/logs/events_log.h"
#include "base/util/date_time.h"
#include "live/log/csv_log.h"
#include "live/log/csv_log_fixture.h"
#include "live/log/loggers.h"
#include "live/playback/playback_fixture.h"
#include "live/stream/stream_processor.h"
#include "live/stream_over_pty_fixture.h"
#include "support/file_size_limit.h"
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

// Streams devsim's records over a pty into the processor, draining and ticking the
// write-out as the program does, for the given time; between runs the test acts.
class streaming_log {
 public:
  explicit streaming_log(csv_log_unit& unit) : unit_(unit), sender_(sim_.link, source_) {
    sim_.open_in_registry("ttySIMA");
    p_.register_stream_callbacks();
    // Counts the packets the reader passes on; each still goes to the processor's own.
    serial_stream_set_raw_callback_name("", &count_passed, this);
    serial_stream_read_start_name("");
    sender_.keep_sent(true);
    sender_.start(true, 115200);
  }
  ~streaming_log() {
    sender_.stop();
    serial_stream_read_pause_name("");
    serial_stream_set_raw_callback_name("", nullptr, nullptr);
  }
  // Drains and ticks for the span, and on past it (up to a limit) until `until` holds.
  void run_for(std::chrono::milliseconds span, const std::function<bool()>& until = {}) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < start + span ||
           (until && !until() && std::chrono::steady_clock::now() < start + kRunLimit)) {
      p_.drain();
      if (std::chrono::steady_clock::now() - last_tick_ >= std::chrono::milliseconds(500)) {
        unit_.write_out(2.5);
        last_tick_ = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Stops the sender and waits until the reader has passed on every packet sent and ended
  // its pass (a loaded machine decodes the tail late); the last drain takes them. The
  // packets sent, oldest first.
  std::vector<std::vector<uint8_t>> finish() {
    sender_.stop();
    const auto sent = sender_.sent();
    EXPECT_TRUE(testsupport::wait_until(
        [&] {
          p_.drain();  // the queues keep room while the tail comes
          return passed_.load() >= sent.size();
        },
        int(kRunLimit.count())))
        << passed_.load() << " of " << sent.size() << " packets passed on";
    // The reader takes up a pause only between passes.
    serial_stream_read_pause_name("");
    EXPECT_TRUE(testsupport::wait_until([] { return is_serial_stream_active_name("") == 0; }, int(kRunLimit.count())));
    p_.drain();
    return sent;
  }

 private:
  static constexpr std::chrono::milliseconds kRunLimit{30000};

  static void count_passed(void* user, const uint8_t* packet, int32_t length) {
    auto* me = static_cast<streaming_log*>(user);
    tstream_process_class::raw_packet_callback(&me->p_, packet, length);
    ++me->passed_;
  }

  csv_log_unit& unit_;
  testsupport::sim_port sim_;
  tstream_process_main p_;
  devsim::stream_source source_;
  devsim::stream_sender sender_;
  std::atomic<size_t> passed_{0};
  std::chrono::steady_clock::time_point last_tick_ = std::chrono::steady_clock::now();
};

// Milliseconds of the day of a line's "T2021_11_04__173001_581" stamp.
int64_t stamp_ms(const std::string& line) {
  const std::string hms = line.substr(13, 6);
  return ((std::stoll(hms.substr(0, 2)) * 60 + std::stoll(hms.substr(2, 2))) * 60 + std::stoll(hms.substr(4, 2))) *
             1000 +
         std::stoll(line.substr(20, 3));
}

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

  std::map<uint16_t, int64_t> sent;
  {
    streaming_log stream(unit);
    // At least 4 s, and on until the tick has written (a loaded machine decodes late).
    stream.run_for(std::chrono::seconds(4), [&] { return unit.stream_log.line_count() > 0; });
    for (const auto& packet : stream.finish()) ++sent[uint16_t(packet[2] | (packet[3] << 8))];
  }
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
  // Queued kinds lose nothing: each packet is one line, with the code it came with (a drain
  // takes the positions of both kinds at once).
  EXPECT_GT(sent[0x0001], 0);
  EXPECT_GT(sent[0x0011], 0);
  EXPECT_EQ(lines["1"], sent[0x0001]);
  EXPECT_EQ(lines["17"], sent[0x0011]);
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

// The player holding a loaded log once stopped the live log: the stream went on but its
// lines were dropped until the log was closed, and the file started then was named after
// its first lines. The live file now goes on with no hole, and no line is older than the
// time in its name.
TEST_F(csv_log_over_pty, the_live_log_goes_on_while_the_player_holds_a_loaded_log) {
  build_string_table();
  // The player reads the device list; one made here goes with the test.
  std::unique_ptr<trobots_list> own_list;
  if (!robots_list()) own_list = std::make_unique<trobots_list>();
  playtest::fake_playback_map map;
  playtest::fake_progress progress;
  playtest::fake_controls controls;
  playback_links().map = &map;
  playback_links().progress = &progress;
  log_player_kernel_init();

  // The program's own log unit: the player's load acts on it.
  csv_log_unit& unit = csv_log();
  unit.stream_log.set_folder(dir.file("logs"));
  std::filesystem::create_directories(dir.file("logs"));
  live_links().log = &unit;
  const std::string old_log = dir.file("old.csv");
  {
    std::ofstream out(old_log, std::ios::binary);
    for (int i = 0; i < 20; ++i) out << playtest::rovik_line(playtest::stamp_at(i * 100), 17, 1.0 + i * 0.1, 2.0) << "\r\n";
  }
  {
    streaming_log stream(unit);
    stream.run_for(std::chrono::milliseconds(3000));
    playtest::test_player player(&controls);
    ASSERT_TRUE(player.load_log(old_log));
    ASSERT_TRUE(log_player_active());
    stream.run_for(std::chrono::milliseconds(4000));
    player_map_end();
  }
  unit.stream_cache.write_out_all();
  unit.stream_log.close();
  unit.stream_log.set_folder({});
  async_writer_shutdown();
  reset_playback_links();

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("logs"))) names.push_back(e.path().filename());
  ASSERT_EQ(names.size(), 1u) << "the live log was cut while the player held a log";
  const std::string text = testsupport::read_file(dir.file("logs/" + names[0]));
  std::vector<int64_t> times;
  for (const std::string& line : split(text, "\r\n")) {
    if (line.rfind("T", 0) != 0) continue;
    EXPECT_GE(line.substr(1, 18), names[0].substr(0, 18)) << line << " in " << names[0];
    times.push_back(stamp_ms(line));
  }
  ASSERT_GT(times.size(), 20u);
  std::sort(times.begin(), times.end());
  int64_t widest = 0;
  for (size_t i = 1; i < times.size(); ++i) widest = std::max(widest, times[i] - times[i - 1]);
  EXPECT_LT(widest, 1000) << "a hole of " << widest << " ms in the live log";
  EXPECT_GT(times.back() - times.front(), 6000);  // the whole 7 s of streaming, less the first moments
}

// The logs folder fills up while the stream runs, then space comes back. No line may be
// left cut in the file, and the operator and the events log learn of the loss: when it
// starts, and then the hole's span (the stamps of the first and the last line lost).
TEST_F(csv_log_over_pty, a_full_disk_leaves_no_cut_line_and_the_hole_is_told_with_its_span) {
  csv_log_unit unit;
  unit.stream_log.set_folder(dir.path());
  livetest::fake_log_host host;
  unit.stream_log.set_host(&host);
  live_links().log = &unit;
  auto told = [&](const std::string& words) {
    return std::any_of(host.notices.begin(), host.notices.end(),
                       [&](const std::string& n) { return n.find(words) != std::string::npos; });
  };
  auto written_size = [&] {
    unit.stream_log.flush();
    testsupport::wait_until([] { return async_writer_pending_bytes() == 0; }, 5000);
    std::error_code ec;
    return std::filesystem::file_size(unit.stream_log.full_path(), ec);
  };
  {
    streaming_log stream(unit);
    stream.run_for(std::chrono::seconds(1), [&] { return unit.stream_log.line_count() > 0; });
    const auto before = written_size();
    ASSERT_GT(before, 0u);
    {
      // Room for a few more lines: the write that fills the disk stops inside a line.
      testsupport::file_size_limit full(before + 3001);
      ASSERT_TRUE(full.active());
      stream.run_for(std::chrono::seconds(2), [&] { return told("writing failed"); });
      EXPECT_TRUE(told("writing failed")) << "the operator learns of the loss while it lasts";
    }
    stream.run_for(std::chrono::seconds(2), [&] { return told("records lost from"); });
    stream.finish();
  }
  unit.close_at_exit();
  async_writer_shutdown();

  const std::string text = testsupport::read_file(unit.stream_log.full_path());
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> stamps;
  for (const std::string& line : split(text.substr(0, text.size() - 2), "\r\n")) {
    const std::vector<std::string> f = split(line, ",");
    ASSERT_GE(f.size(), 4u) << line;
    ASSERT_EQ(f[0][0], 'T') << line;
    if (f[3] == "1" || f[3] == "17") EXPECT_EQ(f.size(), 19u) << "a cut line: " << line;
    stamps.push_back(f[0]);
  }
  // The notice names the span: its ends are stamps of lines, and the file's lines stop
  // before the first and go on after the last.
  const auto notice = std::find_if(host.notices.begin(), host.notices.end(),
                                   [](const std::string& n) { return n.find("records lost from") != std::string::npos; });
  ASSERT_NE(notice, host.notices.end());
  const size_t from_at = notice->find(" from T") + 6, to_at = notice->find(" to T") + 4;
  ASSERT_NE(from_at, std::string::npos + 6);
  ASSERT_NE(to_at, std::string::npos + 4);
  const std::string first_lost = notice->substr(from_at, notice->find(' ', from_at) - from_at);
  const std::string last_lost = notice->substr(to_at, notice->find(' ', to_at) - to_at);
  EXPECT_LE(first_lost, last_lost);
  EXPECT_TRUE(std::any_of(stamps.begin(), stamps.end(), [&](const std::string& s) { return s < first_lost; }));
  EXPECT_TRUE(std::any_of(stamps.begin(), stamps.end(), [&](const std::string& s) { return s > last_lost; }))
      << "writing went on once there was room";
  EXPECT_TRUE(std::none_of(stamps.begin(), stamps.end(),
                           [&](const std::string& s) { return s > first_lost && s < last_lost; }));
  // The events log has both, the span's line word for word.
  const std::string events = testsupport::read_file(events_file_name(now_local_days()));
  EXPECT_NE(events.find("CSV LOG WRITE FAILED"), std::string::npos);
  EXPECT_NE(events.find(*notice), std::string::npos) << events;
}
