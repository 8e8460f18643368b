// The robot language's syntax analyser: reads the tokens into the symbol tables and the
// statement tree, reports the first error with its line, and writes the compiled program
// as the record stream the robot executes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "robots/language/korlang_lexan.h"
#include "robots/language/korlang_tree.h"
#include "robots/language/korlang_types.h"

namespace vz {

// How deep expressions and blocks may nest, and how tall an expression tree may grow (a
// long chain of "+" is a tall tree): past these the compiler reports an error instead of
// letting the parser, the writers or the destructors run out of stack.
constexpr int32_t kKorlangMaxNesting = 128;
constexpr int32_t kKorlangMaxTreeHeight = 256;
// The record fields that count these are 16 bits wide (indexes, statements of a block).
constexpr size_t kKorlangMaxTableEntries = 65535;
// A call's node record lists one argument kind per parameter in its 255-byte buffer.
constexpr size_t kKorlangMaxParameters = (kNodeRecordMax - 10) / 2;

class tkorlang_sintan {
 public:
  explicit tkorlang_sintan(tkorlang_lexan& lexan) : lexan_(lexan) {}

  // Parses the tokens of the last analysis; false at the first error (reported).
  bool parse();
  // Writes `records` from the tables and the tree of the last successful parse.
  void write_program();

  const std::vector<tkorlang_var_item>& variables() const { return variables_; }
  const std::vector<tkorlang_func_item>& functions() const { return functions_; }
  const std::vector<tkorlang_const_item>& constants() const { return constants_; }
  const tprogramitem_context& root() const { return *root_; }
  const std::vector<uint8_t>& records() const { return records_; }

 private:
  // Token access.
  bool next_token(bool may_end);
  void lexeme_back();
  bool expect(int32_t code, bool report);
  void syntax_error(const std::string& text);
  void expected_but_found(const std::string& expected_item);
  std::string found_item() const;
  std::string expected_item(int32_t code) const;
  std::string quoted_name(int32_t identifier) const;

  // Declarations and statements; each starts at its first token (the current one) and
  // leaves the current token at its last.
  bool parse_item();
  bool parse_const();
  bool parse_declaration();
  bool parse_initializer(const tkorlang_type& type, korlang_value& value, bool constant);
  bool parse_parameters(tkorlang_func_item& f);
  bool parse_statement();
  bool parse_block_body(tprogramitem_context& block);
  bool is_duplicate(int32_t identifier, const std::string& scope) const;
  bool declare_variable(int32_t identifier);
  bool append(std::unique_ptr<tstatement_context> s);

  // Expressions of the three kinds and call arguments.
  bool parse_expression(korlang_expr_kind kind, expr_ptr& out);
  bool parse_bool_expression(expr_ptr& out);
  bool parse_bool_term(expr_ptr& out);
  bool parse_bool_factor(expr_ptr& out);
  bool parse_num_expression(expr_ptr& out);
  bool parse_num_term(expr_ptr& out);
  bool parse_num_factor(expr_ptr& out);
  bool parse_string_expression(expr_ptr& out);
  bool parse_string_factor(expr_ptr& out);
  // One level of binary operations that group to the left: operand { operator operand }.
  using operand_parser = bool (tkorlang_sintan::*)(expr_ptr&);
  template <class Node>
  bool parse_operations(expr_ptr& out, int32_t (*sub_of)(int32_t), int32_t& ids, operand_parser operand);
  template <class Node>
  bool parse_call(const tkorlang_func_item& f, int32_t& ids, expr_ptr& out);
  bool parenthesis_holds_comparison() const;
  bool parse_call_arguments(const tkorlang_func_item& f, std::vector<expr_ptr>& args);
  bool parse_reference_argument(const tkorlang_func_param& p, expr_ptr& out);
  bool string_constant(const std::string& text, expr_ptr& out);
  bool check_height(const texpr_treenode& node);

  const tkorlang_var_item* find_variable(int32_t identifier) const;
  const tkorlang_func_item* find_function(int32_t identifier) const;
  // A constant for an expression: scoped to the called function first, then global.
  const tkorlang_const_item* find_constant(int32_t identifier) const;

  // An RAII count of the current nesting.
  class nesting;

  tkorlang_lexan& lexan_;
  size_t position_ = 0;  // the next token to read
  tlex_item current_;
  int32_t last_identifier_ = -1;
  std::string scope_name_;
  const tkorlang_type* current_type_ = nullptr;
  std::vector<tkorlang_var_item> variables_;
  std::vector<tkorlang_func_item> functions_;
  std::vector<tkorlang_const_item> constants_;
  std::unordered_map<int32_t, int32_t> variable_lookup_;  // identifier -> index
  std::unordered_map<int32_t, int32_t> function_lookup_;
  std::map<std::pair<std::string, int32_t>, int32_t> constant_lookup_;  // (scope, identifier)
  std::unique_ptr<tprogramitem_context> root_ = std::make_unique<tprogramitem_context>(0);
  int32_t block_counter_ = 0;
  int32_t bool_ids_ = 1, num_ids_ = 0, string_ids_ = 1;
  tstatement_context_while* current_loop_ = nullptr;
  tprogramitem_context* current_block_ = nullptr;
  std::vector<uint8_t> records_;
  std::string called_function_;
  bool parameter_error_reported_ = false;
  int32_t depth_ = 0;
};

}  // namespace vz
