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
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list));
  make_rhu(unit, 0x10);
  EXPECT_EQ(device_button_caption(*first), rhu + " 01");
  EXPECT_EQ(device_button_caption(*second), rhu + " 02");
  EXPECT_EQ(device_button_caption(unit), rhu + " 03");
  EXPECT_EQ(device_button_caption(*list.device(6)), ml_string(s_gdbf_device));
}
