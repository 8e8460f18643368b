#include "devices/records/device_identity_texts.h"

#include <cstdio>

#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

uint8_t high_nibble(uint8_t variant) { return variant >> 4; }

bool is_modem(const trobot_vodudoduz_parameters& d) { return device_type_is_modem(d.type_code) != 0; }

// The 1-based position of an RHU among the list's RHU units, and their count.
struct rhu_place {
  int position = 0;
  int count = 0;
};

rhu_place rhu_number(const trobot_vodudoduz_parameters& d) {
  rhu_place place;
  trobots_list* list = d.owner;
  if (!list) return place;
  auto visit = [&](const trobot_vodudoduz_parameters* r) {
    if (!device_is_rhu(r)) return;
    ++place.count;
    if (r == &d) place.position = place.count;
  };
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) visit(list->device(a));
  for (const auto& unit : list->units()) visit(unit.get());
  return place;
}

device_caption by_model(const trobot_vodudoduz_parameters& d) {
  auto text = [](tmystrings_index id) { return ml_string(id); };
  using k = device_caption_kind;
  const uint8_t v = d.variant;
  switch (d.type_code) {
    case 10:
    case 12:
    case 38:
    case 39:
    case 100:
    case 101:
    case 102:
    case 103:
      return {text(s_gdbf_bc_robot)};
    case 23:
    case 31:
    case 36:
    case 37:
    case 40:
    case 43:
    case 45:
    case 47:
    case 53:
    case 57:
    case 59:
      if (d.type_code == 57 && v == 31) return {text(s_gdbf_bc_rcu), k::rovik};
      return {text(s_gdbf_bc_rovik), k::rovik};
    case 32:
    case 41:
      if (d.ia_flag) return {text(s_gdbf_bc_rovik), k::rovik};
      return {text(s_gdbf_bc_beacon)};
    case 22:
    case 30:
    case 44:
    case 52:
    case 56:
    case 58:
      return {text(s_gdbf_bc_beacon)};
    case 42:
      if (v == 26) return {text(s_gdbf_bc_rcu)};
      if (v == 27) return {"ANT"};
      if (v == 28) return {"ROT"};
      return {text(s_gdbf_bc_beacon)};
    case 24:
    case 51:
      return {text(s_gdbf_bc_modem_r)};
    case 46:
      return {text(s_gdbf_bc_hubrex_r), k::hubrex};
    case 48:
      if (high_nibble(v) == 1) return {text(s_gdbf_bc_modem_spi2radio)};
      if (high_nibble(v) == 4) return {text(s_gdbf_bc_modem_lumetor_r)};
      if (high_nibble(v) == 5) return {text(s_gdbf_bc_rcu_modem)};
      return {text(s_gdbf_bc_modem_r)};
    case 49:
      return {text(s_gdbf_bc_robot_q58)};
    case 50:
      return {text(s_gdbf_bc_odo_board)};
    case 54:
      return {text(s_gdbf_bc_tarnex_r)};
    case 55:
      return {text(s_gdbf_bc_lidars)};
    default:
      if (dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(&d))
        return {text(s_gdbf_usb_device), k::other};
      if (dynamic_cast<const trobot_vodudoduz_parameters_ext_rhr*>(&d))
        return {text(s_gdbf_rhr_device), k::other};
      return {text(s_gdbf_device), k::other};
  }
}

}  // namespace

bool hw_variant_is_rhu(uint8_t variant) { return high_nibble(variant) == 2 || high_nibble(variant) == 3; }

bool device_is_plain_modem(const trobot_vodudoduz_parameters& d) {
  return is_modem(d) && high_nibble(d.variant) == 0;
}

bool device_is_rhu(const trobot_vodudoduz_parameters* d) {
  if (!d || !is_modem(*d)) return false;
  if (is_ext_usb_unit(d)) return !device_is_plain_modem(*d);
  return hw_variant_is_rhu(d->variant);
}

device_caption device_caption_and_kind(const trobot_vodudoduz_parameters& d) {
  if (!device_is_rhu(&d)) return by_model(d);
  std::string caption = ml_string(s_gdbf_bc_modem_radio2usb);
  if (const rhu_place place = rhu_number(d); place.count > 1) {
    char number[8];
    std::snprintf(number, sizeof number, " %02d", place.position);
    caption += number;
  }
  return {caption};
}

std::string device_button_caption(const trobot_vodudoduz_parameters& d) {
  return device_caption_and_kind(d).caption;
}

}  // namespace vz
