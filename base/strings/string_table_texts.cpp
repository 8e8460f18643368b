// The texts of the string table, taken from the rows of string_table.inc.
#include "base/strings/string_table.h"

namespace vz {

namespace {

struct text_row {
  tmystrings_index id;
  const char* text0;
  const char* text1;
};

constexpr text_row kTextRows[] = {
#define VZ_STRING(id, text) {id, text, text},
#define VZ_STRING_BY_LANGUAGE(id, text0, text1) {id, text0, text1},
#define VZ_STRING_NO_TEXT(id)
#include "base/strings/string_table.inc"
#undef VZ_STRING
#undef VZ_STRING_BY_LANGUAGE
#undef VZ_STRING_NO_TEXT
};

}  // namespace

void add_all_strings() {
  for (const text_row& row : kTextRows) add_string(row.text0, row.text1, row.id);
}

}  // namespace vz
