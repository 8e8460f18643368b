// The robot language's five types and its symbol tables: variables (all at top level),
// declared functions (their bodies live on the robot) and constants (put into the
// expressions that use them, never written out).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vz {

struct tkorlang_type {
  uint8_t code;  // what the record stream carries
  uint8_t size;
  uint8_t flag;
  int32_t index;  // what the parser tells types apart by
};

enum korlang_type_index : int32_t { type_int = 0, type_float = 1, type_bool = 2, type_string = 3, type_void = 4 };

// The shared instances, by index (int, float, bool, string, void).
const tkorlang_type& korlang_type(int32_t index);
// The type a type keyword names; null for any other token code.
const tkorlang_type* korlang_type_of_keyword(int32_t code);

// The expression kind a type's values take: numeric (int, float), boolean or string; void
// has none.
enum korlang_expr_kind : int32_t { expr_none = 0, expr_numeric = 1000, expr_boolean = 2000, expr_string = 3000 };
korlang_expr_kind kind_of_type(const tkorlang_type& type);

// Unassigned, integer, float, boolean or text.
using korlang_value = std::variant<std::monostate, int32_t, float, bool, std::string>;

struct tkorlang_var_item {
  std::string scope;  // empty: variables are declared at top level only
  int32_t identifier = 0;
  const tkorlang_type* type = nullptr;
  korlang_value value;
  int32_t index = 0;
};

struct tkorlang_func_param {
  std::string name;  // lower case
  const tkorlang_type* type = nullptr;
  uint8_t by_reference = 0;
};

struct tkorlang_func_item {
  int32_t identifier = 0;
  const tkorlang_type* type = nullptr;  // the result
  std::vector<tkorlang_func_param> parameters;
  int32_t index = 0;
};

struct tkorlang_const_item {
  int32_t identifier = 0;
  std::string scope;  // a function's name, or empty: visible everywhere
  std::string name;
  const tkorlang_type* type = nullptr;
  korlang_value value;
};

}  // namespace vz
