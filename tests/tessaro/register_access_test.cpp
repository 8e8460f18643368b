// The request table, holding registers, parameter blocks and the identity write, down
// to the bytes that go out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/sim_port.h"
#include "tessaro.h"
#include "tessaro/requests/register_access.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "tessaro/transport/frame.h"
#include "tessaro/transport/transaction.h"
#include "tools/devsim/udp_link.h"
#include "wire/crc16.h"

using namespace tessaro;
using testsupport::library_test;
using testsupport::sim_port;

class register_access : public library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    sim.open_in_registry();
    sim.net.add_device(3, devsim::identity{});
    for (uint16_t i = 0; i < 300; ++i)
      sim.net.modem().set_register(uint16_t(0x8000 + i), {uint8_t(i >> 8), uint8_t(i)});
  }
  sim_port sim;
};

TEST(request_table, every_entry_describes_the_frame_its_kind_builds) {
  mb_init();
  ASSERT_GT(template_count(), 130u);
  uint8_t data[256] = {};
  uint8_t frame[kFrameBufferSize];
  for (size_t i = 0; i < template_count(); ++i) {
    const request_template& t = template_at(i);
    SCOPED_TRACE(t.reg);
    if (t.kind == request_kind::raw_write) continue;  // its users set its lengths
    EXPECT_EQ(t.request_frame_length, build_request_frame(255, t, data, false, frame));
    if (t.kind == request_kind::read) {
      EXPECT_EQ(t.answer_frame_length, t.answer_data_length + 5);
    } else if (t.kind == request_kind::write) {
      EXPECT_EQ(t.answer_frame_length, 8);
    }
  }
  // Entries of one register that differ in length are told apart.
  EXPECT_EQ(read_entry(0x5001, 128).answer_data_length, 128);
  EXPECT_EQ(read_entry(0x5001).answer_data_length, 64);
  EXPECT_EQ(write_entry(0xB007, 64).write_length, 64);
  EXPECT_EQ(placeholder_entry(placeholder_read::routed_list_long).answer_data_length, 114);
  EXPECT_EQ(raw_write_entry().answer_frame_length, 8);
  // A register the table does not hold sends nothing at all.
  EXPECT_EQ(read_entry(0x7777).request_frame_length, 0);
}

TEST_F(register_access, holding_registers_fill_only_what_the_caller_holds) {
  struct read_case {
    uint16_t count;
    int32_t highest;  // of the caller's array
    size_t copied;
    bool ok;
  };
  const read_case cases[] = {
      {8, 9, 10, true},      // a short array gets its 10 bytes, nothing past it
      {3, 254, 6, true},     // the rest of 255 bytes is cleared
      {200, 299, 255, false},  // more than a frame holds: at most 255 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Exactly the caller's size on the heap: a write past it is caught by the sanitizer.
    const size_t size = size_t(c.highest) + 1;
    auto buffer = std::make_unique<uint8_t[]>(size);
    std::memset(buffer.get(), 0xCC, size);
    uint8_t ok = 9;
    mb_read_holding_regs(255, 0x0010, c.count, buffer.get(), c.highest, &ok);
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      for (size_t i = 0; i < c.copied; ++i) EXPECT_EQ(buffer[i], i % 2 ? uint8_t(0x10 + i / 2) : 0) << i;
    }
    for (size_t i = c.copied; i < std::min<size_t>(size, 255); ++i) ASSERT_EQ(buffer[i], 0) << i;
    for (size_t i = 255; i < size; ++i) ASSERT_EQ(buffer[i], 0xCC) << i;
  }
  // Start and count go out high byte first.
  const auto rq = sim.net.requests().front();
  EXPECT_EQ(rq.function, 0x13);
  EXPECT_EQ(rq.data, (std::vector<uint8_t>{0x00, 0x10, 0x00, 0x08}));
}

TEST_F(register_access, a_device_exception_ends_the_holding_register_tries_on_either_link) {
  devsim::udp_link udp(sim.net);
  std::string error;
  ASSERT_TRUE(udp.start(0, &error)) << error;
  struct link_case {
    const char* what;
    bool over_udp;
  };
  const link_case links[] = {{"pseudo-terminal", false}, {"UDP", true}};
  for (const auto& l : links) {
    SCOPED_TRACE(l.what);
    if (l.over_udp) {
      ASSERT_EQ(robot_port_open_udp("127.0.0.1", udp.port(), 100), 1);
    }
    size_t before = sim.net.request_count();
    sim.net.inject(devsim::fault::exception, 4, 2);
    uint8_t buffer[16];
    uint8_t ok = 9;
    mb_read_holding_regs(255, 0x0010, 8, buffer, 15, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(sim.net.request_count() - before, 1u);
    EXPECT_EQ(last_export_outcome().code, kTxException);
    EXPECT_EQ(last_export_outcome().detail, 2);

    before = sim.net.request_count();
    const uint8_t data[2] = {1, 2};
    uint16_t start = 0, count = 0;
    mb_write_holding_regs(255, 0x0020, 1, data, 1, &start, &count, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(sim.net.request_count() - before, 1u);
    EXPECT_EQ(last_export_outcome().code, kTxException);
    sim.net.clear_faults();

    // A silent device is still asked again: only a device that said no is not. (A
    // silent UDP link would go down and refuse the tries instead.)
    if (l.over_udp) continue;
    before = sim.net.request_count();
    sim.net.inject(devsim::fault::silence, 2);
    mb_read_holding_regs(255, 0x0010, 8, buffer, 15, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(sim.net.request_count() - before, 3u);
    sim.net.clear_faults();
  }
}

TEST_F(register_access, holding_register_write_sends_exactly_the_registers_given) {
  fill_request_buffers(0xEE);  // leftovers of some earlier request
  const uint8_t data[2] = {0xAB, 0xCD};
  uint16_t start = 0, count = 0;
  uint8_t ok = 0;
  mb_write_holding_regs(255, 0x0020, 3, data, 1, &start, &count, &ok);  // the array holds one register
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(start, 0x0020);
  EXPECT_EQ(count, 3);
  std::vector<uint8_t> expected = {0xFF, 0x20, 0x00, 0x20, 0x00, 0x03, 6, 0xAB, 0xCD, 0, 0, 0, 0};
  expected.resize(expected.size() + 2);
  crc16_append(expected.data(), expected.size() - 2);
  EXPECT_EQ(sim.net.requests().back().frame, expected);
  EXPECT_EQ(sim.net.modem().get_register(0x8021), (std::vector<uint8_t>{0, 0}));

  // More registers than a frame can carry: refused without a request.
  std::vector<uint8_t> many(252, 1);
  const size_t before = sim.net.request_count();
  mb_write_holding_regs(255, 0, 124, many.data(), 251, &start, &count, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(sim.net.request_count(), before);
  mb_write_holding_regs(255, 0, 123, many.data(), 251, &start, &count, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(count, 123);
  EXPECT_EQ(sim.net.requests().back().frame.size(), 255u);
}

TEST_F(register_access, parameter_blocks_read_and_write_48_bytes) {
  std::vector<uint8_t> block(48);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 3);
  sim.net.device(3)->set_register(0x0102, block);

  uint8_t buffer[48] = {};
  EXPECT_EQ(param_block_read_request(3, 0x0102, 1, buffer), 1);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 48), block);
  EXPECT_EQ(sim.net.requests().back().mode, 1);

  // An exception ends the tries at once; the caller gets 48 bytes of 255.
  const size_t before = sim.net.request_count();
  sim.net.inject(devsim::fault::exception, 2, 3);
  EXPECT_EQ(param_block_read_request(255, 0x0102, 0, buffer), 0);
  EXPECT_EQ(sim.net.request_count() - before, 1u);
  EXPECT_EQ(last_export_outcome().code, 5);
  for (uint8_t b : buffer) EXPECT_EQ(b, 255);
  sim.net.clear_faults();

  EXPECT_EQ(param_block_write_request(255, 0x0801, 0, nullptr), 0);
  EXPECT_EQ(sim.net.request_count() - before, 1u);
  EXPECT_EQ(param_block_write_request(255, 0x0801, 0, block.data()), 1);
  EXPECT_EQ(sim.net.modem().get_register(0x0801), block);
  EXPECT_EQ(sim.net.requests().back().mode, 0);
}

TEST_F(register_access, identity_write_maps_the_record_and_sends_no_leftovers) {
  versions_and_id rec{};
  rec.fw_major = 3, rec.fw_minor = 14, rec.fw_build = 0x1FF, rec.hw_code = 0x102;
  rec.device_type = 46, rec.hw_variant = 2, rec.hw_code2 = 9;
  for (int i = 0; i < 12; ++i) rec.cpu_id[i] = uint8_t(0xA0 + i);
  rec.sbc_fw_major = 1, rec.sbc_fw_minor = 2, rec.sbc_fw_build = 3;
  fill_request_buffers(0xEE);
  uint8_t ok = 0;
  mb_write_usb_dev_versions_and_id(255, &rec, &ok);
  ASSERT_EQ(ok, 1);
  const auto rq = sim.net.requests().back();
  EXPECT_EQ(rq.reg, 0xFE02);
  EXPECT_EQ(rq.mode, 2);
  std::vector<uint8_t> expected = {14, 3, 0xFF, 0x02, 0, 46, 2, 9};
  for (int i = 0; i < 12; ++i) expected.push_back(uint8_t(0xA0 + i));
  expected.insert(expected.end(), {1, 2, 3});
  expected.resize(32, 0);  // the bytes the record has nothing for go out as zeros
  EXPECT_EQ(rq.data, expected);
}

TEST_F(register_access, request_counters_and_the_reserved_word_are_exported) {
  set_modbus_rq_total(40);
  set_modbus_rq_failed(7);
  uint8_t buffer[48] = {};
  ASSERT_EQ(param_block_write_request(255, 0x0801, 0, buffer), 1);
  sim.net.inject(devsim::fault::silence, 2);
  EXPECT_EQ(param_block_read_request(255, 0x0801, 0, buffer), 0);
  EXPECT_EQ(get_modbus_rq_total(), 43);
  EXPECT_EQ(get_modbus_rq_failed(), 9);
  sim.net.modem().write_reserved = 0x1234;
  ASSERT_EQ(param_block_write_request(255, 0x0801, 0, buffer), 1);
  EXPECT_EQ(get_modbus_reserved_answer(), 0x1234);
  sim.net.modem().write_reserved = 0x5678;  // a failed write leaves the word alone
  sim.net.inject(devsim::fault::bad_crc, 2);
  EXPECT_EQ(param_block_write_request(255, 0x0801, 0, buffer), 0);
  EXPECT_EQ(get_modbus_reserved_answer(), 0x1234);
}
