// The post-processing settings of an RHU (a modem-type unit that post-processes a mobile
// beacon's fusion stream before it reaches the PC): 72 one-byte settings in a 96-byte
// image, bytes 0..47 being block 0x1120 and bytes 48..95 block 0x1122. A constant table
// describes each setting; the rows keep the raw byte, 255 meaning "the RHU firmware's own
// default". Which settings act depends on the RHU mode (image byte 11). Only a unit on a
// port of its own exchanges them (devices/blocks/block_operations: write_rhu_pp). GUI
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/blocks/table_rows.h"
#include "devices/params/group_rows.h"

namespace vz {

class tsymb_vodudoduz_devices_list;

struct trhu_desc {
  uint8_t byte;  // 0..95 in the settings image
  const char* key;
  const char* caption;
  const char* description;
  int32_t kind;  // 0 number, 1 enumeration
  double scale;  // raw = value x scale
  uint8_t decimals;
  const char* unit;
  const char* default_macro;
  double default_value;  // value units; an enumeration's code
  const char* enum_captions;
  const char* enum_codes;
  uint8_t mode_mask;  // bit N: the setting acts in RHU mode N
  uint8_t group;      // 0 directly under the RHU group, 1..5 a subgroup
};

constexpr int32_t kRhuRowCount = 72;
constexpr int32_t kRhuImageSize = 96;
constexpr int32_t kRhuBlockSize = 48;  // bytes 48.. are block 0x1122
using rhu_image = std::array<uint8_t, kRhuImageSize>;
// Every byte at 255: nothing read yet.
inline rhu_image filled_rhu_image() {
  rhu_image image;
  image.fill(255);
  return image;
}

const trhu_desc& rhu_desc(int32_t index);

class trhu_row_num : public ttable_row_num {
 public:
  trhu_row_num(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device, int32_t index);
  const char* kind_name() const override { return "rhu"; }
  std::string caption() override;
  std::string value_text() const override;

  int32_t shown_mode = -1;  // the mode named by "n/a (mode N)"; -1 plain "n/a"
};

class trhu_row_enum : public ttable_row_enum {
 public:
  trhu_row_enum(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device, int32_t index);
  const char* kind_name() const override { return "rhu_enum"; }
  std::string caption() override;
  std::string value_text() const override;

  int32_t shown_mode = -1;
};

// The rows of one device in table order (row i uses descriptor i). The holder owns them
// when no tree was given; in a tree the groups do.
struct trhu_pp_rows {
  std::vector<tvodudoduz_parameter*> rows;
  std::unique_ptr<tvodudoduz_parameters_group> holder;
};

// With a parent, mode and rest go directly under it and the five subgroups are made as
// their first row comes up. Every row starts not applicable.
trhu_pp_rows build_rhu_rows(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                            tvodudoduz_parameters_group* parent);

// Descriptor 0 / 255 for objects of neither class.
const trhu_desc& rhu_row_desc(const tvodudoduz_parameter* row);
uint8_t rhu_row_raw(const tvodudoduz_parameter* row);
// ASCII letter case ignored; nullptr when no row has the key.
tvodudoduz_parameter* find_rhu_row(const trhu_pp_rows& rows, const std::string& key);

void rhu_rows_load_block(trhu_pp_rows& rows, const uint8_t* image);
// Only modified rows write their byte; the other bytes keep what the image holds.
void rhu_rows_store_modified(const trhu_pp_rows& rows, uint8_t* image);
bool rhu_rows_any_pending(const trhu_pp_rows& rows);
void rhu_rows_clear_modified(trhu_pp_rows& rows);
// The raw byte of the mode row; 5 when it is 255 or missing.
int32_t rhu_rows_current_mode(const trhu_pp_rows& rows);
// second_block_read: block 0x1122 answered at the last read (its rows need it).
void rhu_rows_update_applicability(trhu_pp_rows& rows, bool settings_read, bool second_block_read);

std::string rhu_hint_text(const trhu_desc& d);
// key + "  " + caption + " = " + value text + "  (byte N raw R)".
std::string rhu_row_status_line(const tvodudoduz_parameter* row);
bool rhu_row_set_value_text(tvodudoduz_parameter* row, const std::string& text, std::string& error);

}  // namespace vz
