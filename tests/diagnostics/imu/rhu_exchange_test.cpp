// An RHU on a port of its own (devsim's unit on the pseudo-terminal, address 255): its
// post-processing settings read into the rows by mode, a change written into the image
// read fresh from the unit and confirmed by read-back, and every way that confirmation
// can fail reported as "NOT applied" with the rows telling the truth.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/blocks/block_operations.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/sim_request_fixture.h"
#include "diagnostics/imu/imu_links.h"
#include "diagnostics/imu/param_keys.h"
#include "diagnostics/imu/rhu_exchange.h"
#include "tests/devices/link_fakes.h"

using namespace vz;

namespace {

constexpr uint16_t kFirst = 0x1120, kSecond = 0x1122;

// Time stands still unless a sleep moves it; every sleep is noted.
struct still_clock : rhu_pacing_link {
  double now_seconds() override { return now; }
  void sleep_ms(int32_t ms) override {
    sleeps.push_back(ms);
    now += ms / 1000.0;
  }
  double now = 1000;
  std::vector<int32_t> sleeps;
};

// The unit stores one byte of block 0x1120 otherwise than it was written.
struct stubborn_byte : devsim::register_behaviour {
  std::optional<devsim::write_outcome> write(devsim::sim_device& dev, const devsim::request_info& rq) override {
    if (rq.reg != kFirst || rq.data.size() != 48) return std::nullopt;
    std::vector<uint8_t> kept = rq.data;
    kept[1] = uint8_t(kept[1] + 1);
    dev.set_register(kFirst, kept);
    return devsim::write_outcome{};
  }
};

}  // namespace

class rhu_exchange_test : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    rhu_exchange() = {};
    rhu_pacing() = &clock;
    rhu_rows() = &exchange;
    rhu_port.open_in_registry("ttyRHU0");
    // The main port's modem holds other settings: an exchange on the wrong port shows.
    sim.net.modem().set_register(kFirst, std::vector<uint8_t>(48, 0));
    sim.net.modem().set_register(kSecond, std::vector<uint8_t>(48, 0));
    auto& u = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(9, &list, "ttyRHU0"));
    unit = &u;
    unit->type_code = 48, unit->variant = 0x10, unit->active = true;  // a modem-type unit that is no plain modem
    ASSERT_TRUE(device_is_rhu(unit));
    first = std::vector<uint8_t>(48, 255);
    first[11] = 1;     // mode 1: fill lost frames
    first[1] = 40;     // fill_max_ms 400
    first[35] = 0;     // rest: ultrasound
    second = std::vector<uint8_t>(48, 255);
    second[0] = 2;     // gear_crit
    second[30] = 0x5A;  // a byte no row holds
    rhu_net.modem().set_register(kFirst, first);
    rhu_net.modem().set_register(kSecond, second);
  }
  void TearDown() override {
    // No try of any exchange, retries included, went to the main port.
    for (const auto& rq : sim.net.requests_since(0))
      EXPECT_FALSE(rq.reg == kFirst || rq.reg == kSecond) << "on the main port: " << rq.reg;
    rhu_pacing() = &steady;
    rhu_rows() = saved_link;
    sim_request_test::TearDown();
  }
  // Block requests (function, register) the unit received since `before`.
  std::vector<std::pair<bool, uint16_t>> block_requests_since(size_t before) {
    std::vector<std::pair<bool, uint16_t>> seen;
    for (const auto& rq : rhu_net.requests_since(before))
      if (rq.reg == kFirst || rq.reg == kSecond) seen.push_back({(rq.function & ~0x20) == 0x10, rq.reg});
    return seen;
  }
  std::string value(const char* key) { return rhuparam_report(*unit, key).text; }

  // The RHU on a port of its own, beside the main port's network.
  testsupport::sim_port rhu_port;
  devsim::sim_network& rhu_net = rhu_port.net;
  still_clock clock;
  steady_rhu_pacing steady;
  rhu_exchange_rows exchange;
  rhu_rows_link* saved_link = rhu_rows();
  trobot_vodudoduz_parameters_ext_usb* unit = nullptr;
  std::vector<uint8_t> first, second;
};

TEST_F(rhu_exchange_test, a_read_shows_the_settings_of_the_unit_by_mode) {
  ASSERT_TRUE(refresh_rhu_pp_rows(*unit));
  EXPECT_TRUE(unit->rhu_pp_valid);
  EXPECT_EQ(rhu_exchange().block_1122_tries, 1);
  EXPECT_EQ(value("fill_max_ms"), "fill_max_ms  Fill at most = 400  (byte 1 raw 40)");
  EXPECT_EQ(value("fill_ramp"), "fill_ramp  Ramp points = default (5)  (byte 3 raw 255)");
  EXPECT_EQ(value("rest"), "rest  At rest, trust = n/a (mode 1)  (byte 35 raw 0)");
  EXPECT_EQ(value("gear_crit"), "gear_crit  Gear by acceleration = n/a (mode 1)  (byte 48 raw 2)");
  EXPECT_EQ(unit->rhu_pp_block[78], 0x5A);
}

TEST_F(rhu_exchange_test, a_change_is_written_into_the_fresh_image_and_confirmed_by_read_back) {
  ASSERT_TRUE(refresh_rhu_pp_rows(*unit));
  // Meanwhile the unit's own value of another setting changed: the write must not undo it.
  first[2] = 20;
  rhu_net.modem().set_register(kFirst, first);
  const key_answer set = rhuparam_set(*unit, "fill_max_ms", "510");
  ASSERT_TRUE(set.ok) << set.text;
  EXPECT_EQ(changed_blocks_plan(*unit), std::vector<changed_block>{changed_block::rhu_post_processing});

  const size_t before = rhu_net.request_count();
  std::string report;
  ASSERT_TRUE(write_rhu_pp(*unit, report)) << report;
  EXPECT_EQ(report, "confirmed (read back from the RHU): fill_max_ms  Fill at most = 510  (byte 1 raw 51);");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "RHU PP WRITE ttyRHU0: " + report), journal.end());
  // Read, write both blocks, read back.
  using rq = std::pair<bool, uint16_t>;
  EXPECT_EQ(block_requests_since(before), (std::vector<rq>{{false, kFirst}, {false, kSecond}, {true, kFirst},
                                                           {true, kSecond}, {false, kFirst}, {false, kSecond}}));
  std::vector<uint8_t> expected = first;
  expected[1] = 51;
  EXPECT_EQ(rhu_net.modem().get_register(kFirst), expected) << "only the changed byte differs";
  EXPECT_EQ(rhu_net.modem().get_register(kSecond), second);
  EXPECT_EQ(value("fill_hist_ms"), "fill_hist_ms  History used = 200  (byte 2 raw 20)");
  EXPECT_FALSE(rhu_rows_any_pending(unit->rhu_pp));
}

TEST_F(rhu_exchange_test, a_unit_without_the_second_block_is_asked_three_times_and_written_only_the_first) {
  rhu_net.modem().registers().set_absent(kSecond, true);
  ASSERT_TRUE(refresh_rhu_pp_rows(*unit));
  EXPECT_EQ(rhu_exchange().block_1122_tries, 3);
  EXPECT_FALSE(rhu_exchange().block_1122_read);
  EXPECT_EQ(value("gear_crit"), "gear_crit  Gear by acceleration = n/a (mode 1)  (byte 48 raw 255)");
  ASSERT_TRUE(rhuparam_set(*unit, "fill_ramp", "7").ok);
  const size_t before = rhu_net.request_count();
  std::string report;
  ASSERT_TRUE(write_rhu_pp(*unit, report)) << report;
  size_t second_writes = 0;
  for (auto [write, reg] : block_requests_since(before)) second_writes += write && reg == kSecond;
  EXPECT_EQ(second_writes, 0u);
  EXPECT_EQ(rhu_net.modem().get_register(kFirst)[3], 7);
}

TEST_F(rhu_exchange_test, failures_are_reported_not_applied_and_the_rows_tell_the_truth) {
  ASSERT_TRUE(refresh_rhu_pp_rows(*unit));

  // The unit keeps a byte otherwise than written: the first difference is named and the
  // rows show what the unit holds.
  rhu_net.add_behaviour(std::make_shared<stubborn_byte>());
  ASSERT_TRUE(rhuparam_set(*unit, "fill_max_ms", "510").ok);
  std::string report;
  EXPECT_FALSE(write_rhu_pp(*unit, report));
  EXPECT_EQ(report, "NOT applied: read-back differs at byte 1: wrote 51, RHU holds 52");
  EXPECT_EQ(value("fill_max_ms"), "fill_max_ms  Fill at most = 520  (byte 1 raw 52)");
  EXPECT_FALSE(rhu_rows_any_pending(unit->rhu_pp));
}

TEST_F(rhu_exchange_test, a_write_or_read_back_nobody_confirmed_keeps_the_change_on_the_row) {
  ASSERT_TRUE(refresh_rhu_pp_rows(*unit));
  ASSERT_TRUE(rhuparam_set(*unit, "fill_max_ms", "510").ok);
  // The unit answers reads but no longer takes writes.
  struct refuse_writes : devsim::register_behaviour {
    std::optional<devsim::write_outcome> write(devsim::sim_device&, const devsim::request_info& rq) override {
      if (rq.reg != kFirst) return std::nullopt;
      devsim::write_outcome refused;
      refused.exception = 2;  // illegal data address: the block is not taken
      return refused;
    }
  };
  rhu_net.add_behaviour(std::make_shared<refuse_writes>());
  std::string report;
  EXPECT_FALSE(write_rhu_pp(*unit, report));
  EXPECT_EQ(report, "NOT applied: the 0x1120/0x1122 write was not confirmed by the RHU");
  EXPECT_EQ(rhu_net.modem().get_register(kFirst)[1], 40);
  EXPECT_EQ(value("fill_max_ms"), "fill_max_ms  Fill at most = 510  (byte 1 raw 51)");
  EXPECT_TRUE(rhu_rows_any_pending(unit->rhu_pp)) << "not shown as the unit's value";

  // A unit that stops answering before the write is not written at all.
  rhu_net.modem().registers().set_absent(kFirst, true);
  EXPECT_FALSE(write_rhu_pp(*unit, report));
  EXPECT_EQ(report, "NOT applied: the RHU did not answer the 0x1120 read");
}

TEST_F(rhu_exchange_test, nothing_is_exchanged_while_the_queue_is_held_elsewhere) {
  async_queue_hold_guard() = true;
  ASSERT_TRUE(async_queue_try_hold());
  const size_t before = rhu_net.request_count();
  EXPECT_FALSE(refresh_rhu_pp_rows(*unit));
  EXPECT_TRUE(block_requests_since(before).empty());
  EXPECT_EQ(value("fill_max_ms"), "fill_max_ms  Fill at most = n/a  (byte 1 raw 255)");
  async_queue_release_hold();
  async_queue_hold_guard() = false;
}

TEST_F(rhu_exchange_test, consecutive_exchanges_are_spaced_and_retries_paused) {
  rhu_net.modem().registers().set_absent(kSecond, true);
  ASSERT_TRUE(refresh_rhu_pp_rows(*unit));
  // Four exchanges: the first waits for nothing, every later one waits out the rest of
  // 0.8 s since the last; a retry of 0x1122 first waits 80 ms.
  EXPECT_EQ(clock.sleeps, (std::vector<int32_t>{800, 80, 720, 80, 720}));
}

TEST_F(rhu_exchange_test, a_unit_that_is_no_rhu_is_not_written) {
  unit->variant = 0;  // a plain modem
  std::string report;
  EXPECT_FALSE(write_rhu_pp(*unit, report));
  EXPECT_EQ(report, "NOT applied: not an RHU");
  EXPECT_FALSE(refresh_rhu_pp_rows(*unit));
}
