/*
 * Keeps one table of the language's types and answers lookups by index or keyword code with
 * entries of it, so callers share the same instances.
 */
#include "robots/language/korlang_types.h"

#include <array>

namespace vz {

namespace {
// A type's position must equal its index, as lookups go by position. The numberings differ for
// void: index 4, stream code 10, keyword code 16.
const std::array<tkorlang_type, 5> kTypes{{{0, 4, 1, type_int},
                                           {1, 4, 1, type_float},
                                           {2, 1, 1, type_bool},
                                           {3, 1, 1, type_string},
                                           {10, 1, 1, type_void}}};
}  // namespace

// An index outside 0 to 4 throws std::out_of_range; a negative one becomes a huge size_t and
// throws too.
const tkorlang_type& korlang_type(int32_t index) { return kTypes.at(static_cast<size_t>(index)); }

const tkorlang_type* korlang_type_of_keyword(int32_t code) {
  switch (code) {
    case 0: return &kTypes[type_int];
    case 1: return &kTypes[type_float];
    case 2: return &kTypes[type_bool];
    case 3: return &kTypes[type_string];
    case 16: return &kTypes[type_void];
    default: return nullptr;
  }
}

korlang_expr_kind kind_of_type(const tkorlang_type& type) {
  switch (type.index) {
    case type_int:
    case type_float: return expr_numeric;
    case type_bool: return expr_boolean;
    case type_string: return expr_string;
    default: return expr_none;
  }
}

}  // namespace vz
