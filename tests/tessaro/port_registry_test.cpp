/*
 * Checks how serial ports are registered, looked up and removed, and how each port's outgoing
 * queue accepts and sends bytes. The tests work on the one registry that port_registry() returns
 * and count on finding it without ports, since the first port added takes the current and main
 * roles. The last test follows bytes from the queue through a flush to a simulated device.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/sim_port.h"
#include "tessaro.h"
#include "wire/crc16.h"
#include <thread>

using namespace tessaro;
using testsupport::library_test;

class port_registry_test : public library_test {};

TEST_F(port_registry_test, first_port_becomes_current_and_main_and_lookup_ignores_case) {
  auto& reg = port_registry();
  EXPECT_EQ(com_timeouts_std(), 0);  // nothing to act on right after loading
  std::vector<std::string> adopted;
  auto library_hook = reg.on_main_port_adopted;
  // The replacement hook refers to the local adopted vector, so the library's hook must be back in
  // place before the test returns.
  reg.on_main_port_adopted = [&](const std::string& n) { adopted.push_back(n); };
  auto* a = reg.find_or_add_serial_port("ttyACM0");
  auto* b = reg.find_or_add_serial_port("ttyACM1");
  EXPECT_EQ(reg.current_port, a);
  EXPECT_EQ(reg.main_port, a);
  EXPECT_EQ(adopted, std::vector<std::string>{"ttyACM0"});
  EXPECT_EQ(reg.find_port_by_name("TTYacm1"), b);
  EXPECT_EQ(reg.find_or_add_serial_port("TTYACM0"), a);
  EXPECT_EQ(reg.serial_ports.size(), 2u);
  EXPECT_TRUE(reg.list_changed);
  reg.on_main_port_adopted = library_hook;
}

TEST_F(port_registry_test, removing_a_port_clears_its_references_and_keeps_the_order) {
  auto& reg = port_registry();
  auto* a = reg.find_or_add_serial_port("ttyACM0");
  reg.find_or_add_serial_port("ttyACM1");
  reg.find_or_add_serial_port("ttyACM2");
  reg.saved_port = a;
  reg.remove_serial_port(a);
  // No remaining port moves up into the vacated roles, although two are still registered.
  EXPECT_EQ(reg.current_port, nullptr);
  EXPECT_EQ(reg.main_port, nullptr);
  EXPECT_EQ(reg.saved_port, nullptr);
  ASSERT_EQ(reg.serial_ports.size(), 2u);
  EXPECT_EQ(reg.serial_ports[0]->port_name, "ttyACM1");
  EXPECT_EQ(reg.serial_ports[1]->port_name, "ttyACM2");
}

TEST_F(port_registry_test, closing_a_closed_port_still_marks_the_change) {
  auto* a = port_registry().find_or_add_serial_port("ttyACM0");
  // Both flags start opposite to the values expected after close(), so the checks cannot pass on
  // leftovers.
  a->status_changed = 0;
  a->version_known = 1;
  a->close();
  EXPECT_EQ(a->status_changed, 1);
  EXPECT_EQ(a->version_known, 0);
  EXPECT_EQ(a->is_open, 0);
}

TEST_F(port_registry_test, outgoing_queue_refuses_whole_writes_that_do_not_fit) {
  auto* a = port_registry().find_or_add_serial_port("ttyACM0");
  // 1024 bytes fill the queue exactly, so even a single further byte is refused.
  std::vector<uint8_t> full(1024, 7);
  EXPECT_EQ(a->queue_outgoing(full.data(), full.size()), 1);
  const uint8_t one = 1;
  EXPECT_EQ(a->queue_outgoing(&one, 1), 0);
  // An empty write is refused as well and counts as dropped, which makes the total 2.
  EXPECT_EQ(a->queue_outgoing(&one, 0), 0);
  EXPECT_EQ(a->outgoing_dropped, 2u);
  EXPECT_EQ(a->outgoing_count(), 1024u);
}

TEST_F(port_registry_test, queued_raw_bytes_leave_in_order_on_flush) {
  testsupport::sim_port sim;
  auto* item = sim.open_in_registry();
  // A complete version-read frame split over two queued writes reaches the device whole.
  uint8_t frame[8] = {0xFF, 0x03, 0x01, 0xFE, 0x02, 0x00};
  // The checksum fills bytes 6 and 7, so it must be appended before the second piece is queued.
  crc16_append(frame, 6);
  EXPECT_EQ(item->queue_outgoing(frame, 3), 1);
  EXPECT_EQ(item->queue_outgoing(frame + 3, 5), 1);
  item->flush_outgoing();
  EXPECT_EQ(item->outgoing_count(), 0u);
  // The device counts the request some time after the flush, so wait up to 50 * 10 = 500 ms.
  for (int i = 0; i < 50 && sim.net.request_count() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sim.net.request_count(), 1u);
}
