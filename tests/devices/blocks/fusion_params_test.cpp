// The IMU-fusion settings as rows: the descriptor table's layout, the raw default marker
// and the texts the grid and the command file show, the featured groups, and the blocks'
// round trip through the queue and the library to a simulated mobile beacon (only the
// blocks holding a changed row go back, only blocks that answered, bytes no row holds
// unchanged), with the recorder's episode settings taken from the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/imu_block.h"
#include "devices/records/device_record.h"
#include "devices/fusion_beacon_fixture.h"
#include "tests/devices/link_fakes.h"

using namespace vz;

namespace {

tvodudoduz_parameter* row_of(tfparam_rows& rows, const char* key) {
  tvodudoduz_parameter* row = find_fparam_row(rows, key);
  EXPECT_NE(row, nullptr) << key;
  return row;
}

// One block image with every byte at the marker but the given ones.
fparam_image image_with(std::initializer_list<std::pair<int, uint8_t>> bytes) {
  fparam_image image;
  image.fill(255);
  for (auto [at, v] : bytes) image[size_t(at)] = v;
  return image;
}

class fusion_rows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (string_entry_count() == 0) build_string_table();
    saved_ = gparams();
    gparams().fusion_params_blocks_radio = true;
    rows = build_fparam_rows(nullptr, nullptr, nullptr);
  }
  void TearDown() override { gparams() = saved_; }
  void load(int block, const fparam_image& image) { fparam_rows_load_block(rows, block, image.data()); }
  bool set_text(const char* key, const std::string& text, std::string& error) {
    return fparam_row_set_value_text(row_of(rows, key), text, error);
  }
  uint16_t raw(const char* key) {
    tvodudoduz_parameter* row = row_of(rows, key);
    if (auto* n = dynamic_cast<tfparam_row_num*>(row)) return n->raw;
    return dynamic_cast<tfparam_row_enum*>(row)->raw;
  }
  std::string value(const char* key) { return row_of(rows, key)->value_text(); }

  tfparam_rows rows;
  global_params saved_;
};

}  // namespace

// A misplaced byte in the table would make two settings share a byte or put one outside
// its block: the device would then take one setting's value for another's.
TEST(fusion_table, every_setting_has_a_byte_of_its_own_and_a_consistent_scale) {
  std::set<std::string> keys;
  std::set<std::pair<int, int>> bytes;
  int last_block = kFparamFirstBlock;
  for (int i = 0; i < kFparamCount; ++i) {
    const tfparam_desc& d = fparam_desc(i);
    SCOPED_TRACE(d.key);
    EXPECT_TRUE(keys.insert(d.key).second) << "duplicate key";
    ASSERT_GE(d.block, kFparamFirstBlock);
    ASSERT_LE(d.block, kFparamLastBlock);
    EXPECT_GE(d.block, last_block) << "rows are grouped by block";
    last_block = d.block;
    const int width = d.kind == 1 ? 2 : 1;
    ASSERT_LE(d.byte + width, kFparamBlockSize);
    for (int k = 0; k < width; ++k) EXPECT_TRUE(bytes.insert({d.block, d.byte + k}).second) << "byte shared";
    const int decimals = d.scale >= 1000000 ? 6 : d.scale >= 10000 ? 4 : d.scale >= 1000 ? 3 : d.scale >= 100 ? 2 : d.scale >= 10 ? 1 : 0;
    EXPECT_EQ(d.decimals, decimals);
    EXPECT_EQ(d.compile_time, std::string(d.key) == "v2_on");
    if (d.kind == 2) {
      EXPECT_NE(std::string(d.enum_codes), "");
    }
  }
  // The bytes no setting holds are exactly the ones carried through unchanged.
  EXPECT_EQ(bytes.size(), size_t(11 * 48 - 4 - 7 - 1 - 1 - 44));
  for (int b : {38, 39, 40, 41}) EXPECT_EQ(bytes.count({3, b}), 0u);
  for (int b = 4; b < 48; ++b) EXPECT_EQ(bytes.count({12, b}), 0u);
}

TEST_F(fusion_rows, marker_values_and_their_texts) {
  EXPECT_EQ(value("yaw_steer"), kTextNoData);
  load(2, image_with({}));  // the whole block at the firmware's defaults
  EXPECT_EQ(value("yaw_steer"), "default (3.0)");
  EXPECT_EQ(value("gyro_fs"), "default (500 dps)");
  EXPECT_EQ(fparam_row_status_text(row_of(rows, "gyro_fs")), "default (500 dps)");
  EXPECT_EQ(fparam_row_status_line(row_of(rows, "yaw_steer")),
            "yaw_steer  Yaw PLL: soft steer limit, deg/s = default (3.0)");

  load(2, image_with({{2, 254}, {0, 9}, {4, 225}, {5, 0}}));
  EXPECT_EQ(value("yaw_steer"), "25.4");
  EXPECT_EQ(value("gyro_fs"), "raw 9");  // a code the table does not know is kept and shown
  EXPECT_EQ(fparam_row_status_text(row_of(rows, "gyro_fs")), "raw 9");
  EXPECT_EQ(raw("recap_scale"), 225);
  fparam_image out = image_with({});
  fparam_rows_store_block(rows, 2, out.data());
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[4], 225);
  EXPECT_EQ(out[5], 0);
  EXPECT_EQ(out[2], 254);
  EXPECT_FALSE(fparam_rows_any_pending(rows)) << "device values are no change";
}

TEST_F(fusion_rows, set_from_text_accepts_and_refuses_as_the_command_file_expects) {
  load(2, image_with({}));
  load(3, image_with({}));
  struct text_case {
    const char* key;
    const char* text;
    bool taken;
    const char* error;
    uint16_t raw_after;  // when taken
  };
  const text_case cases[] = {
      {"yaw_steer", "3", true, "", 255},  // the default typed at the marker stays the marker
      {"yaw_steer", "3.1", true, "", 31},
      {"yaw_steer", "3", true, "", 255},  // typed back: the firmware's default again
      {"yaw_steer", "1,5", true, "", 15},
      {"yaw_steer", "DEFAULT", true, "", 255},
      {"yaw_steer", "Default", true, "", 255},
      {"yaw_steer", "1,5,5", false, "value must be default or a number", 0},
      {"yaw_steer", "", false, "value must be default or a number", 0},
      {"yaw_steer", "100", false, "value must be 0.1..25.4", 0},
      {"yaw_steer", "0", false, "value must be 0.1..25.4", 0},  // its smallest raw is 1
      {"recap_scale", "1000", true, "", 1000},
      {"recap_scale", "70000", false, "value must be 0..65534", 0},
      {"v2_power", "3", false, "value must be default or one of 2/4", 0},
      {"v2_power", "x", false, "value must be default or one of 2/4", 0},
      {"v2_power", "default", true, "", 255},
      {"v2_power", "4", true, "", 4},
      {"v2_on", "default", false, "compile-time in the rovik firmware", 0},
      {"v2_on", "0", false, "compile-time in the rovik firmware", 0},
      {"gyro_fs", "2", true, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " <- '" + c.text + "'");
    const uint16_t before = raw(c.key);
    std::string error = "stale";
    EXPECT_EQ(set_text(c.key, c.text, error), c.taken);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(raw(c.key), c.taken ? c.raw_after : before);
  }
  EXPECT_EQ(value("v2_power"), "4 = flat top");
  EXPECT_TRUE(row_of(rows, "v2_on")->is_read_only());
  // An operator's change is pending at once (no Write button), in its own block only.
  EXPECT_TRUE(fparam_rows_block_pending(rows, 2));
  EXPECT_TRUE(fparam_rows_block_pending(rows, 3));
  EXPECT_FALSE(fparam_rows_block_pending(rows, 4));
  fparam_rows_clear_modified(rows);
  EXPECT_FALSE(fparam_rows_any_pending(rows));
}

TEST_F(fusion_rows, applicability_follows_eligibility_the_radio_setting_and_the_answered_blocks) {
  for (int b = kFparamFirstBlock; b <= kFparamLastBlock; ++b) load(b, image_with({}));
  std::array<bool, kFparamBlocks> valid{};
  valid.fill(true);
  valid[size_t(4 - kFparamFirstBlock)] = false;  // 0x1325 did not answer
  fparam_rows_update_applicability(rows, false, false, valid);
  EXPECT_EQ(value("yaw_steer"), "default (3.0)");
  EXPECT_EQ(value("prof_law"), kTextNotApplicable);
  fparam_rows_update_applicability(rows, false, true, valid);  // radio off, eligible
  EXPECT_EQ(value("yaw_steer"), "off (fusion_params_blocks_radio=0)");
  EXPECT_EQ(fparam_row_status_text(row_of(rows, "yaw_steer")), "off (fusion_params_blocks_radio=0)");
  fparam_rows_update_applicability(rows, true, true, valid);  // not eligible
  EXPECT_EQ(value("yaw_steer"), kTextNotApplicable);
}

TEST_F(fusion_rows, hint_texts_give_range_storage_and_default) {
  const tfparam_desc& steer = fparam_row_desc(row_of(rows, "yaw_steer"));
  EXPECT_EQ(fparam_hint_text(steer),
            "Sensor fusion setting of the rovik firmware.\r\n"
            "Range 0.1 .. 25.4 deg/s, step 0.1; byte = value x 10.\r\n"
            "Default 3.0 (YAW_PLL_STEER_SOFT_DPS_DEFAULT), applied at once. See Help: Sensor fusion tooltips.");
  const std::string tau = fparam_hint_text(fparam_row_desc(row_of(rows, "prof_tau_up")));
  EXPECT_NE(tau.find("Range 10 .. 2540 ms, step 10; byte = value / 10."), std::string::npos) << tau;
  const std::string lp = fparam_hint_text(fparam_row_desc(row_of(rows, "prof_v_lp_ms")));
  EXPECT_NE(lp.find("two bytes LE = value."), std::string::npos) << lp;
  const std::string v2 = fparam_hint_text(fparam_row_desc(row_of(rows, "v2_on")));
  EXPECT_NE(v2.find("Byte = the value's number; 255 = default.\r\nDefault 1 = v2 curve loops + trust "
                    "(US_PREFILTER_V2_DEFAULT), compile-time only."),
            std::string::npos)
      << v2;
}

TEST_F(fusion_rows, the_record_shows_fifteen_rows_in_five_groups_under_profiles) {
  EXPECT_EQ(rows.rows.size(), size_t(kFparamCount));
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(9);
  ASSERT_EQ(d.fusion_params.rows.size(), size_t(kFparamCount));
  // 510 records each holding 400 rows would cost tens of megabytes: until a fusion block
  // answers or a key is asked for, a record holds only the rows it shows.
  const auto made = [&] {
    return std::count_if(d.fusion_params.rows.begin(), d.fusion_params.rows.end(), [](auto* r) { return r; });
  };
  EXPECT_EQ(made(), 15);
  tvodudoduz_parameter* asked = find_fparam_row(d.fusion_params, "YAW_STEER");
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(fparam_row_desc(asked).key, std::string("yaw_steer"));
  EXPECT_EQ(find_fparam_row(d.fusion_params, "yaw_steer"), asked);
  EXPECT_EQ(made(), 16);
  EXPECT_EQ(find_fparam_row(d.fusion_params, "no_such_key"), nullptr);
  ASSERT_NE(d.rows.profiles, nullptr);
  std::vector<std::string> shown;
  for (const auto& group : d.rows.profiles->children) {
    std::string caption = group.row->caption();
    caption.erase(0, caption.find_first_not_of(' '));
    shown.push_back("[" + caption + "]");
    for (const auto& child : static_cast<tvodudoduz_parameters_group*>(group.row)->children)
      shown.push_back(fparam_row_desc(child.row).key);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "[Super slow]", "prof_v_super", "prof_omega_super", "static_us_quiet", "[Slow]",
                       "prof_omega_slow", "[Fast]", "prof_v_18", "prof_a_18",
                       "[Profile switching (slide between profiles)]", "prof_law", "prof_tau_up", "prof_tau_down",
                       "prof_tau_dyn_k", "prof_v_lp_ms", "[Position loss (IMU trust)]", "pos_lost_law",
                       "imu_trust_ms", "pos_sigma_acc_ms2", "pos_lost_sigma_m"}));
  // A shown row is nested one level deeper than its group; every shown row has its hint.
  tvodudoduz_parameter* first = row_of(d.fusion_params, "prof_v_super");
  EXPECT_EQ(first->depth(), d.rows.profiles->depth() + 2);
  EXPECT_EQ(first->caption(), std::string(size_t(2 * (first->depth() - 1)), ' ') + "Speed at half weight, m/s");
  EXPECT_FALSE(first->hint_text.empty());
}

// ---- Through the queue and the library ----

namespace {

constexpr uint16_t kFirstFusionRegister = 0x1323;

struct recorder_capture : fusion_recorder_link {
  void set_episode_params(int32_t address, double move, double quiet, double minep, double margin) override {
    calls.push_back({double(address), move, quiet, minep, margin});
  }
  std::vector<std::array<double, 5>> calls;
};

}  // namespace

class fusion_blocks : public testsupport::fusion_beacon_test {
 protected:
  void SetUp() override {
    fusion_beacon_test::SetUp();
    devsim::sim_device& dev = *sim.net.device(kRovik);
    for (uint16_t reg = kFirstFusionRegister; reg <= kFirstFusionRegister + 10; ++reg)
      dev.set_register(reg, std::vector<uint8_t>(48, 255));
    // block 2: rec_move 7 cm, rec_quiet 5000 ms, rec_minep 2000 ms, rec_margin 1500 ms
    std::vector<uint8_t> b2(48, 255);
    b2[29] = 7, b2[30] = 50, b2[31] = 20, b2[32] = 15;
    dev.set_register(kFirstFusionRegister, b2);
    std::vector<uint8_t> b5(48, 255);
    b5[47] = 0x5A;  // a byte no setting holds: it goes back as read
    dev.set_register(kFirstFusionRegister + 3, b5);
  }
};

TEST_F(fusion_blocks, a_read_fills_the_rows_and_a_change_writes_back_only_its_block) {
  recorder_capture recorder;
  testsupport::plugged<fusion_recorder_link> plug(fusion_recorder(), recorder);
  ASSERT_TRUE(read_imu_params(*d));
  drain();
  ASSERT_TRUE(d->imu_read);
  for (bool v : d->fusion_blocks_valid) EXPECT_TRUE(v);
  EXPECT_TRUE(d->fusion_params.complete());
  EXPECT_EQ(find_fparam_row(d->fusion_params, "rec_quiet")->value_text(), "5000");
  EXPECT_EQ(find_fparam_row(d->fusion_params, "prof_law")->value_text(), "default (off - only Auto slides)");
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0][0], kRovik);
  EXPECT_DOUBLE_EQ(recorder.calls[0][1], 0.07);
  EXPECT_DOUBLE_EQ(recorder.calls[0][2], 5.0);
  EXPECT_DOUBLE_EQ(recorder.calls[0][3], 2.0);
  EXPECT_DOUBLE_EQ(recorder.calls[0][4], 1.5);

  // One row of 0x1326 changes: the write carries that block and no other fusion block.
  std::string error;
  ASSERT_TRUE(fparam_row_set_value_text(find_fparam_row(d->fusion_params, "pos_pll_omega"), "3.3", error)) << error;
  EXPECT_EQ(changed_blocks_plan(*d), std::vector<changed_block>{changed_block::imu});
  const size_t before = sim.net.request_count();
  write_changed_blocks(*d);
  drain();
  EXPECT_EQ(fusion_writes_since(before), std::vector<uint16_t>{kFirstFusionRegister + 3});
  const std::vector<uint8_t> b5 = sim.net.device(kRovik)->get_register(kFirstFusionRegister + 3);
  EXPECT_EQ(b5[34], 33);
  EXPECT_EQ(b5[47], 0x5A);
  EXPECT_EQ(b5[0], 255);
  EXPECT_FALSE(fparam_rows_any_pending(d->fusion_params)) << "the write's answer clears the change";
}

TEST_F(fusion_blocks, a_block_that_did_not_answer_is_not_applicable_and_never_written) {
  sim.net.device(kRovik)->registers().set_absent(kFirstFusionRegister + 10, true);  // not in this firmware
  ASSERT_TRUE(read_imu_params(*d));
  drain();
  ASSERT_TRUE(d->imu_read);
  EXPECT_FALSE(d->fusion_blocks_valid[10]);
  tvodudoduz_parameter* trust = find_fparam_row(d->fusion_params, "imu_trust_ms");
  EXPECT_EQ(trust->value_text(), kTextNotApplicable);
  EXPECT_EQ(find_fparam_row(d->fusion_params, "yaw_steer")->value_text(), "default (3.0)");
  auto* n = dynamic_cast<tfparam_row_num*>(trust);
  n->user_edit = true;
  n->set_value(500);
  n->user_edit = false;
  const size_t before = sim.net.request_count();
  ASSERT_TRUE(write_imu_params(*d, 0));
  drain();
  EXPECT_TRUE(fusion_writes_since(before).empty());
}

TEST_F(fusion_blocks, without_the_radio_setting_the_blocks_are_neither_asked_nor_written) {
  gparams().fusion_params_blocks_radio = false;
  const size_t before = sim.net.request_count();
  ASSERT_TRUE(read_imu_params(*d));
  drain();
  ASSERT_TRUE(d->imu_read);
  for (const auto& rq : sim.net.requests_since(before))
    EXPECT_FALSE(rq.reg >= kFirstFusionRegister && rq.reg <= kFirstFusionRegister + 10) << rq.reg;
  EXPECT_EQ(find_fparam_row(d->fusion_params, "yaw_steer")->value_text(), "off (fusion_params_blocks_radio=0)");
  EXPECT_FALSE(d->rows.profiles->not_applicable);

  // An older mobile beacon is not eligible: the rows and the group do not apply.
  d->firmware_major = 8;
  update_fusion_rows(*d);
  EXPECT_EQ(find_fparam_row(d->fusion_params, "yaw_steer")->value_text(), kTextNotApplicable);
  EXPECT_TRUE(d->rows.profiles->not_applicable);
}

// The record's applicability rules carry the fusion table along: a firmware seen to change
// (another version answer) moves every fusion row and the group with it, without waiting
// for the next IMU answer.
TEST_F(fusion_blocks, the_applicability_rules_follow_the_firmware_for_the_fusion_rows) {
  ASSERT_TRUE(read_imu_params(*d));
  drain();
  ASSERT_TRUE(d->fusion_params.complete());
  struct firmware_case {
    int32_t major, minor, build;
    bool applies;
  };
  // The fusion firmware starts above 8.41 build 8.
  for (const firmware_case c : {firmware_case{84, 20, 0, true}, firmware_case{8, 41, 8, false},
                                firmware_case{8, 41, 9, true}, firmware_case{7, 99, 15, false},
                                firmware_case{84, 20, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.build));
    d->firmware_major = c.major, d->firmware_minor = c.minor, d->firmware_build = c.build;
    d->update_applicability(false);
    EXPECT_EQ(d->rows.profiles->not_applicable, !c.applies);
    for (const char* key : {"yaw_steer", "rec_quiet", "pos_pll_omega"}) {
      tvodudoduz_parameter* row = find_fparam_row(d->fusion_params, key);
      ASSERT_NE(row, nullptr) << key;
      EXPECT_EQ(row->value_text() == kTextNotApplicable, !c.applies) << key;
    }
  }
}
