// The caption a device is named by, from its model: what its button, the connection text
// and the messages that name a device show. Radio-to-USB units (RHU) are counted through
// the device list so that several of them are told apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;

// What a device's caption says of its kind; the button's tint follows it.
enum class device_caption_kind : uint8_t { plain, rovik, hubrex, other };

struct device_caption {
  std::string caption;
  device_caption_kind kind = device_caption_kind::plain;
};

// The variant byte of a radio-to-USB unit (high four bits 2 or 3).
bool hw_variant_is_rhu(uint8_t variant);
// A modem-type unit whose variant's high four bits are 0.
bool device_is_plain_modem(const trobot_vodudoduz_parameters& d);
// A radio-to-USB unit: on a USB port of its own, every modem-type unit that is not a
// plain modem; elsewhere a modem-type unit with an RHU variant.
bool device_is_rhu(const trobot_vodudoduz_parameters* d);

// A modem-type unit whose variant's high four bits are 0, 2, 3 or 4, or any unit whose
// variant's high four bits are 5.
bool device_is_normal_modem(const trobot_vodudoduz_parameters& d);
// The receive-only test of the type code and the low byte of the hardware code.
bool device_is_rx_only_unit(const trobot_vodudoduz_parameters& d);
// The basic variant of the lumetor family: every other type counts as basic, the four-head
// models never, the older models only with the first radio chip.
bool device_is_basic_variant(const trobot_vodudoduz_parameters& d);
// The 1-based place of an RHU among the list's RHU units (0 when it is none), and their count.
struct rhu_place {
  int position = 0;
  int count = 0;
};
rhu_place device_rhu_number(const trobot_vodudoduz_parameters& d);
// A record of the list that is not stale is an RHU, or a unit on its own USB port whose
// type code is 0 or 255.
bool rhu_or_untyped_usb_present(trobots_list& list);
// Six or 24 hexadecimal digits (either case), not all of them "0".
bool is_cpu_id_text(std::string_view text);

device_caption device_caption_and_kind(const trobot_vodudoduz_parameters& d);
std::string device_button_caption(const trobot_vodudoduz_parameters& d);
// The caption and the number that tell devices of one kind apart ("Beacon12", "Modem").
std::string device_display_name(const trobot_vodudoduz_parameters* d);
// The model and hardware generation for the device's hint (" Beacon Tisk-RX-2").
std::string model_text(const trobot_vodudoduz_parameters& d);

// ---- Versions ----

struct fw_version_triple {
  uint8_t major = 0;
  uint8_t minor = 0;
  int32_t build = 0;  // low four bits the build, the next four a revision letter (1 = "a")
  bool operator==(const fw_version_triple&) const = default;
};
// "v7.05.3b": major, minor with two digits, build number, revision letter.
std::string firmware_version_text(uint8_t major, uint8_t minor, int32_t build);
// The version an image's file name carries ("fw_v7103a.hex" -> 7, 10, 3 + 16).
std::optional<fw_version_triple> version_from_file_name(std::string_view text);

// What the version texts need of the table of supported firmware versions; the device
// list plugs its table in. Without one, versions are shown as reported.
class tsupported_versions_view {
 public:
  virtual ~tsupported_versions_view() = default;
  // Lifts a version to the table's minimum for the model; true when it changed.
  virtual bool apply_minimum(uint8_t type_code, uint8_t variant, fw_version_triple& version) const = 0;
  virtual bool is_below_minimum(const fw_version_triple& version, uint8_t type_code, uint8_t variant) const = 0;
  virtual std::string stored_version_text(uint8_t type_code, uint8_t variant) const = 0;
};
const tsupported_versions_view*& supported_versions_view();

// What the display name needs of the super-map: a hubrex unit's 32-bit identifier by its
// radio address, when the super-map holds one.
class tsupermap_units_view {
 public:
  virtual ~tsupermap_units_view() = default;
  virtual std::optional<uint32_t> unit_identifier(int32_t address) const = 0;
};
const tsupermap_units_view*& supermap_units_view();

// "not read yet" until the version is known; marks: "i" IA, "r" robot, "u" capability.
std::string firmware_version_status_text(const trobot_vodudoduz_parameters& d);
std::string embedded_version_text(const trobot_vodudoduz_parameters& d);
// "Beacon12 (v7.05.3)"; empty without a record.
std::string name_and_version_text(const trobot_vodudoduz_parameters* d);

}  // namespace vz
