// The device request classes through the program's queue and the library's exports,
// against the simulated network on a pseudo-terminal: each answered record lands on
// its device record; the commands of one device are each sent; a file transfer holds
// the queue to itself only while it runs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/network_requests.h"
#include "devices/requests/signal_dump_requests.h"
#include "devices/sim_request_fixture.h"
#include "tessaro.h"
#include "tools/devsim/command_registers.h"

using namespace vz;

namespace {

constexpr uint8_t kRovik = 4;   // a mobile beacon (type 23): inertial, moving, sensing
constexpr uint8_t kBeacon = 3;  // type 30
constexpr uint8_t kRobot = 5;   // type 10

template <class R>
R counting_record(uint8_t first) {
  R r;
  auto* p = reinterpret_cast<uint8_t*>(&r);
  for (size_t i = 0; i < sizeof(R); ++i) p[i] = uint8_t(first + i);
  return r;
}

}  // namespace

class request_classes : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    add(kRovik, 23);
    add(kBeacon, 30);
    add(kRobot, 10);
  }
  std::vector<devsim::command_registers::command> commands(uint8_t address) {
    return sim.net.behaviour<devsim::command_registers>()->accepted(address);
  }
};

// Reads: the answered record is kept on the device record, and the link stays healthy.
TEST_F(request_classes, reads_keep_the_answered_record_on_the_device_record) {
  struct read_case {
    const char* name;
    uint8_t address;
    std::function<bool(trobot_vodudoduz_parameters*)> start;
    std::function<bool(trobot_vodudoduz_parameters*)> kept;
  };
  const read_case cases[] = {
      {"version", kRovik, [](auto* d) { return d->template request<trobot_async_getversion>().start(); },
       [](auto* d) {
         auto r = d->template kept_answer<versions_and_id>();
         return r && r->device_type == 23 && r->fw_major == 8 && r->fw_minor == 47;
       }},
      {"state", kRovik, [](auto* d) { return d->template request<trobot_async_read_state_data>().start_mode(0); },
       [](auto* d) { return d->template kept_answer<robot_state_data>().has_value(); }},
      {"ekf", kRovik, [](auto* d) { return d->template request<trobot_async_ekf_parameters_read>().start(); },
       [](auto* d) { return d->template kept_answer<ekf_block>().has_value(); }},
      {"control", kRovik, [](auto* d) { return d->template request<trobot_async_control_params_read>().start(); },
       [](auto* d) { return d->template kept_answer<control_parameters>().has_value(); }},
      {"imu", kRovik, [](auto* d) { return d->template request<trobot_async_imu_params_read>().start(); },
       [](auto* d) { return d->template kept_answer<imu_parameters>().has_value(); }},
      {"ultrasound", kBeacon,
       [](auto* d) {
         auto& read = d->template request<trobot_async_ultrasound_parameters_read>();
         read.record.settings_version = 2;  // the caller knows the device's layout
         return read.start_mode(false);
       },
       [](auto* d) { return d->template kept_answer<ultrasound_parameters>().has_value(); }},
      {"gyroscope", kRovik, [](auto* d) { return d->template request<trobot_async_read_gyro_data>().start(); },
       [](auto* d) { return d->template kept_answer<gyroscope_data>().has_value(); }},
      {"routed ext", kBeacon,
       [](auto* d) { return d->template request<trobot_async_routed_device_ext_params_read>().start(); },
       [](auto* d) { return d->template kept_answer<ext_routed_device_params>().has_value(); }},
      {"routed ext2", kBeacon,
       [](auto* d) { return d->template request<trobot_async_routed_device_ext2_params_read>().start(); },
       [](auto* d) { return d->template kept_answer<ext2_routed_block>().has_value(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* d = list.device(c.address);
    const int32_t failed_before = d->failed_exchanges;
    ASSERT_TRUE(c.start(d));
    drain();
    EXPECT_TRUE(c.kept(d));
    EXPECT_EQ(d->failed_exchanges, failed_before);
  }
}

// Writes: what a write class sent is what the matching read class brings back.
TEST_F(request_classes, a_written_block_reads_back_as_written) {
  struct write_case {
    const char* name;
    uint8_t address;
    std::function<bool(trobot_vodudoduz_parameters*)> write;
    std::function<bool(trobot_vodudoduz_parameters*)> read;
    std::function<bool(trobot_vodudoduz_parameters*)> same;
  };
  const auto ekf = counting_record<ekf_block>(7);
  const auto ext2 = counting_record<ext2_routed_block>(40);
  debug_regs debug{};
  for (int i = 0; i < 8; ++i) debug.floats[i] = float(i) + 0.5f, debug.words[i] = 100 + i;
  const write_case cases[] = {
      {"debug registers", kRovik,
       [&](auto* d) { return d->template request<trobot_async_write_debug_registers>().start_with(debug); },
       [](auto* d) { return d->template request<trobot_async_read_debug_registers>().start(); },
       [&](auto* d) {
         auto r = d->template kept_answer<debug_regs>();
         return r && r->words[7] == 107 && r->floats[3] == 3.5f;
       }},
      {"ekf", kRovik,
       [&](auto* d) { return d->template request<trobot_async_ekf_parameters_write>().start_with(ekf); },
       [](auto* d) { return d->template request<trobot_async_ekf_parameters_read>().start(); },
       [&](auto* d) {
         auto r = d->template kept_answer<ekf_block>();
         return r && std::memcmp(r->bytes, ekf.bytes, sizeof ekf.bytes) == 0;
       }},
      {"routed ext2", kBeacon,
       [&](auto* d) { return d->template request<trobot_async_routed_device_ext2_params_write>().start_with(ext2); },
       [](auto* d) { return d->template request<trobot_async_routed_device_ext2_params_read>().start(); },
       [&](auto* d) {
         auto r = d->template kept_answer<ext2_routed_block>();
         return r && std::memcmp(r->bytes, ext2.bytes, sizeof ext2.bytes) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* d = list.device(c.address);
    ASSERT_TRUE(c.write(d));
    drain();
    d->keep_answer(ekf_block{});  // forget the written copies
    d->keep_answer(ext2_routed_block{});
    d->keep_answer(debug_regs{});
    ASSERT_TRUE(c.read(d));
    drain();
    EXPECT_TRUE(c.same(d));
    EXPECT_EQ(d->failed_exchanges, 0);
  }
}

// A block write counts as in flight from its submit to its finish; one the device
// refuses is followed by a read of the same block.
TEST_F(request_classes, a_refused_block_write_reads_the_block_back) {
  auto* d = list.device(kRovik);
  auto& write = d->request<trobot_async_ekf_parameters_write>();
  ASSERT_TRUE(write.start_with(counting_record<ekf_block>(1)));
  EXPECT_TRUE(writes_in_flight_any());
  run_once_silent();
  EXPECT_FALSE(write.ok);
  EXPECT_EQ(requests_state().writes_in_flight, 0);
  auto* reread = d->find_request<trobot_async_ekf_parameters_read>();
  ASSERT_NE(reread, nullptr);
  EXPECT_TRUE(reread->is_queued());
  drain();
  EXPECT_TRUE(d->kept_answer<ekf_block>().has_value());
}

// All commands of a device share one item: a pass that sends one command while another
// waits sends both, in order, each with its own payload.
TEST_F(request_classes, commands_given_while_one_waits_are_each_sent) {
  auto* d = list.device(kBeacon);
  auto& item = d->request<trobot_async_write_misc_commands>();
  misc_command upload{};
  upload.code = 19;
  upload.args[0] = 0x11;
  misc_command cancel = upload;
  cancel.code = 20;
  cancel.args[0] = 0x22;
  ASSERT_TRUE(item.start(false, upload));
  ASSERT_TRUE(item.start(false, cancel));  // while 19 waits
  drain();
  const auto sent = commands(kBeacon);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, 19);
  EXPECT_EQ(sent[1].code, 20);
  ASSERT_FALSE(sent[1].args.empty());
  EXPECT_EQ(sent[1].args[0], 0x22);
  EXPECT_TRUE(item.waiting.empty());
  EXPECT_EQ(item.failures, 0);
}

TEST(time_sync_command, carries_seconds_and_hundredths_capped_at_99) {
  struct sync_case {
    int64_t unix_ms;
    uint32_t seconds;
    uint8_t hundredths;
  };
  for (const auto& c : {sync_case{1'700'000'000'999, 1'700'000'000, 99}, sync_case{1'000, 1, 0},
                        sync_case{1'700'000'000'050, 1'700'000'000, 5}}) {
    misc_command cmd{};
    cmd.code = 29;
    fill_time_sync(cmd, c.unix_ms);
    uint32_t seconds = 0;
    std::memcpy(&seconds, cmd.args, 4);
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_EQ(cmd.args[4], c.hundredths);
  }
}

// A file write sends every part and marks only the last one as last; the queue takes
// no other request while it runs and takes them again afterwards, however it ended.
TEST_F(request_classes, a_file_transfer_holds_the_queue_only_while_it_runs) {
  constexpr uint16_t kFile = 0x0020;
  struct end_case {
    const char* name;
    bool silent_device;
    bool step_throws;
    bool ok;
  };
  for (const auto& c : {end_case{"all parts", false, false, true}, end_case{"device silent", true, false, false},
                        end_case{"part step throws", false, true, false}}) {
    SCOPED_TRACE(c.name);
    auto* d = list.device(kRovik);
    auto& file = d->request<trobot_async_filet_write>();
    file.parts.assign(3, filet_item{});
    for (uint16_t i = 0; i < 3; ++i) {
      file.parts[i].part = i;
      file.parts[i].parts = 3;
      file.parts[i].length = 4;
    }
    std::vector<bool> others_refused;
    file.part_written = [&](int, int) {
      others_refused.push_back(!d->request<trobot_async_read_gyro_data>().start());
      if (c.step_throws) throw std::runtime_error("step");
      return true;
    };
    if (c.silent_device) sim.net.inject(devsim::fault::silence, 1000);
    const size_t before = sim.net.request_count();
    ASSERT_TRUE(file.start(kFile, 0));
    drain();
    sim.net.clear_faults();

    EXPECT_FALSE(get_async_queue()->exclusive);
    EXPECT_EQ(file.ok, c.ok);
    for (bool refused : others_refused) EXPECT_TRUE(refused);
    EXPECT_TRUE(d->request<trobot_async_read_gyro_data>().start());  // the queue takes requests again
    drain();
    if (c.ok) {
      // Function 0x11 for a part that is not the last, 0x10 for the last one.
      std::vector<std::pair<uint16_t, uint8_t>> parts_sent;
      for (const auto& rq : sim.net.requests_since(before)) {
        const auto& f = rq.frame;
        if (uint16_t(f[2] | f[3] << 8) == uint16_t(0xF000 + kFile) && f[1] != 0x03)
          parts_sent.emplace_back(uint16_t(f[4] | f[5] << 8), f[1]);
      }
      ASSERT_FALSE(parts_sent.empty());
      for (const auto& [part, function] : parts_sent) EXPECT_EQ(function, part == 2 ? 0x10 : 0x11) << part;
      EXPECT_EQ(parts_sent.back().first, 2);
    }
  }
}

// The router's two blocks: both are written when both were started; a HW v2.7 modem
// has no second block, so a run with only that block pending sends nothing and fails.
TEST_F(request_classes, router_blocks_are_written_as_the_modem_has_them) {
  struct router_case {
    const char* name;
    uint8_t type;
    bool first;
    bool second;
    size_t blocks_written;
    bool ok;
  };
  const router_case cases[] = {
      {"both blocks, HW 3.2", 48, true, true, 2, true},
      {"second block only, HW 2.7", 24, false, true, 0, false},
      {"both blocks, HW 2.7", 24, true, true, 1, true},
  };
  uint8_t address = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* d = add(address++, c.type);
    d->firmware_major = 8;
    d->firmware_minor = 47;
    auto& write = d->request<trobot_async_router_params_write>();
    const size_t before = sim.net.request_count();
    router_params block{};
    block.update_rate = 3;
    if (c.first) write.start_first(block);
    if (c.second) write.start_second(block);
    drain();
    std::set<uint16_t> registers;
    for (const auto& rq : sim.net.requests_since(before)) registers.insert(rq.reg);
    EXPECT_EQ(registers.size(), c.blocks_written);
    EXPECT_EQ(write.ok, c.ok);
  }
}

// A submap write started while the previous one waits is written once more after it.
TEST_F(request_classes, a_submap_write_started_while_queued_is_written_again) {
  auto* d = add(20, 48);
  auto& write = d->request<trobot_async_submap_parameters_write>();
  submap_params p{};
  p.number = 2;
  const size_t before_one = sim.net.request_count();
  ASSERT_TRUE(write.start_params(p));
  drain();
  const size_t one_write = sim.net.request_count() - before_one;
  ASSERT_GT(one_write, 0u);
  ASSERT_TRUE(write.ok);

  const size_t before_two = sim.net.request_count();
  ASSERT_TRUE(write.start_params(p));
  p.number = 3;
  ASSERT_TRUE(write.start_params(p));  // while the first waits
  EXPECT_TRUE(write.pending_rewrite);
  drain();
  EXPECT_EQ(sim.net.request_count() - before_two, 2 * one_write);
  EXPECT_FALSE(write.pending_rewrite);
  auto kept = d->kept_answer<submap_params>();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->number, 3);
}

// A receive dump of a device reached at address 255 is never asked for.
TEST_F(request_classes, a_receive_dump_at_address_255_is_skipped_and_counted) {
  auto* d = list.device(kBeacon);
  d->retranslator_mode = true;
  const int32_t skips = receive_dump_skips();
  const size_t before = sim.net.request_count();
  EXPECT_FALSE(d->request<trobot_async_ultrasound_rcv_data_read>().start_dump(ultrasound_rcv_request{}));
  drain();
  EXPECT_EQ(sim.net.request_count(), before);
  EXPECT_EQ(receive_dump_skips(), skips + 1);
}

// A write started while the previous run of the same item is under way is neither lost
// nor reported as sent: the run keeps the record it sends and the newest record goes out
// after it, so that the device ends with what was written last.
TEST_F(request_classes, a_write_started_during_a_run_goes_out_after_it) {
  struct moment {
    const char* name;
    bool work_ran;
  };
  for (const moment m : {moment{"after the launch", false}, moment{"between the work and the finish", true}}) {
    SCOPED_TRACE(m.name);
    auto* d = list.device(kRovik);
    auto& write = d->request<trobot_async_ekf_parameters_write>();
    const auto first = counting_record<ekf_block>(1);
    const auto newest = counting_record<ekf_block>(m.work_ran ? 100 : 150);
    ASSERT_TRUE(write.start_with(first));
    get_async_queue()->dispatch();
    if (m.work_ran) run_posted();
    EXPECT_TRUE(write.start_with(newest));
    drain();
    auto kept = d->kept_answer<ekf_block>();
    ASSERT_TRUE(kept);
    EXPECT_EQ(0, std::memcmp(kept->bytes, newest.bytes, sizeof newest.bytes));

    // What the device holds now, read back.
    ASSERT_TRUE(d->request<trobot_async_ekf_parameters_read>().start());
    drain();
    auto held = d->kept_answer<ekf_block>();
    ASSERT_TRUE(held);
    EXPECT_EQ(0, std::memcmp(held->bytes, newest.bytes, sizeof newest.bytes));
  }
}
