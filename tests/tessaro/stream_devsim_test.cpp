// A simulated modem streams at the full rate of the line for ten seconds: the reader
// must deliver every packet it sent, in order, with the records its bytes give.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "support/sim_port.h"
#include "support/stream_capture.h"
#include "tessaro.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_parser.h"
#include "tools/devsim/stream_source.h"

using testsupport::callback_log;
using testsupport::wait_until;

class stream_over_pty : public testsupport::library_test {
 protected:
  void TearDown() override {
    serial_stream_read_pause_name("");
    for (uint16_t code : tessaro::kStreamTypeCodes) serial_stream_add_callback_name("", code, nullptr);
    serial_stream_add_error_callback(nullptr);
    serial_stream_add_error_callback_name("", nullptr);
    library_test::TearDown();
  }
};

TEST_F(stream_over_pty, ten_seconds_at_the_line_rate_arrive_complete_and_in_order) {
  testsupport::sim_port sim;
  sim.open_in_registry("ttySIMA");
  callback_log log, errors;
  stream_callback_pair pair = log.pair();
  for (uint16_t code : tessaro::kStreamTypeCodes) serial_stream_add_callback_name("", code, &pair);
  stream_callback_pair error_pair = errors.error_pair();
  serial_stream_add_error_callback(&error_pair);
  serial_stream_read_start_name("");

  devsim::stream_source source;  // every kind, in turn
  devsim::stream_sender sender(sim.link, source);
  sender.keep_sent(true);
  sender.start(true, 115200);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  sender.stop();
  EXPECT_GT(sender.bytes_sent(), 110000u);  // the line was full: 11520 bytes a second

  const auto sent = sender.sent();
  ASSERT_TRUE(wait_until([&] { return log.count() >= sent.size(); }, 5000))
      << log.count() << " of " << sent.size();
  EXPECT_TRUE(errors.errors().empty());

  // What the packets decode to on their own, in the order sent.
  tessaro::tparse_stream_packets decoders;
  tessaro::stream_packet_parser parser(decoders);
  testsupport::collecting_sink expected;
  for (const auto& p : sent) parser.feed(p.data(), p.size(), expected);
  ASSERT_EQ(expected.packets.size(), sent.size());

  const auto got = log.packets();
  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].type, expected.packets[i].type) << "packet " << i;
    ASSERT_EQ(got[i].record, expected.packets[i].record) << "packet " << i;
  }
}

namespace {

// The device time a record of the mix carries; kinds without one give nothing.
std::optional<uint64_t> stamp_of(uint16_t type, const std::vector<uint8_t>& record) {
  namespace st = tessaro::protocol::stream_type;
  const auto as = [&](auto r) -> std::optional<uint64_t> {
    if (record.size() < sizeof r) return std::nullopt;
    std::memcpy(&r, record.data(), sizeof r);
    const uint64_t stamp = r.timestamp_ms;  // a packed field: copied, not bound
    return stamp;
  };
  switch (type) {
    case st::kRovikCoordinates:
    case st::kRovikCoordinates32: return as(rovik_coordinates{});
    case st::kRawImu: return as(raw_imu{});
    case st::kRawDistances: return as(raw_distances{});
    case st::kProcessedImu: return as(processed_imu{});
    default: return std::nullopt;
  }
}

}  // namespace

// A modem streaming every kind on a line too slow to carry them all, first with nobody
// reading (the program not yet started, or restarting), sends what it measures as the line
// takes it, never the samples it missed: the stamps of all kinds together only go forward,
// so a log written from them never goes back in time.
TEST_F(stream_over_pty, on_a_line_too_slow_for_the_stream_the_stamps_of_all_kinds_only_go_forward) {
  testsupport::sim_port sim;
  sim.link.set_line_rate(19200);  // slower than the mix of every kind
  devsim::stream_source source;
  devsim::stream_sender sender(sim.link, source);
  sender.start(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the line fills and holds

  sim.open_in_registry("ttySIMA");
  callback_log log;
  stream_callback_pair pair = log.pair();
  for (uint16_t code : tessaro::kStreamTypeCodes) serial_stream_add_callback_name("", code, &pair);
  serial_stream_read_start_name("");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  sender.stop();
  // What the line still holds would reach the log after it is gone.
  for (uint16_t code : tessaro::kStreamTypeCodes) serial_stream_add_callback_name("", code, nullptr);

  uint64_t last = 0;
  size_t stamped = 0, back = 0;
  std::string first_back;
  for (const auto& p : log.packets()) {
    const auto stamp = stamp_of(p.type, p.record);
    if (!stamp) continue;
    ++stamped;
    if (*stamp < last && back++ == 0)
      first_back = "type " + std::to_string(p.type) + " at " + std::to_string(*stamp) + " after " + std::to_string(last);
    last = std::max(last, *stamp);
  }
  EXPECT_GT(stamped, 50u);
  EXPECT_EQ(back, 0u) << first_back;
}
