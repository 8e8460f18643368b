// The main port's stream counts as a live link only while the main processor exists and its
// channel reads: before the wiring made the processor, while the channel is paused and after
// a pause it does not.
#include <gtest/gtest.h>

#include "live/stream/stream_processor.h"
#include "live/stream_over_pty_fixture.h"
#include "support/sim_port.h"

using namespace vz;

namespace {

class main_stream_reading_test : public testsupport::stream_over_pty_test {};

TEST_F(main_stream_reading_test, only_a_reading_channel_of_the_main_processor_counts) {
  testsupport::sim_port sim;
  sim.open_in_registry("ttySIMA");
  serial_stream_read_start_name("");
  ASSERT_TRUE(is_serial_stream_active_name(""));
  EXPECT_FALSE(main_stream_reading()) << "no main processor yet";

  tstream_process_main processor;
  set_main_stream_processor(&processor);
  serial_stream_read_pause_name("");
  EXPECT_FALSE(main_stream_reading()) << "paused";
  serial_stream_read_start_name("");
  EXPECT_TRUE(main_stream_reading());
  serial_stream_read_pause_name("");
  EXPECT_FALSE(main_stream_reading()) << "paused again";
  set_main_stream_processor(nullptr);
}

}  // namespace
