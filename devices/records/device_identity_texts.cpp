/*
 * Turns a device record's type code, variant byte and version bytes into the texts that name the
 * device. The caption comes from device_caption_and_kind(), which asks device_is_rhu() first and
 * falls back to the table in by_model(); device_display_name() then adds a number and
 * name_and_version_text() the firmware version. Nothing is cached, so a text follows the record at
 * the time of the call. The supported-version table and the super-map are reached through two
 * static pointers that start null, and the texts are built without them until they are set.
 */
#include "devices/records/device_identity_texts.h"

#include <cctype>
#include <cstdio>

#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "devices/records/device_record.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/text_format.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

uint8_t high_nibble(uint8_t variant) { return variant >> 4; }

bool is_modem(const trobot_vodudoduz_parameters& d) { return device_type_is_modem(d.type_code) != 0; }

}  // namespace

rhu_place device_rhu_number(const trobot_vodudoduz_parameters& d) {
  rhu_place place;
  trobots_list* list = d.owner;
  if (!list) return place;
  // Counts and notes the place in one pass: with RHUs as the first, fourth and sixth records
  // visited, the fourth gets position 2 and count ends at 3. A device that is no RHU leaves
  // position at 0.
  auto visit = [&](const trobot_vodudoduz_parameters* r) {
    if (!device_is_rhu(r)) return;
    ++place.count;
    if (r == &d) place.position = place.count;
  };
  // Address records come before the list's extra units, so this visiting order fixes the numbers
  // shown in captions; changing it renumbers the buttons.
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) visit(list->device_record(a));
  for (const auto& unit : list->units()) visit(unit.get());
  return place;
}

namespace {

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
  // On a USB port of its own a modem-type unit with variant 0x50 is an RHU; on an address record
  // the same variant fails the test below, which lets just 2 and 3 pass.
  if (is_ext_usb_unit(d)) return !device_is_plain_modem(*d);
  return hw_variant_is_rhu(d->variant);
}

device_caption device_caption_and_kind(const trobot_vodudoduz_parameters& d) {
  if (!device_is_rhu(&d)) return by_model(d);
  std::string caption = ml_string(s_gdbf_bc_modem_radio2usb);
  // A lone RHU stays unnumbered; with two or more, the second one reads as the caption plus " 02".
  if (const rhu_place place = device_rhu_number(d); place.count > 1) {
    char number[8];
    std::snprintf(number, sizeof number, " %02d", place.position);
    caption += number;
  }
  return {caption};
}

std::string device_button_caption(const trobot_vodudoduz_parameters& d) {
  return device_caption_and_kind(d).caption;
}

bool device_is_normal_modem(const trobot_vodudoduz_parameters& d) {
  const uint8_t n = high_nibble(d.variant);
  if (n == 5) return true;
  return is_modem(d) && (n == 0 || n == 2 || n == 3 || n == 4);
}

bool device_is_basic_variant(const trobot_vodudoduz_parameters& d) {
  const uint8_t t = d.type_code;
  if (t >= 56 && t <= 59) return false;
  if (t == 32 || (t >= 42 && t <= 45)) return d.radio_chip_kind == 0;
  return true;
}

bool device_is_rx_only_unit(const trobot_vodudoduz_parameters& d) {
  return device_is_rx_only(d.type_code, d.hardware_code & 0xFF);
}

bool rhu_or_untyped_usb_present(trobots_list& list) {
  auto counts = [](const trobot_vodudoduz_parameters* r) {
    if (!r || r->is_link_stale()) return false;
    if (device_is_rhu(r)) return true;
    return is_ext_usb_unit(r) && (r->type_code == 0 || r->type_code == 255);
  };
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) {
    if (counts(list.device_record(a))) return true;
  }
  for (const auto& unit : list.units()) {
    if (counts(unit.get())) return true;
  }
  return false;
}

bool is_cpu_id_text(std::string_view text) {
  if (text.size() != 6 && text.size() != 24) return false;
  bool non_zero = false;
  for (char c : text) {
    // isxdigit() is undefined for negative values, which a plain char may hold; the cast prevents
    // that.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    non_zero = non_zero || c != '0';
  }
  // "000000" is refused here, while "00A1F3" passes.
  return non_zero;
}

std::string device_display_name(const trobot_vodudoduz_parameters* d) {
  if (!d) return {};
  device_caption caption = device_caption_and_kind(*d);
  // An RHU's caption already carries its number when one is needed, and a plain modem is shown
  // without one.
  if (device_is_rhu(d) || device_is_plain_modem(*d)) return caption.caption;
  const bool has_row = d->rows.device_address != nullptr;
  const int32_t n = d->address_row_value();
  const int32_t address = d->radio_address;
  const bool modem_like = device_type_is_modem_or_tarnex(d->type_code);
  std::string number;
  if (address != 0 && modem_like) {
    if (caption.kind == device_caption_kind::hubrex) {
      // Hubrex units are numbered from the radio address less one, so address 5 is formatted as 4;
      // the other modem-like units below use the address row.
      number = int_to_str_pad2(address - 1);
      const tsupermap_units_view* units = supermap_units_view();
      // An identifier held by the super-map replaces both the caption and the number: 0x1A2B
      // becomes "001A2B ". Six digits are a minimum; a full 32-bit value prints eight and still
      // fits the buffer.
      if (const std::optional<uint32_t> id = units ? units->unit_identifier(address) : std::nullopt) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%06X ", unsigned(*id));
        caption.caption = ml_string(s_gdbf_bc_modem_supermap);
        number = hex;
      }
    } else {
      number = int_to_str_pad2(n);
    }
  } else if (address != 0) {
    number = std::to_string(n);
  } else if (!modem_like && has_row && n != 0 && n != 255) {
    // Reached with radio address 0: the address row stands in, as long as it exists and holds
    // neither 0 nor 255.
    number = std::to_string(n);
  }
  return caption.caption + number;
}

namespace {

// The beacon texts that a variant names; the suffix may change with it.
std::string beacon_variant_text(uint8_t variant, const std::string& base, std::string suffix) {
  std::string text;
  switch (variant) {
    case 16: text = " Kubrel left beac"; break;
    case 17: text = " Kubrel right beac"; break;
    case 19: text = " Q58 left beac"; break;
    case 20: text = " Q58 right beac"; break;
    case 21: text = " IMU beacon"; break;
    // Variants 23 and 24 drop the chip suffix, while variant 22 below extends it: "-2" gives "
    // Lumetor-2-IMU".
    case 23: text = " Kubrel-2 master beac", suffix.clear(); break;
    case 24: text = " Kubrel-2 slave beac", suffix.clear(); break;
    case 22: text = base, suffix += "-IMU"; break;
    case 26:
    case 31: text = " RCU"; break;
    case 27: text = " ANT"; break;
    case 28: text = " ROT"; break;
    case 29: text = " Distance meter TX"; break;
    case 30: text = " Distance meter RX"; break;
    default: text = base; break;
  }
  return text + suffix;
}

std::string gravik_text(const trobot_vodudoduz_parameters& d, const std::string& suffix) {
  std::string text;
  // Bit 0x40 of the hardware code picks the receiver text. With it set, variant 2 and suffix "-2"
  // give " Beacon Gravik-RX-O-2"; variant 1 adds "-Ref" in either branch.
  if (d.hardware_code & 0x40) {
    text = " Beacon Gravik-RX";
    if (d.variant == 2) text += "-O";
    if (d.variant == 3) text += "-H";
  } else {
    text = " Gravik Lumetor";
  }
  if (d.variant == 1) text += "-Ref";
  return text + suffix;
}

std::string tisk_rx_text(uint8_t variant) {
  switch (variant) {
    case 1: return " Mendrap";
    case 2: return " Soltiva";
    case 3: return " Frenn";
    case 4: return " Orbalt";
    case 5: return " Pazzok";
    case 6: return " Lenvu";
    case 7: return " Nuvrin";
    case 22: return " Tisk-Rx-yorbin";
    default: return " Beacon Tisk-RX";
  }
}

}  // namespace

std::string model_text(const trobot_vodudoduz_parameters& d) {
  const std::string caption = device_button_caption(d);
  const std::string chip = d.radio_chip_kind == 1 ? "-2" : d.radio_chip_kind == 2 ? "-3" : "";
  const uint8_t v = d.variant;
  switch (d.type_code) {
    case 10: case 12: case 38: case 39: case 100: return " Robot";
    case 49: case 102: return " Robot Q58";
    case 101: return " Robot Kubrel";
    case 103: return " Robot Kubrel-2";
    case 50: return " Odo board";
    case 55: return " LIDARs";
    case 22: case 23: return " Beacon HW v2.3";
    case 24: return " " + caption + " HW v2.7";
    case 30: case 31: return v == 27 ? " MAG v2.7" : " Beacon HW v2.7";
    case 32: return tisk_rx_text(v) + chip;
    case 36: return " Beacon Tisk-TX" + chip;
    case 37: return " beacon Gravik-TX";
    case 40: return " odometer";
    case 41: return " beacon Gravik-RX";
    case 42: case 43: return beacon_variant_text(v, " Lumetor", chip);
    case 44: case 45: return gravik_text(d, chip);
    case 46: return " " + caption + ((v & 0x80) ? "-Ref" : "") + chip;
    case 47: return " IMU sensor";
    case 48:
      // As high four bits these ranges are 1, 2, 3 and 5: 16 to 63 is 0x10 to 0x3F, and 80 to 95
      // is 0x50 to 0x5F. Such units show their caption alone, without hardware version and chip.
      if ((v >= 16 && v <= 63) || (v >= 80 && v <= 95)) return " " + caption;
      return " " + caption + " HW v3.2" + chip;
    case 51: return " " + caption + " UWB";
    case 52: case 53: return " UWB Beacon" + chip;
    case 54: return " " + caption + chip;
    case 56: case 57: return beacon_variant_text(v, " Lumetor", "-4");
    case 58: case 59: return gravik_text(d, "-4");
    default: return {};
  }
}

// ---- Versions ----

namespace {

// The build value packs two parts: 35 is 0x23, so the low four bits give 3 and the next four give
// 2, the letter "b"; with major 7 and minor 5 the text is "v7.05.3b". A letter value of 0 adds
// nothing, and bits above the low eight are ignored.
std::string version_text(uint8_t major, uint8_t minor, int32_t build) {
  char text[32];
  std::snprintf(text, sizeof text, "v%u.%02u.%d", unsigned(major), unsigned(minor), int(build & 15));
  std::string out = text;
  if (const int letter = (build >> 4) & 15) out += char(96 + letter);
  return out;
}

bool is_name_separator(char c) { return c == ' ' || c == '\\' || c == '_' || c == '-' || c == '.' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string firmware_version_text(uint8_t major, uint8_t minor, int32_t build) {
  return version_text(major, minor, build);
}

std::optional<fw_version_triple> version_from_file_name(std::string_view text) {
  // Scans backwards, so the last mark in the name that passes the tests below wins. Testing i
  // before the decrement lets the unsigned index reach 0 and copes with an empty name.
  for (size_t i = text.size(); i-- > 0;) {
    const char c = text[i];
    if (c != 'v' && c != 'V') continue;
    // The letter has to start the name or follow a separator, so the v inside "rev7103" is passed
    // over.
    if (i > 0 && !is_name_separator(text[i - 1])) continue;
    if (text.size() - i - 1 < 4) continue;
    const char* d = text.data() + i + 1;
    if (!is_digit(d[0]) || !is_digit(d[1]) || !is_digit(d[2]) || !is_digit(d[3])) continue;
    int letter = 0;
    // The character after the four digits may be a revision letter: in "v7103a" it gives 16 * 1 +
    // 3 = 19 as build. A fifth digit or a letter past O rejects this mark and the scan goes on;
    // other characters, such as the dot of an extension, just end the number.
    if (i + 5 < text.size()) {
      const char f = text[i + 5];
      if (f >= 'A' && f <= 'O') {
        letter = f - 'A' + 1;
      } else if (f >= 'a' && f <= 'o') {
        letter = f - 'a' + 1;
      } else if (is_digit(f) || (f >= 'P' && f <= 'Z') || (f >= 'p' && f <= 'z')) {
        continue;
      }
    }
    return fw_version_triple{uint8_t(d[0] - '0'), uint8_t((d[1] - '0') * 10 + (d[2] - '0')),
                             16 * letter + (d[3] - '0')};
  }
  return std::nullopt;
}

// Returned by reference so that a caller can store a table here; the pointer is not owned, so the
// table has to outlive its use.
const tsupported_versions_view*& supported_versions_view() {
  static const tsupported_versions_view* view = nullptr;
  return view;
}

const tsupermap_units_view*& supermap_units_view() {
  static const tsupermap_units_view* view = nullptr;
  return view;
}

// Outside the bootloader the supported-version table can replace the reported version; in the
// bootloader it is ignored, and neither "i" nor "u" is added.
std::string firmware_version_status_text(const trobot_vodudoduz_parameters& d) {
  const fw_version_triple version{d.firmware_major, d.firmware_minor, d.firmware_build};
  // An all-zero version counts as unread even when version_known is set.
  if (!d.version_known || version == fw_version_triple{}) return "not read yet";
  const bool boot = d.is_in_bootloader();
  const uint8_t n = high_nibble(d.variant);
  const bool ia = d.ia_flag && !boot && !(is_modem(d) && (n == 2 || n == 3));
  const std::string ia_mark = ia ? "i" : "";
  const tsupported_versions_view* table = supported_versions_view();
  if (!boot && table) {
    // apply_minimum() writes to its argument, so it works on a copy. The stored text is used just
    // when the version really moved, and then no "r", "u" or age warning follows.
    fw_version_triple lifted = version;
    if (table->apply_minimum(d.type_code, d.variant, lifted) && !(lifted == version))
      return "v" + table->stored_version_text(d.type_code, d.variant) + ia_mark;
  }
  std::string text = version_text(version.major, version.minor, version.build);
  if (device_type_is_robot(d.type_code)) {
    text += "r";
  } else if (!boot) {
    text += ia_mark;
    if (d.has_capability_bit5()) text += "u";
  }
  if (!boot && table && table->is_below_minimum(version, d.type_code, d.variant))
    text += " - OLDER than the set " + table->stored_version_text(d.type_code, d.variant) + ", update the firmware";
  return text;
}

// The embedded version is shown as the record holds it: no table is consulted, and RHU variants
// keep the "i" that the status text withholds.
std::string embedded_version_text(const trobot_vodudoduz_parameters& d) {
  if (d.embedded_major == 0 && d.embedded_minor == 0 && d.embedded_build == 0) return "not read yet";
  std::string text = version_text(d.embedded_major, d.embedded_minor, d.embedded_build);
  if (device_type_is_robot(d.type_code)) {
    text += "r";
  } else if (!d.is_in_bootloader() && d.ia_flag) {
    text += "i";
  }
  return text;
}

std::string name_and_version_text(const trobot_vodudoduz_parameters* d) {
  if (!d) return {};
  return device_display_name(d) + " (" + firmware_version_status_text(*d) + ")";
}

}  // namespace vz
