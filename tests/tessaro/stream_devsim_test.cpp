// A simulated modem streams at the full rate of the line for ten seconds: the reader
// must deliver every packet it sent, in order, with the records its bytes give.
#include <gtest/gtest.h>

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
