// The caption a device is named by, from its type code, variant and IA flag, and the
// numbers that tell several radio-to-USB units apart.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"

using namespace vz;

namespace {

class device_identity_texts : public ::testing::Test {
 protected:
  // The table outlives a single test, so it is built only if still empty; tests run in one process
  // would otherwise build it again.
  void SetUp() override {
    if (string_entry_count() == 0) build_string_table();
  }
};

}  // namespace

TEST_F(device_identity_texts, caption_and_kind_by_model) {
  enum class record_kind { plain, ext_usb, ext_rhr };
  struct caption_case {
    uint8_t type, variant;
    bool ia;
    record_kind record;
    std::string caption;
    device_caption_kind kind;
  };
  const auto text = [](tmystrings_index id) { return ml_string(id); };
  using k = device_caption_kind;
  // Neighbouring rows mark the borders of a rule. Type 57 takes another caption at variant 31 than
  // at 30, type 32 becomes a rovik only with the IA flag, and type 48 still gets the modem caption
  // at variant 0x0F but another at 0x10. Codes 0 and 99 match no model, and their fallback text
  // depends on the record class.
  const caption_case cases[] = {
      {24, 1, false, record_kind::plain, text(s_gdbf_bc_modem_r), k::plain},
      {51, 0, false, record_kind::plain, text(s_gdbf_bc_modem_r), k::plain},
      {10, 0, false, record_kind::plain, text(s_gdbf_bc_robot), k::plain},
      {103, 0, false, record_kind::plain, text(s_gdbf_bc_robot), k::plain},
      {23, 0, false, record_kind::plain, text(s_gdbf_bc_rovik), k::rovik},
      {57, 31, false, record_kind::plain, text(s_gdbf_bc_rcu), k::rovik},
      {57, 30, false, record_kind::plain, text(s_gdbf_bc_rovik), k::rovik},
      {32, 0, true, record_kind::plain, text(s_gdbf_bc_rovik), k::rovik},
      {32, 0, false, record_kind::plain, text(s_gdbf_bc_beacon), k::plain},
      {56, 0, false, record_kind::plain, text(s_gdbf_bc_beacon), k::plain},
      {42, 26, false, record_kind::plain, text(s_gdbf_bc_rcu), k::plain},
      {42, 27, false, record_kind::plain, "ANT", k::plain},
      {42, 28, false, record_kind::plain, "ROT", k::plain},
      {42, 0, false, record_kind::plain, text(s_gdbf_bc_beacon), k::plain},
      {46, 0, false, record_kind::plain, text(s_gdbf_bc_hubrex_r), k::hubrex},
      {48, 0x10, false, record_kind::plain, text(s_gdbf_bc_modem_spi2radio), k::plain},
      {48, 0x45, false, record_kind::plain, text(s_gdbf_bc_modem_lumetor_r), k::plain},
      {48, 0x50, false, record_kind::plain, text(s_gdbf_bc_rcu_modem), k::plain},
      {48, 0x0F, false, record_kind::plain, text(s_gdbf_bc_modem_r), k::plain},
      {48, 0x20, false, record_kind::plain, text(s_gdbf_bc_modem_radio2usb), k::plain},  // an RHU
      {48, 0x10, false, record_kind::ext_usb, text(s_gdbf_bc_modem_radio2usb),
       k::plain},  // not plain: an RHU
      {48, 0x00, false, record_kind::ext_usb, text(s_gdbf_bc_modem_r), k::plain},
      {49, 0, false, record_kind::plain, text(s_gdbf_bc_robot_q58), k::plain},
      {50, 0, false, record_kind::plain, text(s_gdbf_bc_odo_board), k::plain},
      {54, 0, false, record_kind::plain, text(s_gdbf_bc_tarnex_r), k::plain},
      {55, 0, false, record_kind::plain, text(s_gdbf_bc_lidars), k::plain},
      {0, 0, false, record_kind::plain, text(s_gdbf_device), k::other},
      {99, 0, false, record_kind::ext_usb, text(s_gdbf_usb_device), k::other},
      {99, 0, false, record_kind::ext_rhr, text(s_gdbf_rhr_device), k::other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.variant));
    std::unique_ptr<trobot_vodudoduz_parameters> d;
    if (c.record == record_kind::ext_usb) {
      d = std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0);
    } else if (c.record == record_kind::ext_rhr) {
      d = std::make_unique<trobot_vodudoduz_parameters_ext_rhr>(0);
    } else {
      d = std::make_unique<trobot_vodudoduz_parameters>(7);
    }
    d->type_code = c.type;
    d->variant = c.variant;
    d->ia_flag = c.ia;
    const device_caption got = device_caption_and_kind(*d);
    EXPECT_EQ(got.caption, c.caption);
    EXPECT_EQ(got.kind, c.kind);
  }
}

// Radio-to-USB units are numbered in list order once there is more than one.
TEST_F(device_identity_texts, several_rhu_units_are_numbered) {
  trobots_list list;
  auto make_rhu = [](trobot_vodudoduz_parameters& d, uint8_t variant) {
    d.type_code = 48;
    d.variant = variant;
  };
  const std::string rhu = ml_string(s_gdbf_bc_modem_radio2usb);
  auto* first = list.device(5);
  make_rhu(*first, 0x20);
  EXPECT_EQ(device_button_caption(*first), rhu);  // a single one has no number

  auto* second = list.device(9);
  make_rhu(*second, 0x31);
  // Variant 0x10 counts as a radio-to-USB unit here only because of the record's class. Added
  // units come after the list's own records, which gives this one 03.
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list));
  make_rhu(unit, 0x10);
  // The first record was not touched, yet its caption now ends in 01: the number depends on the
  // whole list, so a new unit changes the captions of others too.
  EXPECT_EQ(device_button_caption(*first), rhu + " 01");
  EXPECT_EQ(device_button_caption(*second), rhu + " 02");
  EXPECT_EQ(device_button_caption(unit), rhu + " 03");
  EXPECT_EQ(device_button_caption(*list.device(6)), ml_string(s_gdbf_device));
}

namespace {

struct model_case {
  uint8_t type, variant;
  uint16_t hardware;
  int32_t chip;
  std::string model;
};

}  // namespace

// The hint's model text over type codes, variants, hardware bits and radio chips.
TEST_F(device_identity_texts, model_text_by_type_variant_and_chip) {
  const std::string modem = ml_string(s_gdbf_bc_modem_r);
  const std::string hubrex = ml_string(s_gdbf_bc_hubrex_r);
  // Each text starts with a space, except the empty one for the unknown type 99. For a number of
  // types radio chip 1 adds -2 and chip 2 adds -3, but type 23 stays without a suffix, and types
  // 56 and 58 show -4 for chip 1. Type 44 reads quite differently with and without hardware bit
  // 0x40.
  const model_case cases[] = {
      {10, 0, 0, 0, " Robot"},
      {102, 0, 0, 0, " Robot Q58"},
      {101, 0, 0, 0, " Robot Kubrel"},
      {103, 0, 0, 0, " Robot Kubrel-2"},
      {50, 0, 0, 0, " Odo board"},
      {55, 0, 0, 0, " LIDARs"},
      {23, 0, 0, 1, " Beacon HW v2.3"},
      {24, 0, 0, 0, " " + modem + " HW v2.7"},
      {30, 27, 0, 0, " MAG v2.7"},
      {31, 0, 0, 0, " Beacon HW v2.7"},
      {32, 3, 0, 0, " Frenn"},
      {32, 22, 0, 2, " Tisk-Rx-yorbin-3"},
      {32, 9, 0, 1, " Beacon Tisk-RX-2"},
      {36, 0, 0, 1, " Beacon Tisk-TX-2"},
      {37, 0, 0, 1, " beacon Gravik-TX"},
      {40, 0, 0, 0, " odometer"},
      {41, 0, 0, 0, " beacon Gravik-RX"},
      {42, 0, 0, 1, " Lumetor-2"},
      {42, 22, 0, 1, " Lumetor-2-IMU"},
      {43, 23, 0, 2, " Kubrel-2 master beac"},
      {42, 29, 0, 0, " Distance meter TX"},
      {44, 2, 0x40, 1, " Beacon Gravik-RX-O-2"},
      {45, 3, 0x40, 0, " Beacon Gravik-RX-H"},
      {44, 1, 0x00, 2, " Gravik Lumetor-Ref-3"},
      {46, 0x80, 0, 1, " " + hubrex + "-Ref-2"},
      {47, 0, 0, 1, " IMU sensor"},
      {48, 0x00, 0, 1, " " + modem + " HW v3.2-2"},
      {48, 0x45, 0, 1, " " + ml_string(s_gdbf_bc_modem_lumetor_r) + " HW v3.2-2"},
      {48, 0x55, 0, 1, " " + ml_string(s_gdbf_bc_rcu_modem)},  // 80..95: no generation
      {51, 0, 0, 1, " " + modem + " UWB"},
      {53, 0, 0, 2, " UWB Beacon-3"},
      {54, 0, 0, 1, " " + ml_string(s_gdbf_bc_tarnex_r) + "-2"},
      {56, 0, 0, 1, " Lumetor-4"},
      {57, 24, 0, 0, " Kubrel-2 slave beac"},
      {58, 0, 0x40, 1, " Beacon Gravik-RX-4"},
      {99, 0, 0, 1, ""},
  };
  for (const model_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.variant));
    trobot_vodudoduz_parameters d(7);
    d.type_code = c.type;
    d.variant = c.variant;
    d.hardware_code = c.hardware;
    d.radio_chip_kind = c.chip;
    EXPECT_EQ(model_text(d), c.model);
  }
}

TEST_F(device_identity_texts, modem_predicates_by_variant) {
  struct predicate_case {
    uint8_t type, variant;
    bool plain, normal, rhu;
  };
  // For type 48, variant 0x00 is plain and normal, 0x20 and 0x3F are normal and radio-to-USB, 0x40
  // and 0x50 are normal only, and 0x10 and 0x60 are none of the three. Of the variants tried on
  // type 42 only 0x50 counts, as a normal modem.
  const predicate_case cases[] = {
      {48, 0x00, true, true, false},  {48, 0x20, false, true, true},  {48, 0x3F, false, true, true},
      {48, 0x40, false, true, false}, {48, 0x10, false, false, false}, {48, 0x50, false, true, false},
      {42, 0x50, false, true, false}, {42, 0x00, false, false, false}, {42, 0x20, false, false, false},
      {48, 0x60, false, false, false},
  };
  for (const predicate_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.variant));
    trobot_vodudoduz_parameters d(3);
    d.type_code = c.type;
    d.variant = c.variant;
    EXPECT_EQ(device_is_plain_modem(d), c.plain);
    EXPECT_EQ(device_is_normal_modem(d), c.normal);
    EXPECT_EQ(device_is_rhu(&d), c.rhu);
  }
  trobot_vodudoduz_parameters rx(3);
  rx.type_code = 44;
  rx.hardware_code = 0x140;  // bit 6 of the low byte
  EXPECT_TRUE(device_is_rx_only_unit(rx));
  // Bit 8 alone is left, so the answer hangs on 0x40 and not on the code being nonzero.
  rx.hardware_code = 0x100;
  EXPECT_FALSE(device_is_rx_only_unit(rx));
}

TEST_F(device_identity_texts, version_texts_and_file_names) {
  // The build byte holds a digit in its low four bits and a letter in its high four: 0x23 gives 3
  // and the second letter, b; 0xF9 gives 9 and the fifteenth, o; a high part of 0 adds no letter.
  // The minor number is padded to two digits.
  EXPECT_EQ(firmware_version_text(7, 5, 0x23), "v7.05.3b");
  EXPECT_EQ(firmware_version_text(7, 5, 0x03), "v7.05.3");
  EXPECT_EQ(firmware_version_text(12, 40, 0xF9), "v12.40.9o");

  struct name_case {
    const char* name;
    std::optional<fw_version_triple> version;
  };
  // After the v come one major digit, two minor digits, one build digit and an optional letter of
  // either case. In fw_v7103a the letter a adds 16 to the digit 3, which makes build 19. Three or
  // five digits are rejected, and so is a v that follows another letter, as in xv7103. The letters
  // stop at o, the fifteenth, since p would need 16 and four bits hold no more than 15.
  const name_case names[] = {
      {"fw_v7103a.hex", fw_version_triple{7, 10, 19}},
      {"fw_v7103.hex", fw_version_triple{7, 10, 3}},
      {"V7103", fw_version_triple{7, 10, 3}},
      {"dir/v2051O", fw_version_triple{2, 5, 16 * 15 + 1}},
      {"old_v1000_fw_v7103p.hex", fw_version_triple{1, 0, 0}},  // p rejects, the search goes on
      {"fw_v7103p.hex", std::nullopt},
      {"xv7103.hex", std::nullopt},
      {"fw_v710.hex", std::nullopt},
      {"fw_v71031.hex", std::nullopt},
      {"", std::nullopt},
      {"v", std::nullopt},
  };
  for (const name_case& c : names) {
    EXPECT_EQ(version_from_file_name(c.name), c.version) << c.name;
  }
}

namespace {

class fake_versions : public tsupported_versions_view {
 public:
  // The version is written only when the call returns true, so on false the caller keeps the one
  // it passed in.
  bool apply_minimum(uint8_t, uint8_t, fw_version_triple& v) const override {
    if (!lift) return false;
    v = {7, 20, 0};
    return true;
  }
  bool is_below_minimum(const fw_version_triple& v, uint8_t, uint8_t) const override {
    // 7.05 becomes 705 and is below 710, while 7.10 becomes 710 and is not. The build number plays
    // no part.
    return v.major * 100 + v.minor < 710;
  }
  std::string stored_version_text(uint8_t, uint8_t) const override { return "7.10.0"; }
  bool lift = false;
};

}  // namespace

TEST_F(device_identity_texts, firmware_status_text_marks_and_minimum) {
  trobot_vodudoduz_parameters d(12);
  d.type_code = 42;
  EXPECT_EQ(firmware_version_status_text(d), "not read yet");
  d.version_known = true;
  EXPECT_EQ(firmware_version_status_text(d), "not read yet");  // known but all zeros
  d.firmware_major = 7;
  d.firmware_minor = 5;
  // 0x13 gives 3a, and what follows the a are marks: i comes from the IA flag, and u is gone once
  // the hardware code is 0. A robot shows r in place of both.
  d.firmware_build = 0x13;
  d.ia_flag = true;
  d.hardware_code = 0x21;
  EXPECT_EQ(firmware_version_status_text(d), "v7.05.3aiu");
  d.type_code = 10;  // a robot
  EXPECT_EQ(firmware_version_status_text(d), "v7.05.3ar");
  d.type_code = 48;
  d.variant = 0x20;  // an RHU takes no IA mark
  EXPECT_EQ(firmware_version_status_text(d), "v7.05.3au");

  fake_versions table;
  supported_versions_view() = &table;
  d.type_code = 42;
  d.variant = 0;
  d.hardware_code = 0;
  d.ia_flag = false;
  EXPECT_EQ(firmware_version_status_text(d), "v7.05.3a - OLDER than the set 7.10.0, update the firmware");
  table.lift = true;
  EXPECT_EQ(firmware_version_status_text(d), "v7.10.0");
  // The table is a local and the pointer global, so leaving it set would let later tests read a
  // dead object.
  supported_versions_view() = nullptr;

  EXPECT_EQ(embedded_version_text(d), "not read yet");
  d.embedded_major = 1;
  d.embedded_minor = 2;
  d.embedded_build = 0x23;
  // The embedded version takes the same letter rule, 0x23 giving 3b, and the IA mark after it.
  d.ia_flag = true;
  EXPECT_EQ(embedded_version_text(d), "v1.02.3bi");
}

TEST_F(device_identity_texts, display_names_and_cpu_id_texts) {
  trobots_list list;
  auto* beacon = list.device(12);
  beacon->type_code = 42;
  beacon->rows.device_address->set_value(12);
  EXPECT_EQ(device_display_name(beacon), ml_string(s_gdbf_bc_beacon) + "12");
  auto* zero = list.device(0);
  zero->type_code = 48;
  zero->variant = 0;
  EXPECT_EQ(device_display_name(zero), ml_string(s_gdbf_bc_modem_r));
  EXPECT_EQ(device_display_name(nullptr), "");
  EXPECT_EQ(name_and_version_text(nullptr), "");

  auto* hub = list.device(5);
  hub->type_code = 46;
  hub->variant = 0x40;  // not a plain modem: numbered
  EXPECT_EQ(device_display_name(hub), ml_string(s_gdbf_bc_hubrex_r) + "04");
  // Knows one identifier, for address 5 only. Once a unit is known, its identifier in hexadecimal
  // replaces both caption and number, and the expected text ends in a space.
  struct one_unit : tsupermap_units_view {
    std::optional<uint32_t> unit_identifier(int32_t address) const override {
      return address == 5 ? std::optional<uint32_t>(0xA1B2C3) : std::nullopt;
    }
  } units;
  supermap_units_view() = &units;
  EXPECT_EQ(device_display_name(hub), "Modem A1B2C3 ");
  supermap_units_view() = nullptr;

  auto* modem = list.device(7);
  modem->type_code = 48;
  modem->variant = 0x40;  // not plain
  modem->rows.device_address->set_value(7);
  EXPECT_EQ(device_display_name(modem), ml_string(s_gdbf_bc_modem_lumetor_r) + "07");

  // Six and 24 characters are accepted, in upper or lower case hexadecimal; five are not, nor is a
  // letter beyond F. A trailing space is not trimmed away, and a text of zeros alone is refused at
  // either length.
  for (auto [text, ok] : std::initializer_list<std::pair<const char*, bool>>{
           {"000000", false}, {"0A0000", true}, {"0a00ff", true}, {"0A000", false}, {"0A000G", false},
           {"000000000000000000000001", true}, {"000000000000000000000000", false}, {"", false},
           {"0A0000 ", false}}) {
    EXPECT_EQ(is_cpu_id_text(text), ok) << text;
  }
}
