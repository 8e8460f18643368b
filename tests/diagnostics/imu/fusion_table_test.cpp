// A mobile beacon's 400 IMU-fusion settings read from a simulated beacon over the
// pseudo-terminal: the fifteen rows the tree shows with their scaling and bounds, a row
// edited in the tree and written back byte for byte, and every setting reached by key,
// where a bad key or value is refused with its reason and leaves nothing to write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/util/text_format.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/imu_block.h"
#include "devices/records/device_record.h"
#include "devices/fusion_beacon_fixture.h"
#include "diagnostics/imu/param_keys.h"

using namespace vz;

namespace {

// Drives the fusion settings through both ways in, tree rows and text keys, against a simulated
// beacon. Each test fills blocks 2 to 12 through the fixture, reads them into the device record,
// then compares rows or changes some and writes them back. A block's register is 0x1321 plus its
// number, so block 2 is 0x1323 and block 12 is 0x132D. Requests are queued, so drain() must run
// after each read or write before results are checked.
uint16_t reg_of(int block) { return uint16_t(0x1321 + block); }

// Every fusion block of the beacon at 255 but the bytes given as (block, byte, value).
struct placed_byte {
  int block, byte;
  uint8_t value;
};

// Captions carry their nesting as leading blanks.
std::string trimmed(std::string caption) {
  // For a caption of blanks only, the search gives npos and erase removes the whole text, so the
  // result is empty.
  caption.erase(0, caption.find_first_not_of(' '));
  return caption;
}

}  // namespace

class fusion_table : public testsupport::fusion_beacon_test {
 protected:
  // Rewrites all eleven blocks, so nothing placed earlier survives. Raw 255 stands for "default"
  // in a one-byte setting, and 255, 255 in a two-byte one. A byte index must stay below 48; an
  // entry for a block outside 2 to 12 is ignored.
  void place(const std::vector<placed_byte>& bytes) {
    devsim::sim_device& dev = *sim.net.device(kRovik);
    for (int b = 2; b <= 12; ++b) {
      std::vector<uint8_t> image(48, 255);
      for (const placed_byte& p : bytes)
        if (p.block == b) image[size_t(p.byte)] = p.value;
      dev.set_register(reg_of(b), image);
    }
  }
  void read() {
    ASSERT_TRUE(read_imu_params(*d));
    drain();
    ASSERT_TRUE(d->imu_read);
  }
  // Index 0 holds block 2, so block b is found at b - 2.
  std::vector<std::vector<uint8_t>> blocks() {
    std::vector<std::vector<uint8_t>> all;
    for (int b = 2; b <= 12; ++b) all.push_back(sim.net.device(kRovik)->get_register(reg_of(b)));
    return all;
  }
};

TEST_F(fusion_table, the_tree_shows_fifteen_rows_scaled_and_bounded_from_the_beacon) {
  // Raw values are whole steps: 15 at 0.01 shows 0.15, 60 at 10 ms shows 600. Bytes 39 and 40 of
  // block 10 form one value, low byte first: 0x01F4 is 500.
  place({{4, 20, 15}, {4, 26, 9}, {4, 29, 60}, {4, 27, 16}, {4, 21, 200}, {4, 22, 254}, {4, 19, 1}, {4, 24, 30},
         {4, 25, 0}, {10, 39, 0xF4}, {10, 40, 0x01}, {10, 29, 2}, {11, 29, 75}, {11, 30, 9}});
  read();
  struct shown {
    const char* group;
    const char* caption;
    const char* value;
    const char* bounds;  // "" for an enumeration
  };
  // Upper bounds stop one step short of the raw value kept for default: 254 gives 2.54, 25.4 or
  // 2540, and two bytes give 65534. Rows left at 255 show "default" with the value it stands for.
  const shown expected[] = {
      {"Super slow", "Speed at half weight, m/s", "0.15", "0.01..2.54"},
      {"Super slow", "Position loop omega, rad/s", "0.9", "0.1..25.4"},
      {"Super slow", "Quiet time before static, ms", "600", "10..2540"},
      {"Slow", "Position loop omega, rad/s", "1.6", "0.1..25.4"},
      {"Fast", "Speed at half weight, m/s", "2.00", "0.01..2.54"},
      {"Fast", "Acceleration at half weight, m/s2", "25.4", "0.1..25.4"},
      {"Profile switching (slide between profiles)", "Slide in every profile", "on - also Super slow/Slow/Fast", ""},
      {"Profile switching (slide between profiles)", "Time to a faster profile, ms", "default (150)", "10..2540"},
      {"Profile switching (slide between profiles)", "Time to a slower profile, ms", "300", "10..2540"},
      {"Profile switching (slide between profiles)", "Faster by acceleration (0 = off)", "0.00", "0.00..2.54"},
      {"Profile switching (slide between profiles)", "Speed filter time, ms", "500", "0..65534"},
      {"Position loss (IMU trust)", "No-position law", "IMU trust time", ""},
      {"Position loss (IMU trust)", "IMU trust time, ms (law 2)", "default (300)", "0..65534"},
      {"Position loss (IMU trust)", "Doubt growth, m/s2 (law 1)", "0.75", "0.00..2.54"},
      {"Position loss (IMU trust)", "Doubt limit, m (law 1)", "0.09", "0.00..2.54"},
  };
  // Each row becomes one line of text, so a missing, extra or reordered row fails the comparison
  // as well as a wrong value.
  std::vector<std::string> got, want;
  for (const auto& g : d->rows.profiles->children) {
    auto* group = dynamic_cast<tvodudoduz_parameters_group*>(g.row);
    ASSERT_NE(group, nullptr);
    for (const auto& r : group->children) {
      std::string bounds;
      // Rows that aren't numeric keep empty bounds, matching the "" in the table.
      if (auto* n = dynamic_cast<tfparam_row_num*>(r.row)) {
        const int dec = fparam_row_desc(n).decimals;
        bounds = float_to_text(n->min, dec, false) + ".." + float_to_text(n->max, dec, false);
      }
      got.push_back(trimmed(group->caption()) + " | " + trimmed(r.row->caption()) + " | " + r.row->value_text() +
                    " | " + bounds);
    }
  }
  for (const shown& s : expected)
    want.push_back(std::string(s.group) + " | " + s.caption + " | " + s.value + " | " + s.bounds);
  EXPECT_EQ(got, want);
}

TEST_F(fusion_table, a_row_edited_in_the_tree_goes_back_byte_for_byte) {
  // 0x33 and 0x44 are markers: one shares block 4 with an edited setting, the other lies in block
  // 7, which must not be written.
  place({{4, 21, 200}, {4, 47, 0x33}, {7, 5, 0x44}});
  read();
  const auto before_blocks = blocks();
  auto* fast_speed = dynamic_cast<tfparam_row_num*>(find_fparam_row(d->fusion_params, "prof_v_18"));
  ASSERT_NE(fast_speed, nullptr);
  // The flag is up only around set_value, so the value arrives as a user's edit.
  fast_speed->user_edit = true;
  fast_speed->set_value(1.37);  // as the grid's editor gives it
  fast_speed->user_edit = false;
  auto* trust = dynamic_cast<tfparam_row_num*>(find_fparam_row(d->fusion_params, "imu_trust_ms"));
  trust->user_edit = true;
  trust->set_value(1234);  // a two-byte setting: low byte first
  trust->user_edit = false;
  // Counted after the read, so that only requests caused by the write are examined.
  const size_t before = sim.net.request_count();
  write_changed_blocks(*d);
  drain();
  EXPECT_EQ(fusion_writes_since(before), (std::vector<uint16_t>{reg_of(4), reg_of(12)}));
  auto expected = before_blocks;
  // 1.37 in steps of 0.01 is raw 137.
  expected[4 - 2][21] = 137;
  // 1234 is 0x04D2, so byte 2 becomes 210 and byte 3 becomes 4.
  expected[12 - 2][2] = 1234 & 0xFF, expected[12 - 2][3] = 1234 >> 8;
  EXPECT_EQ(blocks(), expected) << "every other byte, held by a row or not, as it was";
  EXPECT_FALSE(fparam_rows_any_pending(d->fusion_params));
}

TEST_F(fusion_table, settings_are_set_and_reported_by_key_and_bad_ones_refused_whole) {
  place({{2, 2, 31}});
  read();
  // The key is matched whatever its case, and the answer uses the setting's own spelling.
  EXPECT_EQ(fparam_report(*d, "YAW_STEER").text, "yaw_steer  Yaw PLL: soft steer limit, deg/s = 3.1");
  EXPECT_EQ(fparam_report(*d, "gyro_fs").text, "gyro_fs  Gyroscope full scale, dps = default (500 dps)");

  struct refused {
    const char* key;
    const char* value;
    const char* error;
  };
  // Covers an unknown key, values outside the range, malformed text, a value not in an enumeration
  // and a fixed setting, which refuses even "default". 65535 is refused as a number because that
  // raw value means default.
  const refused cases[] = {
      {"no_such_key", "1", "no fusion setting has the key \"no_such_key\""},
      {"yaw_steer", "100", "yaw_steer: value must be 0.1..25.4"},
      {"yaw_steer", "0", "yaw_steer: value must be 0.1..25.4"},  // its smallest raw value is 1
      {"yaw_steer", "1,5,5", "yaw_steer: value must be default or a number"},
      {"v2_power", "3", "v2_power: value must be default or one of 2/4"},
      {"v2_on", "default", "v2_on: compile-time in the rovik firmware"},
      {"recap_scale", "65535", "recap_scale: value must be 0..65534"},
  };
  for (const refused& c : cases) {
    const key_answer a = fparam_set(*d, c.key, c.value);
    EXPECT_FALSE(a.ok) << c.key << " " << c.value;
    EXPECT_EQ(a.text, c.error);
  }
  EXPECT_FALSE(fparam_rows_any_pending(d->fusion_params)) << "a refused value leaves nothing to write";
  EXPECT_TRUE(changed_blocks_plan(*d).empty());

  // A single comma is taken as the decimal point, so "1,5" is 1.5 and is stored as raw 15; "1,5,5"
  // above isn't a number.
  const key_answer taken = fparam_set(*d, "yaw_steer", "1,5");
  ASSERT_TRUE(taken.ok) << taken.text;
  EXPECT_EQ(taken.text, "yaw_steer  Yaw PLL: soft steer limit, deg/s = 1.5");
  const size_t before = sim.net.request_count();
  write_changed_blocks(*d);
  drain();
  EXPECT_EQ(fusion_writes_since(before), std::vector<uint16_t>{kFirstFusionBlock});
  EXPECT_EQ(sim.net.device(kRovik)->get_register(kFirstFusionBlock)[2], 15);

  // "default" returns the setting to the beacon's own default.
  ASSERT_TRUE(fparam_set(*d, "yaw_steer", "Default").ok);
  // The byte holds 15 from the previous write, so finding 255 afterwards proves that default was
  // really sent.
  write_changed_blocks(*d);
  drain();
  EXPECT_EQ(sim.net.device(kRovik)->get_register(kFirstFusionBlock)[2], 255);
}

TEST_F(fusion_table, a_block_write_the_beacon_refuses_keeps_the_change_waiting) {
  place({});
  read();
  struct refuse_block : devsim::register_behaviour {
    std::optional<devsim::write_outcome> write(devsim::sim_device&, const devsim::request_info& rq) override {
      // 0x1326 is block 5, which holds pos_pll_omega at byte 34. For other registers nullopt
      // leaves the write to the simulator's usual handling.
      if (rq.reg != 0x1326) return std::nullopt;
      devsim::write_outcome refused;
      refused.exception = 2;  // illegal data address: the block is not taken
      return refused;
    }
  };
  sim.net.add_behaviour(std::make_shared<refuse_block>());
  ASSERT_TRUE(fparam_set(*d, "pos_pll_omega", "3.3").ok);
  write_changed_blocks(*d);
  drain();
  // Byte 34 was 255 from place({}), so the refused write changed nothing in the beacon, and the
  // row must still count as pending.
  EXPECT_EQ(sim.net.device(kRovik)->get_register(0x1326)[34], 255);
  EXPECT_TRUE(fparam_rows_any_pending(d->fusion_params)) << "not claimed as written";
}
