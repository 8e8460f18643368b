// Rows as data: a table per group lists the group's children in display order, each with
// its caption, flags, range, default, value list and notes, and names the member of the
// owning object (a device record's rows, the devices list's rows) that keeps the row.
// The member's type decides the kind created, so a specialised row slots in by changing
// the member's type and giving its kind a creator. A group's own entry names the table
// of its contents; an entry may also place a row that another object owns.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "devices/params/choice_rows.h"
#include "devices/params/devices_list_base.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/text_rows.h"
#include "devices/params/value_lists.h"

namespace vz {

// Notes applied right after a row is created.
enum row_note : uint32_t {
  rn_unbounded = 1u << 0,       // number rows: no range (none shown, none checked)
  rn_no_range_shown = 1u << 1,  // the caption goes without the range
  rn_value_unknown = 1u << 2,   // the value cell stays empty until the device fills it
  rn_overdue_exempt = 1u << 3,
  rn_always_value = 1u << 4,  // never "No data"
  rn_modify_on_set = 1u << 5,
  rn_no_mark_on_change = 1u << 6,  // choice rows: a new value does not mark the row
  rn_no_click_cycles = 1u << 7,    // choice rows: a click opens the list
  rn_hidden = 1u << 8,
  rn_expanded = 1u << 9,  // groups: open from the start
  rn_unchecked = 1u << 10,  // groups with a check box: the box starts unchecked
};

// What every row of a tree is created with.
struct tree_context {
  tsymb_vodudoduz_devices_list* list = nullptr;
  trobot_vodudoduz_parameters_basedev* device = nullptr;
};

template <class Rows>
struct trow_spec {
  // Creates the row and keeps it in its member of `rows` (set by row_member below).
  tvodudoduz_parameter* (*make)(const trow_spec& spec, Rows& rows, const tree_context& context) = nullptr;
  tmystrings_index caption = s_nil;
  int32_t flags = 0;
  double min = 0;
  double max = 0;
  double def = 0;
  int32_t decimals = 0;
  // Choice rows: their value list (global_list or own_list below).
  const tenumsvals* (*values)(const Rows& rows) = nullptr;
  tmystrings_index prompt = s_rp_num;
  uint32_t notes = 0;
  const char* journal_key = nullptr;
  int32_t journal_category = 0;
  const char* caption_override = nullptr;
  const char* hint = nullptr;
  // A group's contents, in display order.
  std::span<const trow_spec> contents{};
  // The default from the settings at creation time, in place of `def`.
  double (*def_from_settings)() = nullptr;
  // A row owned elsewhere, placed here without ownership (nullptr: nothing to place).
  tvodudoduz_parameter* (*shared)(Rows& rows, const tree_context& context) = nullptr;
  // The row that holds the same setting in another place; each is linked to the other,
  // or, with link_one_way, only this row passes its values on (rings of three rows).
  tvodudoduz_parameter* (*link_to)(Rows& rows) = nullptr;
  bool link_one_way = false;
  // Integer rows: a second row this one passes its values on to.
  tvodudoduz_parameter* (*link2_to)(Rows& rows) = nullptr;
};

// ---- Creation of each kind from its table entry ----

namespace row_table_detail {

template <class Rows>
double default_of(const trow_spec<Rows>& s) {
  return s.def_from_settings ? s.def_from_settings() : s.def;
}

template <class T, class Rows>
T* create(const trow_spec<Rows>& s, const Rows& rows, const tree_context& c) {
  tsymb_vodudoduz_devices_list* l = c.list;
  trobot_vodudoduz_parameters_basedev* d = c.device;
  if constexpr (std::is_same_v<T, tvodudoduz_parameters_group> ||
                std::is_same_v<T, tvodudoduz_parameters_group_with_checkbox>) {
    return new T(l, d, s.caption);
  } else if constexpr (std::is_same_v<T, tvodudoduz_parameter_enabling>) {
    return new T(l, d, s.caption, s.flags, int32_t(default_of(s)), !(s.notes & rn_no_mark_on_change));
  } else if constexpr (std::is_same_v<T, tvodudoduz_parameter_enum>) {
    return new T(l, d, s.caption, s.flags, s.values ? s.values(rows) : nullptr, int32_t(default_of(s)),
                 !(s.notes & rn_no_mark_on_change));
  } else if constexpr (std::is_same_v<T, tvodudoduz_parameter_float>) {
    if (s.notes & rn_unbounded) return T::unbounded(l, d, s.caption, s.flags, default_of(s), s.decimals);
    return new T(l, d, s.caption, s.flags, s.prompt, s.min, s.max, default_of(s), s.decimals);
  } else if constexpr (std::is_same_v<T, tvodudoduz_parameter_int>) {
    if (s.notes & rn_unbounded) return T::unbounded(l, d, s.caption, s.flags, int32_t(default_of(s)));
    return new T(l, d, s.caption, s.flags, s.prompt, int32_t(s.min), int32_t(s.max), int32_t(default_of(s)));
  } else if constexpr (std::is_same_v<T, tvodudoduz_parameter_int_with_checkbox>) {
    return new T(l, d, s.caption, s.flags, s.prompt, int32_t(s.min), int32_t(s.max), int32_t(default_of(s)));
  } else if constexpr (std::is_same_v<T, tvodudoduz_parameter_text> ||
                       std::is_same_v<T, tvodudoduz_parameter_masked_text>) {
    return new T(l, d, s.caption, s.flags);
  } else if constexpr (std::is_base_of_v<tvodudoduz_parameter_text, T> &&
                       std::is_constructible_v<T, tsymb_vodudoduz_devices_list*, trobot_vodudoduz_parameters_basedev*,
                                               tmystrings_index, int32_t>) {
    // A specialised text row that takes the text row's arguments.
    return new T(l, d, s.caption, s.flags);
  } else if constexpr (std::is_same_v<T, tvodudoduz_parameters_cpu_id>) {
    return new T(l, d);
  } else if constexpr (std::is_base_of_v<tvodudoduz_parameter_enabling, T> &&
                       std::is_constructible_v<T, tsymb_vodudoduz_devices_list*, trobot_vodudoduz_parameters_basedev*,
                                               tmystrings_index, int32_t, int32_t, bool>) {
    // A specialised on/off row that takes the on/off row's arguments.
    return new T(l, d, s.caption, s.flags, int32_t(default_of(s)), !(s.notes & rn_no_mark_on_change));
  } else if constexpr (std::is_base_of_v<tvodudoduz_parameter_enum, T> &&
                       std::is_constructible_v<T, tsymb_vodudoduz_devices_list*, trobot_vodudoduz_parameters_basedev*,
                                               tmystrings_index, int32_t, const tenumsvals*, int32_t, bool>) {
    // A specialised choice row that takes the choice row's arguments.
    return new T(l, d, s.caption, s.flags, s.values ? s.values(rows) : nullptr, int32_t(default_of(s)),
                 !(s.notes & rn_no_mark_on_change));
  } else if constexpr (std::is_constructible_v<T, tsymb_vodudoduz_devices_list*, trobot_vodudoduz_parameters_basedev*>) {
    // A specialised row that sets its own caption and flags.
    return new T(l, d);
  } else if constexpr (std::is_constructible_v<T, tsymb_vodudoduz_devices_list*, trobot_vodudoduz_parameters_basedev*,
                                               tmystrings_index, int32_t, tmystrings_index, double, double, double,
                                               int32_t>) {
    // A specialised number row that takes the floating-point row's arguments.
    return new T(l, d, s.caption, s.flags, s.prompt, s.min, s.max, default_of(s), s.decimals);
  } else if constexpr (std::is_constructible_v<T, tsymb_vodudoduz_devices_list*, trobot_vodudoduz_parameters_basedev*,
                                               tmystrings_index, int32_t, tmystrings_index, int32_t, int32_t,
                                               int32_t>) {
    // A specialised number row that takes the integer row's arguments.
    return new T(l, d, s.caption, s.flags, s.prompt, int32_t(s.min), int32_t(s.max), int32_t(default_of(s)));
  } else {
    static_assert(sizeof(T) == 0, "no creator for this row kind");
  }
}

}  // namespace row_table_detail

// The `make` of an entry whose row is kept in `Member` of the owner's rows.
template <auto Member, class Rows>
tvodudoduz_parameter* row_member(const trow_spec<Rows>& spec, Rows& rows, const tree_context& context) {
  using T = std::remove_pointer_t<std::remove_cvref_t<decltype(rows.*Member)>>;
  T* row = row_table_detail::create<T>(spec, rows, context);
  rows.*Member = row;
  return row;
}

// The `make` of an entry whose row is element I of the array `Array` of the owner's rows.
template <auto Array, size_t I, class Rows>
tvodudoduz_parameter* row_element(const trow_spec<Rows>& entry, Rows& rows, const tree_context& context) {
  using T = std::remove_pointer_t<typename std::remove_cvref_t<decltype(rows.*Array)>::value_type>;
  T* row = row_table_detail::create<T>(entry, rows, context);
  (rows.*Array)[I] = row;
  return row;
}

// The `values` of a choice row over a program-wide list, or over one of the owner's.
template <auto Member, class Rows>
const tenumsvals* global_list(const Rows&) {
  return &(value_lists().*Member);
}
template <auto Member, class Rows>
const tenumsvals* own_list(const Rows& rows) {
  return &(rows.*Member);
}

// The `link_to` of an entry: the row kept in `Member`.
template <auto Member, class Rows>
tvodudoduz_parameter* row_at(Rows& rows) {
  return rows.*Member;
}

// Links row a to row b (and b back to a unless one_way), when they are of the same number
// or choice kind; rows of different kinds stay unlinked.
inline void link_rows(tvodudoduz_parameter* a, tvodudoduz_parameter* b, bool one_way = false) {
  auto link = [one_way](auto* x, auto* y) {
    if (!x || !y) return;
    x->linked_row = y;
    if (!one_way) y->linked_row = x;
  };
  if (auto* x = dynamic_cast<tvodudoduz_parameter_int_abstract*>(a)) {
    link(x, dynamic_cast<tvodudoduz_parameter_int_abstract*>(b));
  } else if (auto* x = dynamic_cast<tvodudoduz_parameter_float_abstract*>(a)) {
    link(x, dynamic_cast<tvodudoduz_parameter_float_abstract*>(b));
  } else if (auto* x = dynamic_cast<tvodudoduz_parameter_enum*>(a)) {
    link(x, dynamic_cast<tvodudoduz_parameter_enum*>(b));
  }
}

template <class Rows>
void apply_notes(tvodudoduz_parameter& row, const trow_spec<Rows>& spec) {
  if (spec.journal_key) row.set_journal_key(spec.journal_key, spec.journal_category);
  if (spec.caption_override) row.caption_override = spec.caption_override;
  if (spec.hint) row.hint_text = spec.hint;
  const uint32_t n = spec.notes;
  if (n & rn_hidden) row.set_visible(false);
  if (n & rn_value_unknown) row.value_known = false;
  if (n & rn_overdue_exempt) row.overdue_exempt = true;
  if (n & rn_always_value) row.show_no_data = false;
  if (auto* number = dynamic_cast<tvodudoduz_parameter_float_abstract*>(&row)) {
    if (n & rn_no_range_shown) number->show_range = false;
    if (n & rn_modify_on_set) number->modify_on_set = true;
  } else if (auto* integer = dynamic_cast<tvodudoduz_parameter_int_abstract*>(&row)) {
    if (n & rn_no_range_shown) integer->show_range = false;
    if (n & rn_modify_on_set) integer->modify_on_set = true;
  } else if (auto* choice = dynamic_cast<tvodudoduz_parameter_enum*>(&row)) {
    if (n & rn_no_click_cycles) choice->click_cycles = false;
    if (n & rn_modify_on_set) choice->modify_on_set = true;
  }
  if (auto* group = dynamic_cast<tvodudoduz_parameters_group*>(&row)) group->expanded = n & rn_expanded;
  if (auto* boxed = dynamic_cast<tvodudoduz_parameters_group_with_checkbox*>(&row); boxed && (n & rn_unchecked))
    boxed->set_checked(false);
}

// Creates (or places) the rows of `table` into `group` in table order, fills each group
// from its own table, and links the rows that name a partner once the whole table, with
// its groups, is built. Rows kept but never shown go into a holder group of their owner.
template <class Rows>
void build_rows(tvodudoduz_parameters_group* group, std::span<const trow_spec<Rows>> table, Rows& rows,
                const tree_context& context) {
  std::vector<std::pair<tvodudoduz_parameter*, const trow_spec<Rows>*>> links;
  auto build = [&](auto& self, tvodudoduz_parameters_group* into,
                   std::span<const trow_spec<Rows>> specs) -> void {
    for (const trow_spec<Rows>& spec : specs) {
      if (spec.shared) {
        if (tvodudoduz_parameter* row = spec.shared(rows, context)) into->place_child(*row);
        continue;
      }
      tvodudoduz_parameter* row = spec.make(spec, rows, context);
      apply_notes(*row, spec);
      into->add_child(row);
      if (spec.link_to || spec.link2_to) links.emplace_back(row, &spec);
      if (!spec.contents.empty()) {
        self(self, static_cast<tvodudoduz_parameters_group*>(row), spec.contents);
      }
    }
  };
  build(build, group, table);
  for (auto& [row, spec] : links) {
    if (spec->link_to) link_rows(row, spec->link_to(rows), spec->link_one_way);
    if (!spec->link2_to) continue;
    auto* x = dynamic_cast<tvodudoduz_parameter_int_abstract*>(row);
    auto* y = dynamic_cast<tvodudoduz_parameter_int_abstract*>(spec->link2_to(rows));
    if (x && y) x->linked_row2 = y;
  }
}

}  // namespace vz
