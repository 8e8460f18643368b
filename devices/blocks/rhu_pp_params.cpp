/*
 * Turns the constant descriptor table into parameter rows and moves their raw bytes to and from
 * the settings image. Building makes one row per descriptor; loading fills them from an image, and
 * the applicability update then decides which of them act, using the mode row that was just
 * loaded. Edits stay in the rows as modified marks until they are stored into an image and
 * cleared. Nearly everything finds a row's descriptor through the index the row carries, so table
 * order and row order have to stay the same.
 */
#include "devices/blocks/rhu_pp_params.h"

#include <cmath>
#include <cstring>

#include "base/util/text_format.h"
#include "devices/blocks/row_fields.h"
#include "devices/blocks/table_rows.h"

namespace vz {

namespace {

// The position in this table is the index the rows keep. Entry 0 is also what rhu_desc falls back
// to.
constexpr trhu_desc kTable[] = {
#include "devices/blocks/rhu_pp_table.inc"
};
static_assert(std::size(kTable) == kRhuRowCount);

constexpr int32_t kModeByte = 11;
constexpr int32_t kDefaultMode = 5;
constexpr tmystrings_index kSubgroupCaptions[] = {s_dbparam_rhu_pp_fill, s_dbparam_rhu_pp_gen, s_dbparam_rhu_pp_xp,
                                                  s_dbparam_rhu_pp_x2, s_dbparam_rhu_pp_gears};

// Made once per descriptor, so that every unit's rows share them.
table_enum_lists<trhu_desc, kRhuRowCount>& enum_lists() {
  static table_enum_lists<trhu_desc, kRhuRowCount> lists(kTable);
  return lists;
}
const std::vector<int32_t>& enum_codes(int32_t index) { return enum_lists().codes(index); }
const tenumsvals* value_list(int32_t index) { return enum_lists().values(index); }

// Raw 255 is reserved for the firmware default, so 254 is the largest byte that carries a value:
// with scale 10 the limit is 25.4.
double max_value(const trhu_desc& d) { return 254 / d.scale; }

// Mode 3 gives "n/a (mode 3)"; a negative mode gives the plain text.
std::string not_applicable_text(int32_t shown_mode) {
  return shown_mode < 0 ? std::string(kTextNotApplicable) : "n/a (mode " + std::to_string(shown_mode) + ")";
}

// The two row classes have no shared base that carries the index for this purpose, so each is
// tried in turn. The -1 for other objects, null included, makes rhu_desc return descriptor 0.
int32_t index_of(const tvodudoduz_parameter* row) {
  if (auto* n = dynamic_cast<const trhu_row_num*>(row)) return n->desc_index;
  if (auto* e = dynamic_cast<const trhu_row_enum*>(row)) return e->desc_index;
  return -1;
}

}  // namespace

const trhu_desc& rhu_desc(int32_t index) { return kTable[index >= 0 && index < kRhuRowCount ? index : 0]; }

// ---- rows ----

trhu_row_num::trhu_row_num(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                           int32_t index)
    : ttable_row_num(list, device, s_dbparam_rhu_pp, rhu_desc(index).decimals, index,
                     {rhu_desc(index).scale, rhu_desc(index).default_value, 0, 254, 255}) {
  hint_text = rhu_hint_text(rhu_desc(index));
}

std::string trhu_row_num::caption() {
  const trhu_desc& d = rhu_desc(desc_index);
  std::string text = table_nesting(*this) + d.caption;
  if (*d.unit) text += std::string(", ") + d.unit;
  return text;
}

std::string trhu_row_num::value_text() const {
  return not_applicable ? not_applicable_text(shown_mode) : table_value_text();
}

trhu_row_enum::trhu_row_enum(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                             int32_t index)
    : ttable_row_enum(list, device, s_dbparam_rhu_pp, value_list(index), enum_codes(index), index) {
  hint_text = rhu_hint_text(rhu_desc(index));
}

std::string trhu_row_enum::caption() { return table_nesting(*this) + rhu_desc(desc_index).caption; }

std::string trhu_row_enum::value_text() const {
  return not_applicable ? not_applicable_text(shown_mode) : table_value_text();
}

// ---- building and lookup ----

trhu_pp_rows build_rhu_rows(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                            tvodudoduz_parameters_group* parent) {
  // The row pointers do not own anything. They stay valid only as long as the holder, or the tree
  // they were added to, is alive.
  trhu_pp_rows made;
  if (!parent) {
    made.holder = std::make_unique<tvodudoduz_parameters_group>(list, device, s_dbparam_rhu_pp);
    parent = made.holder.get();
  }
  std::array<tvodudoduz_parameters_group*, std::size(kSubgroupCaptions)> groups{};
  made.rows.reserve(kRhuRowCount);
  for (int32_t i = 0; i < kRhuRowCount; ++i) {
    tvodudoduz_parameter* row = nullptr;
    if (kTable[i].kind == 1) {
      row = new trhu_row_enum(list, device, i);
    } else {
      row = new trhu_row_num(list, device, i);
    }
    // Nothing has been read yet; rhu_rows_update_applicability lifts this later.
    row->not_applicable = true;
    const int32_t g = kTable[i].group;
    // Without a tree the rows all go flat under the holder, and their subgroup number is ignored.
    if (g == 0 || made.holder) {
      parent->add_child(row);
    } else {
      auto*& group = groups[size_t(g - 1)];
      // Group numbers 1 to 5 map to slots 0 to 4. A subgroup is added when its first row arrives,
      // so the order of subgroups in the tree follows the table.
      if (!group) group = parent->add_child(new tvodudoduz_parameters_group(list, device, kSubgroupCaptions[g - 1]));
      group->add_child(row);
    }
    made.rows.push_back(row);
  }
  return made;
}

const trhu_desc& rhu_row_desc(const tvodudoduz_parameter* row) { return rhu_desc(index_of(row)); }

uint8_t rhu_row_raw(const tvodudoduz_parameter* row) {
  if (auto* n = dynamic_cast<const trhu_row_num*>(row)) return uint8_t(n->raw);
  if (auto* e = dynamic_cast<const trhu_row_enum*>(row)) return e->raw;
  return 255;
}

tvodudoduz_parameter* find_rhu_row(const trhu_pp_rows& rows, const std::string& key) {
  for (tvodudoduz_parameter* row : rows.rows) {
    const char* k = rhu_row_desc(row).key;
    // Equal length is required first, which keeps the loop below inside both strings and stops a
    // key from matching on its beginning alone.
    if (std::strlen(k) != key.size()) continue;
    bool same = true;
    for (size_t c = 0; c < key.size() && same; ++c)
      same = std::tolower(static_cast<unsigned char>(k[c])) == std::tolower(static_cast<unsigned char>(key[c]));
    if (same) return row;
  }
  return nullptr;
}

// ---- the image ----

void rhu_rows_load_block(trhu_pp_rows& rows, const uint8_t* image) {
  for (tvodudoduz_parameter* row : rows.rows) {
    // The descriptor's byte counts through both blocks, so the image has to be the full 96 bytes
    // even when only the first block was answered.
    const uint8_t b = image[rhu_row_desc(row).byte];
    if (auto* n = dynamic_cast<trhu_row_num*>(row)) n->load_raw(b);
    if (auto* e = dynamic_cast<trhu_row_enum*>(row)) e->load_raw(b);
  }
}

// A modified row is stored even while it is not applicable, whereas rhu_rows_any_pending counts
// only modified rows that are applicable.
void rhu_rows_store_modified(const trhu_pp_rows& rows, uint8_t* image) {
  for (const tvodudoduz_parameter* row : rows.rows)
    if (row->modified) image[rhu_row_desc(row).byte] = rhu_row_raw(row);
}

bool rhu_rows_any_pending(const trhu_pp_rows& rows) {
  for (const tvodudoduz_parameter* row : rows.rows)
    if (row->modified && !row->not_applicable) return true;
  return false;
}

void rhu_rows_clear_modified(trhu_pp_rows& rows) {
  for (tvodudoduz_parameter* row : rows.rows) rowf::unmodify(row);
}

// Read from the row, not from an image, so a mode that was edited but not yet written already
// counts.
int32_t rhu_rows_current_mode(const trhu_pp_rows& rows) {
  for (const tvodudoduz_parameter* row : rows.rows) {
    if (rhu_row_desc(row).byte != kModeByte) continue;
    const uint8_t raw = rhu_row_raw(row);
    return raw == 255 ? kDefaultMode : raw;
  }
  return kDefaultMode;
}

// Call it again after a load or a change of the mode row, since the flags and the shown texts are
// not recalculated elsewhere here.
void rhu_rows_update_applicability(trhu_pp_rows& rows, bool settings_read, bool second_block_read) {
  const int32_t mode = rhu_rows_current_mode(rows);
  for (tvodudoduz_parameter* row : rows.rows) {
    const trhu_desc& d = rhu_row_desc(row);
    // A mask of 0x28 has bits 3 and 5 set, so that row acts in modes 3 and 5 only. A mode above 7
    // has no bit in the mask, and then no row is ruled out by its mode.
    const bool other_mode = mode >= 0 && mode <= 7 && !(d.mode_mask & (1u << mode));
    const bool missing_block = d.byte >= kRhuBlockSize && !second_block_read;
    row->not_applicable = !settings_read || other_mode || missing_block;
    // The mode is named only once the settings were read; before that the row shows the plain
    // text.
    const int32_t shown = row->not_applicable && settings_read ? mode : -1;
    if (auto* n = dynamic_cast<trhu_row_num*>(row)) n->shown_mode = shown;
    if (auto* e = dynamic_cast<trhu_row_enum*>(row)) e->shown_mode = shown;
    row->refresh_value_cell();
  }
}

// ---- texts ----

std::string rhu_hint_text(const trhu_desc& d) {
  std::string text = d.description;
  if (d.kind == 0) {
    // With scale 10 and one decimal this gives a range of 0 to 25.4 and a step of 0.1.
    text += "\r\nRange " + float_to_text(0, d.decimals, false) + " .. " + float_to_text(max_value(d), d.decimals, false);
    if (*d.unit) text += std::string(" ") + d.unit;
    text += ", step " + float_to_text(1 / d.scale, d.decimals, false) + ". Default " +
            float_to_text(d.default_value, d.decimals, false) + " (" + d.default_macro + ").";
  } else {
    const auto captions = split_bars(d.enum_captions);
    const auto codes = parse_codes(d.enum_codes);
    // Stops at the shorter of the two lists, so a code without a caption is left out.
    for (size_t i = 0; i < codes.size() && i < captions.size(); ++i) {
      text += "\r\n  " + std::to_string(codes[i]) + " = " + captions[i];
      if (codes[i] == std::lround(d.default_value)) text += "  (default)";
    }
  }
  std::string modes;
  for (int32_t m = 0; m < 8; ++m)
    if (d.mode_mask & (1u << m)) modes += (modes.empty() ? "" : ", ") + std::to_string(m);
  text += "\r\nActs in RHU mode " + modes;
  // The byte is given within its own block: image byte 50 appears as byte 2 of block 0x1122.
  text += d.byte < kRhuBlockSize ? ". RHU block 0x1120 byte " + std::to_string(d.byte)
                                 : ". RHU block 0x1122 byte " + std::to_string(d.byte - kRhuBlockSize);
  text += std::string("; headless: rhuparam ") + d.key + " <value|default>.";
  return text;
}

std::string rhu_row_status_line(const tvodudoduz_parameter* row) {
  const trhu_desc& d = rhu_row_desc(row);
  return std::string(d.key) + "  " + d.caption + " = " + row->value_text() + "  (byte " + std::to_string(d.byte) +
         " raw " + std::to_string(rhu_row_raw(row)) + ")";
}

// The descriptor's code list goes along so that the shared table code can work on an enumeration
// row as well as on a number.
bool rhu_row_set_value_text(tvodudoduz_parameter* row, const std::string& text, std::string& error) {
  return table_row_set_text(row, text, rhu_row_desc(row).enum_codes, error);
}

}  // namespace vz
