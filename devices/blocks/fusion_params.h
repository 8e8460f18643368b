// The IMU-fusion tuning of a mobile beacon: 400 settings in eleven 48-byte blocks
// (0x1323..0x132D, block number B = register - 0x1321, B = 2..12), each a row of the
// device. A constant table describes every setting (block, byte, width, scale, firmware
// default); the rows keep the raw byte(s), where 255 (0xFFFF for two bytes) means "the
// firmware's own default is in force". Fifteen rows are shown under the device's
// "Profiles" group; all 400 are reachable by key (the command file). GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "devices/blocks/table_rows.h"
#include "devices/params/group_rows.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tsymb_vodudoduz_devices_list;

struct tfparam_desc {
  uint8_t block;  // 2..12
  uint8_t byte;   // 0..47; a two-byte row uses this byte and the next
  const char* key;
  const char* caption;
  const char* description;
  int32_t kind;  // 0 one-byte number, 1 two-byte number (little-endian), 2 enumeration
  double scale;  // raw = value x scale
  uint8_t decimals;
  uint8_t min_raw;
  const char* unit;
  const char* default_macro;
  double default_value;  // value units; an enumeration's code
  const char* enum_captions;  // "a|b|c"
  const char* enum_codes;     // "0|1|2"
  bool compile_time;          // fixed when the firmware is built: read-only
};

constexpr int32_t kFparamCount = 400;
constexpr int32_t kFparamBlockSize = 48;
constexpr int32_t kFparamFirstBlock = 2;
constexpr int32_t kFparamLastBlock = 12;
constexpr int32_t kFparamBlocks = kFparamLastBlock - kFparamFirstBlock + 1;
static_assert(kFparamBlocks == 11);

const tfparam_desc& fparam_desc(int32_t index);
// The raw value that stands for "firmware default": 255, or 0xFFFF for a two-byte row.
uint16_t fparam_marker(const tfparam_desc& d);
// 254 or 65534.
uint16_t fparam_max_raw(const tfparam_desc& d);

// A number setting; its value is raw / scale, or the table's default at the marker.
class tfparam_row_num : public ttable_row_num {
 public:
  tfparam_row_num(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device, int32_t index);
  const char* kind_name() const override { return "fparam"; }
  std::string caption() override;
  std::string value_text() const override;

  bool radio_off = false;
};

// An enumeration setting; entry 0 is "default (...)", entries 1..n the table's codes.
class tfparam_row_enum : public ttable_row_enum {
 public:
  tfparam_row_enum(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device, int32_t index);
  const char* kind_name() const override { return "fparam_enum"; }
  std::string caption() override;
  std::string value_text() const override;

  bool radio_off = false;
};

// The rows of one device, in table order (row i uses descriptor i). The holder owns every
// row; the shown ones are also owned by their groups in the tree (shared ownership).
// A record shows only the featured rows; the others take memory in every one of the 510
// records, so they are made when first needed: when fusion blocks answer, or a key is
// looked up. Until then their slots are empty and the operations pass them by.
struct tfparam_rows {
  std::vector<tvodudoduz_parameter*> rows;  // kFparamCount slots
  std::unique_ptr<tvodudoduz_parameters_group> holder;
  tsymb_vodudoduz_devices_list* list = nullptr;
  trobot_vodudoduz_parameters_basedev* device = nullptr;
  // The last applicability, given to rows made later.
  bool not_eligible = false;
  bool radio_off = false;
  std::array<bool, 11> valid{true, true, true, true, true, true, true, true, true, true, true};
  bool complete() const;
};

// With a parent the five featured groups and their rows are made under it and the other
// rows wait until needed; without one all 400 rows are made at once.
tfparam_rows build_fparam_rows(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                               tvodudoduz_parameters_group* parent);
// Makes the rows not made yet.
void fparam_rows_complete(tfparam_rows& rows);

// Descriptor 0 for an object of neither row class.
const tfparam_desc& fparam_row_desc(const tvodudoduz_parameter* row);
int32_t fparam_row_block(const tvodudoduz_parameter* row);
bool fparam_row_radio_off(const tvodudoduz_parameter* row);
// ASCII letter case ignored; nullptr when no row has the key (the row is made if need be).
tvodudoduz_parameter* find_fparam_row(tfparam_rows& rows, const std::string& key);

// ---- Block images ----
using fparam_image = std::array<uint8_t, kFparamBlockSize>;
// Every row of block b (2..12) takes its raw value from image; other rows are left alone.
void fparam_rows_load_block(tfparam_rows& rows, int32_t block, const uint8_t* image);
// Every row of block b writes its raw value into image; other bytes stay as they were.
void fparam_rows_store_block(const tfparam_rows& rows, int32_t block, uint8_t* image);
bool fparam_rows_block_pending(const tfparam_rows& rows, int32_t block);
bool fparam_rows_any_pending(const tfparam_rows& rows);
void fparam_rows_clear_modified(tfparam_rows& rows);

// ---- Applicability ----
// valid[b - 2]: block b answered at the last read. not_eligible: not a newer-family unit
// with the fusion firmware; radio_off: the fusion blocks do not go over the radio.
void fparam_rows_update_applicability(tfparam_rows& rows, bool not_eligible, bool radio_off,
                                      const std::array<bool, kFparamBlocks>& valid);
// "radio=on (...)" / "radio=off (...)" after the fusion_params_blocks_radio setting.
std::string fusion_params_blocks_radio_text();

// ---- Texts (the grid's hover text, the command file) ----
std::string fparam_hint_text(const tfparam_desc& d);
std::string fparam_row_status_text(const tvodudoduz_parameter* row);
std::string fparam_row_status_line(const tvodudoduz_parameter* row);
// True when the row took the value; false with an error text, the row unchanged.
bool fparam_row_set_value_text(tvodudoduz_parameter* row, const std::string& text, std::string& error);

// ---- The device record's side ----
// The on-device recorder control of the live data takes a mobile beacon's episode
// settings (metres, seconds; -1 unknown); it keeps only positive values.
class fusion_recorder_link {
 public:
  virtual ~fusion_recorder_link() = default;
  virtual void set_episode_params(int32_t address, double move_m, double quiet_s, double minep_s,
                                  double margin_s) = 0;
};
class fusion_recorder_stand_in : public fusion_recorder_link, public stand_in {
 public:
  fusion_recorder_stand_in() : stand_in("devices -> on-device recorder episode settings") {}
  void set_episode_params(int32_t, double, double, double, double) override {}
};
fusion_recorder_link*& fusion_recorder();

// rec_move / 100, rec_quiet, rec_minep and rec_margin / 1000 (a missing row gives -1) to
// the on-device recorder.
void apply_recorder_parameters(trobot_vodudoduz_parameters& d);
// The fusion rows' applicability from the device's family, firmware and the last IMU read;
// the "Profiles" group is not applicable when the device is not eligible.
void update_fusion_rows(trobot_vodudoduz_parameters& d);
// The fusion blocks of an IMU answer into the rows; the valid flags are kept for writing.
void load_fusion_blocks(trobot_vodudoduz_parameters& d, const uint8_t* const images[kFparamBlocks],
                        const std::array<bool, kFparamBlocks>& valid);

}  // namespace vz
