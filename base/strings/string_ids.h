// Ids of every user-facing text of the program. The ids are the rows of string_table.inc, in
// its order; this header keeps only their names, the texts compile in string_table_texts.cpp.
#pragma once

#include <cstdint>

namespace vz {

enum tmystrings_index : uint32_t {
  s_nil,  // no text: its lookup is always the empty text
#define VZ_STRING(id, text) id,
#define VZ_STRING_BY_LANGUAGE(id, text0, text1) id,
#define VZ_STRING_NO_TEXT(id) id,
#include "base/strings/string_table.inc"
#undef VZ_STRING
#undef VZ_STRING_BY_LANGUAGE
#undef VZ_STRING_NO_TEXT
  s_empty_last_string,  // only marks the end of the list
};

}  // namespace vz
