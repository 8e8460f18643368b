/*
 * Builds and maintains the rows of the fusion settings from one descriptor table, and moves their
 * raw values to and from block images. A row, its descriptor and its slot in tfparam_rows share
 * the same index. With a parent, build_fparam_rows makes just the featured rows; the others are
 * made when a lookup by key or a block answer needs them. load_fusion_blocks completes the rows,
 * loads the images and then updates applicability and the value cells. The validity and radio
 * flags are kept in tfparam_rows, so a row made later gets the same state as the earlier ones.
 */
#include "devices/blocks/fusion_params.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/strings/enum_values.h"
#include "base/util/text_format.h"
#include "devices/blocks/row_fields.h"
#include "devices/blocks/table_rows.h"
#include "devices/records/device_record.h"
#include "tessaro.h"

namespace vz {

namespace {

// Kind 1 is a two-byte number, kind 2 an enumeration in one byte, and other kinds are one-byte
// numbers. The block and byte of an entry fix its place in the images.
constexpr tfparam_desc kTable[] = {
#include "devices/blocks/fusion_param_table.inc"
};
// Loops and slots run to kFparamCount, so a table of another size would break the match between
// index and descriptor.
static_assert(std::size(kTable) == kFparamCount);

constexpr const char* kRadioOffText = "off (fusion_params_blocks_radio=0)";
constexpr const char* kCompileTimeError = "compile-time in the rovik firmware";

// Made once per descriptor, so that every device's rows share them.
table_enum_lists<tfparam_desc, kFparamCount>& enum_lists() {
  static table_enum_lists<tfparam_desc, kFparamCount> lists(kTable);
  return lists;
}
const std::vector<int32_t>& enum_codes(int32_t index) { return enum_lists().codes(index); }
const tenumsvals* value_list(int32_t index) { return enum_lists().values(index); }

std::string default_caption(const tfparam_desc& d, int32_t index) {
  return table_default_caption(d.enum_captions, enum_codes(index), d.default_value);
}


double min_value(const tfparam_desc& d) { return d.min_raw / d.scale; }
// The top raw value is left out because it marks the default: a one-byte setting with scale 100
// ends at 254 / 100 = 2.54.
double max_value(const tfparam_desc& d) { return fparam_max_raw(d) / d.scale; }

// Two blanks for every level of nesting below the first, then the table's caption.
std::string nested_caption(const tvodudoduz_parameter& row, const tfparam_desc& d) {
  if (row.reserved) return kTextReserved;
  return table_nesting(row) + d.caption;
}

// "1/scale" and "scale" are written without decimals in the storage note.
std::string whole(double v) { return float_to_text(v, 0, false); }

struct featured_entry {
  const char* key;
  int32_t group;
};
// The group is an index into kGroupCaptions, 0 to 4. Keys are compared exactly, with case, and
// their order here is the order of the rows inside a group.
constexpr featured_entry kFeatured[] = {
    {"prof_v_super", 0},  {"prof_omega_super", 0}, {"static_us_quiet", 0}, {"prof_omega_slow", 1},
    {"prof_v_18", 2},     {"prof_a_18", 2},        {"prof_law", 3},        {"prof_tau_up", 3},
    {"prof_tau_down", 3}, {"prof_tau_dyn_k", 3},   {"prof_v_lp_ms", 3},    {"pos_lost_law", 4},
    {"imu_trust_ms", 4},  {"pos_sigma_acc_ms2", 4}, {"pos_lost_sigma_m", 4},
};
constexpr tmystrings_index kGroupCaptions[] = {s_fparam_group_super_slow, s_fparam_group_slow, s_fparam_group_fast,
                                               s_fparam_group_switching, s_fparam_group_position_loss};

}  // namespace

const tfparam_desc& fparam_desc(int32_t index) {
  // An index out of range gives the first entry, so the reference is valid for any number but does
  // not prove that the index was.
  return kTable[index >= 0 && index < kFparamCount ? index : 0];
}

// The raw value that means "use the default", one above the largest real value: 65535 after 65534
// for two bytes, 255 after 254 for one.
uint16_t fparam_marker(const tfparam_desc& d) { return d.kind == 1 ? 0xFFFF : 255; }
uint16_t fparam_max_raw(const tfparam_desc& d) { return d.kind == 1 ? 65534 : 254; }

// ---- number rows ----

namespace {
ttable_row_num::layout layout_of(const tfparam_desc& d) {
  return {d.scale, d.default_value, d.min_raw, fparam_max_raw(d), fparam_marker(d)};
}
}  // namespace

tfparam_row_num::tfparam_row_num(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                 int32_t index)
    : ttable_row_num(list, device, s_dbparam_imu_fusion_params_blocks, fparam_desc(index).decimals, index,
                     layout_of(fparam_desc(index))) {
  // A compile-time setting can be shown but not edited; fparam_row_set_value_text refuses it as
  // well.
  read_only = fparam_desc(index).compile_time;
}

std::string tfparam_row_num::caption() { return nested_caption(*this, fparam_desc(desc_index)); }

// While the radio is off for these blocks, the notice replaces the value, and the raw number stays
// untouched underneath.
std::string tfparam_row_num::value_text() const { return radio_off ? kRadioOffText : table_value_text(); }

// ---- enumeration rows ----

tfparam_row_enum::tfparam_row_enum(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                   int32_t index)
    : ttable_row_enum(list, device, s_dbparam_imu_fusion_params_blocks, value_list(index), enum_codes(index),
                      index) {
  read_only = fparam_desc(index).compile_time;
}

std::string tfparam_row_enum::caption() { return nested_caption(*this, fparam_desc(desc_index)); }

std::string tfparam_row_enum::value_text() const { return radio_off ? kRadioOffText : table_value_text(); }

// ---- building and lookup ----

namespace {

void apply_state(tvodudoduz_parameter* row, const tfparam_rows& rows);

// Makes the row of one empty slot. The slot must be null beforehand, as an existing row would be
// replaced without being removed from the holder.
tvodudoduz_parameter* make_row(tfparam_rows& rows, int32_t i) {
  tvodudoduz_parameter* row = nullptr;
  if (kTable[i].kind == 2) {
    row = new tfparam_row_enum(rows.list, rows.device, i);
  } else {
    row = new tfparam_row_num(rows.list, rows.device, i);
  }
  rows.holder->add_child(row);
  rows.rows[size_t(i)] = row;
  // Rows can be made long after the last applicability update, so the stored flags are applied at
  // once.
  apply_state(row, rows);
  return row;
}

}  // namespace

bool tfparam_rows::complete() const {
  // A list without slots counts as complete too.
  return std::find(rows.begin(), rows.end(), nullptr) == rows.end();
}

tfparam_rows build_fparam_rows(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                               tvodudoduz_parameters_group* parent) {
  tfparam_rows made;
  made.list = list;
  made.device = device;
  made.holder = std::make_unique<tvodudoduz_parameters_group>(list, device, s_dbparam_imu_fusion_params_blocks);
  made.rows.assign(kFparamCount, nullptr);
  // Without a parent there is nothing to show rows in, so the full set is made at once under the
  // holder.
  if (!parent) {
    fparam_rows_complete(made);
    return made;
  }
  std::array<tvodudoduz_parameters_group*, std::size(kGroupCaptions)> groups{};
  // The groups are made in a pass of their own, so they stand under the parent in the order of
  // first use before a row is added.
  for (const featured_entry& f : kFeatured) {
    auto*& group = groups[size_t(f.group)];
    if (!group) group = parent->add_child(new tvodudoduz_parameters_group(list, device, kGroupCaptions[f.group]));
  }
  for (const featured_entry& f : kFeatured) {
    for (int32_t i = 0; i < kFparamCount; ++i) {
      if (std::strcmp(kTable[i].key, f.key) != 0) continue;
      tvodudoduz_parameter* row = make_row(made, i);
      // Only the shown rows carry their hover text; the others give it through fparam_hint_text.
      row->hint_text = fparam_hint_text(kTable[i]);
      // make_row has already put the row into the holder; this call adds it to the group the user
      // sees.
      groups[size_t(f.group)]->add_child(row);
    }
  }
  return made;
}

void fparam_rows_complete(tfparam_rows& rows) {
  // Only empty slots are filled, so existing rows keep their pointers and values and a repeated
  // call changes nothing.
  for (int32_t i = 0; i < kFparamCount; ++i)
    if (!rows.rows[size_t(i)]) make_row(rows, i);
}

namespace {
// A null or foreign row gives 0, which is also the index of a real entry. Callers that may hold
// such a row must tell them apart themselves.
int32_t desc_index_of(const tvodudoduz_parameter* row) {
  if (auto* n = dynamic_cast<const tfparam_row_num*>(row)) return n->desc_index;
  if (auto* e = dynamic_cast<const tfparam_row_enum*>(row)) return e->desc_index;
  return 0;
}
}  // namespace

const tfparam_desc& fparam_row_desc(const tvodudoduz_parameter* row) { return fparam_desc(desc_index_of(row)); }

int32_t fparam_row_block(const tvodudoduz_parameter* row) { return fparam_row_desc(row).block; }

bool fparam_row_radio_off(const tvodudoduz_parameter* row) {
  if (auto* n = dynamic_cast<const tfparam_row_num*>(row)) return n->radio_off;
  if (auto* e = dynamic_cast<const tfparam_row_enum*>(row)) return e->radio_off;
  return false;
}

// Finds a row by key without regard to case and makes it if its slot is empty, so a lookup can add
// to the set. An unknown key gives null.
tvodudoduz_parameter* find_fparam_row(tfparam_rows& rows, const std::string& key) {
  // The second limit covers a tfparam_rows that was never built and has no slots.
  for (int32_t i = 0; i < kFparamCount && size_t(i) < rows.rows.size(); ++i) {
    const char* k = kTable[i].key;
    if (std::strlen(k) != key.size()) continue;
    bool same = true;
    for (size_t c = 0; c < key.size() && same; ++c)
      same = std::tolower(static_cast<unsigned char>(k[c])) == std::tolower(static_cast<unsigned char>(key[c]));
    if (same) return rows.rows[size_t(i)] ? rows.rows[size_t(i)] : make_row(rows, i);
  }
  return nullptr;
}

// ---- block images ----

void fparam_rows_load_block(tfparam_rows& rows, int32_t block, const uint8_t* image) {
  // Copies the settings of one block from its image into the rows that exist; rows not made yet
  // get nothing, which is why load_fusion_blocks completes the set first.
  for (tvodudoduz_parameter* row : rows.rows) {
    if (!row) continue;
    const tfparam_desc& d = fparam_row_desc(row);
    if (d.block != block) continue;
    if (auto* e = dynamic_cast<tfparam_row_enum*>(row)) {
      e->load_raw(image[d.byte]);
    } else if (auto* n = dynamic_cast<tfparam_row_num*>(row)) {
      const bool two = d.kind == 1 && d.byte + 1 < kFparamBlockSize;
      // The low byte comes first: bytes 0x34, 0x12 give 0x12 * 256 + 0x34 = 0x1234. A two-byte
      // setting placed on the last byte of a block is read as one byte to stay inside the image.
      n->load_raw(two ? uint16_t(image[d.byte + 1] * 256 + image[d.byte]) : image[d.byte]);
    }
  }
}

// The reverse of loading. Bytes that belong to no existing row keep what the caller put into the
// image, so the caller decides their content.
void fparam_rows_store_block(const tfparam_rows& rows, int32_t block, uint8_t* image) {
  for (const tvodudoduz_parameter* row : rows.rows) {
    if (!row) continue;
    const tfparam_desc& d = fparam_row_desc(row);
    if (d.block != block) continue;
    if (auto* e = dynamic_cast<const tfparam_row_enum*>(row)) {
      image[d.byte] = e->raw;
    } else if (auto* n = dynamic_cast<const tfparam_row_num*>(row)) {
      image[d.byte] = uint8_t(n->raw & 0xFF);
      // The high byte follows the low one, with the same limit at the end of the block as in
      // loading.
      if (d.kind == 1 && d.byte + 1 < kFparamBlockSize) image[d.byte + 1] = uint8_t(n->raw >> 8);
    }
  }
}

// One changed row is enough, because the image holds the whole block.
bool fparam_rows_block_pending(const tfparam_rows& rows, int32_t block) {
  for (const tvodudoduz_parameter* row : rows.rows)
    if (row && fparam_row_desc(row).block == block && row->pending_write()) return true;
  return false;
}

bool fparam_rows_any_pending(const tfparam_rows& rows) {
  for (int32_t b = kFparamFirstBlock; b <= kFparamLastBlock; ++b)
    if (fparam_rows_block_pending(rows, b)) return true;
  return false;
}

void fparam_rows_clear_modified(tfparam_rows& rows) {
  for (tvodudoduz_parameter* row : rows.rows) rowf::unmodify(row);  // passes empty slots by
}

// ---- applicability ----

namespace {

void apply_state(tvodudoduz_parameter* row, const tfparam_rows& rows) {
  const int32_t b = fparam_row_block(row);
  // Any one of the three reasons is enough: radio off, device not eligible, or no valid answer for
  // the row's block. The block number must lie in the known range, as it becomes an index after
  // the first block is subtracted.
  row->not_applicable = rows.radio_off || rows.not_eligible || !rows.valid[size_t(b - kFparamFirstBlock)];
  // A device that is not eligible does not get the radio notice, since switching the radio on
  // would not make its rows apply.
  const bool off = rows.radio_off && !rows.not_eligible;
  if (auto* n = dynamic_cast<tfparam_row_num*>(row)) n->radio_off = off;
  if (auto* e = dynamic_cast<tfparam_row_enum*>(row)) e->radio_off = off;
}

}  // namespace

void fparam_rows_update_applicability(tfparam_rows& rows, bool not_eligible, bool radio_off,
                                      const std::array<bool, kFparamBlocks>& valid) {
  // The flags are stored before the loop because apply_state reads them from rows, and so does
  // make_row for later rows.
  rows.not_eligible = not_eligible;
  rows.radio_off = radio_off;
  rows.valid = valid;
  for (tvodudoduz_parameter* row : rows.rows)
    if (row) apply_state(row, rows);
}

std::string fusion_params_blocks_radio_text() {
  if (gparams().fusion_params_blocks_radio)
    return "radio=on (fusion_params_blocks_radio=1: blocks 0x1323/0x1324 are asked with every IMU-parameters read "
           "and written when modified)";
  return "radio=off (fusion_params_blocks_radio=0: blocks 0x1323/0x1324 are NOT asked or written over the radio; "
         "rows = \"off (fusion_params_blocks_radio=0)\")";
}

// ---- texts ----

std::string fparam_hint_text(const tfparam_desc& d) {
  const std::string apply = d.compile_time ? "compile-time only" : "applied at once";
  std::string text = std::string(d.description) + "\r\n";
  if (d.kind == 2) {
    // The index is the distance from the start of the table, so d must be a reference into kTable
    // and not a copy.
    const int32_t index = int32_t(&d - kTable);
    text += "Byte = the value's number; 255 = default.\r\n";
    text += "Default " + default_caption(d, index) + " (" + d.default_macro + "), " + apply +
            ". See Help: Sensor fusion tooltips.";
    return text;
  }
  text += "Range " + float_to_text(min_value(d), d.decimals, false) + " .. " +
          float_to_text(max_value(d), d.decimals, false);
  if (*d.unit) text += std::string(" ") + d.unit;
  std::string storage = d.kind == 1 ? "two bytes LE" : "byte";
  // With scale 100 the note reads "value x 100" and the step is 0.01; with scale 0.1 it reads
  // "value / 10" and the step is 10.
  if (d.scale > 1) {
    storage += " = value x " + whole(d.scale);
  } else if (d.scale < 1) {
    storage += " = value / " + whole(1 / d.scale);
  } else {
    storage += " = value";
  }
  text += ", step " + float_to_text(1 / d.scale, d.decimals, false) + "; " + storage + ".\r\n";
  text += "Default " + float_to_text(d.default_value, d.decimals, false) + " (" + d.default_macro + "), " + apply +
          ". See Help: Sensor fusion tooltips.";
  return text;
}

std::string fparam_row_status_text(const tvodudoduz_parameter* row) {
  // The radio notice comes first, then the default marker, then the value, so a raw 255 or 65535
  // is not shown as a number.
  if (fparam_row_radio_off(row)) return kRadioOffText;
  const tfparam_desc& d = fparam_row_desc(row);
  if (auto* e = dynamic_cast<const tfparam_row_enum*>(row)) {
    if (e->raw == 255) return "default (" + default_caption(d, e->desc_index) + ")";
    // A number the list does not know is shown as it is, such as "raw 7", so an unexpected byte
    // from a device stays visible.
    if (e->raw_to_index(e->raw) < 0) return "raw " + std::to_string(e->raw);
    return e->values ? e->values->caption(e->index) : std::string();
  }
  if (auto* n = dynamic_cast<const tfparam_row_num*>(row)) {
    if (n->raw == fparam_marker(d)) return "default (" + float_to_text(d.default_value, d.decimals, false) + ")";
    return float_to_text(n->value(), d.decimals, false);
  }
  return {};
}

std::string fparam_row_status_line(const tvodudoduz_parameter* row) {
  const tfparam_desc& d = fparam_row_desc(row);
  return std::string(d.key) + "  " + d.caption + " = " + fparam_row_status_text(row);
}

bool fparam_row_set_value_text(tvodudoduz_parameter* row, const std::string& text, std::string& error) {
  // Cleared first, so that text left from an earlier call cannot be taken for a new error.
  error.clear();
  const tfparam_desc& d = fparam_row_desc(row);
  if (d.compile_time) {
    error = kCompileTimeError;
    return false;
  }
  return table_row_set_text(row, text, d.enum_codes, error);
}

// ---- the device record's side ----

fusion_recorder_link*& fusion_recorder() {
  static fusion_recorder_stand_in stand_in;
  static fusion_recorder_link* link = &stand_in;
  return link;
}

void apply_recorder_parameters(trobot_vodudoduz_parameters& d) {
  const auto value_of = [&](const char* key) {
    auto* n = dynamic_cast<tfparam_row_num*>(find_fparam_row(d.fusion_params, key));
    // A key without a number row gives -1, which stays negative through the divisions below.
    return n ? n->value() : -1.0;
  };
  const double margin = value_of("rec_margin");
  const double minep = value_of("rec_minep");
  const double quiet = value_of("rec_quiet");
  const double move = value_of("rec_move");
  // The rows hold other units than the recorder takes: a move of 5 is passed as 0.05, a quiet of
  // 500 as 0.5.
  fusion_recorder()->set_episode_params(d.request_address(), move / 100, quiet / 1000, minep / 1000, margin / 1000);
}

void update_fusion_rows(trobot_vodudoduz_parameters& d) {
  const bool not_eligible = !(device_type_is_new_gen(d.type_code, d.variant) && d.fusion_firmware_ok());
  // The state has to be set before the cells are refreshed below, since value_text depends on
  // radio_off.
  fparam_rows_update_applicability(d.fusion_params, not_eligible, !gparams().fusion_params_blocks_radio,
                                   d.fusion_blocks_valid);
  if (d.rows.profiles) d.rows.profiles->not_applicable = not_eligible;
  for (tvodudoduz_parameter* row : d.fusion_params.rows)
    if (row) row->refresh_value_cell();
  if (d.rows.profiles) d.rows.profiles->update_row(false);
}

void load_fusion_blocks(trobot_vodudoduz_parameters& d, const uint8_t* const images[kFparamBlocks],
                        const std::array<bool, kFparamBlocks>& valid) {
  // Stored first, because update_fusion_rows takes the validity from the record and not from the
  // argument.
  d.fusion_blocks_valid = valid;
  // Blocks that answered bring every setting; the rows not shown are made now.
  if (std::find(valid.begin(), valid.end(), true) != valid.end()) fparam_rows_complete(d.fusion_params);
  // Images are loaded whatever valid says, so each pointer must lead to a full block; validity
  // only decides whether the rows apply.
  for (int32_t b = kFparamFirstBlock; b <= kFparamLastBlock; ++b)
    fparam_rows_load_block(d.fusion_params, b, images[b - kFparamFirstBlock]);
  // Runs last, so the cells show the loaded values together with the new state.
  update_fusion_rows(d);
}

}  // namespace vz
