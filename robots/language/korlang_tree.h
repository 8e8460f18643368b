// The statement tree of a compiled robot program: blocks of statements, each statement
// writing its own record (code 7000 + kind) into the record stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "robots/language/korlang_expr.h"

namespace vz {

// Declared ahead because the types refer to each other: a block holds a sequence of statements,
// while the if and while statements hold blocks by value.
class tstatement_context;

class tstatements_sequence {
 public:
  // Owns the statements; their order here is the order of their records.
  std::vector<std::unique_ptr<tstatement_context>> items;
};

// A block: the root and every block of an if or while statement.
class tprogramitem_context {
 public:
  explicit tprogramitem_context(int32_t id) : block_id(id) {}
  // Appends the block record (code 6000) with its statements.
  void write_records(std::vector<uint8_t>& out) const;

  tstatements_sequence statements;
  // Written into the block's own record and, for a block of an if or while, repeated in that
  // statement's header, which ties the two together.
  int32_t block_id;
};

// Added to 7000 to make the record code, so the numbers are part of the stream format: renumbering
// one changes what is written.
enum tstatement_kind : int32_t {
  statement_assign_bool = 0, statement_assign_num = 1, statement_assign_string = 2, statement_if = 3,
  statement_while = 4, statement_func_call = 5, statement_break = 6, statement_continue = 7,
};

class tstatement_context {
 public:
  explicit tstatement_context(int32_t kind) : kind(kind) {}
  // Needed because a sequence deletes its statements through pointers to this base.
  virtual ~tstatement_context() = default;
  virtual void write_records(std::vector<uint8_t>& out) const = 0;
  const int32_t kind;
};

// Kinds 0, 1 and 2: the target variable and the tree of its kind.
class tstatement_context_assign : public tstatement_context {
 public:
  // Only the target's index is copied, so the variable item need not outlive the statement. The
  // value must not be null, since write_records dereferences it.
  tstatement_context_assign(int32_t kind, const tkorlang_var_item& target, expr_ptr value)
      : tstatement_context(kind), variable_index(target.index), expression(std::move(value)) {}
  void write_records(std::vector<uint8_t>& out) const override;
  const int32_t variable_index;
  expr_ptr expression;
};
class tstatement_context_assign_bool final : public tstatement_context_assign {
 public:
  tstatement_context_assign_bool(const tkorlang_var_item& t, expr_ptr e)
      : tstatement_context_assign(statement_assign_bool, t, std::move(e)) {}
};
class tstatement_context_assign_num final : public tstatement_context_assign {
 public:
  tstatement_context_assign_num(const tkorlang_var_item& t, expr_ptr e)
      : tstatement_context_assign(statement_assign_num, t, std::move(e)) {}
};
class tstatement_context_assign_string final : public tstatement_context_assign {
 public:
  tstatement_context_assign_string(const tkorlang_var_item& t, expr_ptr e)
      : tstatement_context_assign(statement_assign_string, t, std::move(e)) {}
};

class tstatement_context_if final : public tstatement_context {
 public:
  // The then-block and the else-block take consecutive ids when the statement is made.
  tstatement_context_if(expr_ptr condition, tprogramitem_context* enclosing, int32_t& block_counter)
      : tstatement_context(statement_if), condition(std::move(condition)), enclosing(enclosing),
        then_block(block_counter++), else_block(block_counter++) {}
  void write_records(std::vector<uint8_t>& out) const override;
  expr_ptr condition;
  // Not owned, and left out of the record.
  tprogramitem_context* enclosing;
  // Must stay declared before else_block: members are initialised in declaration order, which
  // decides the ids. With the counter at 3, then_block gets 3, else_block gets 4, and the counter
  // is left at 5.
  tprogramitem_context then_block;
  tprogramitem_context else_block;
};

class tstatement_context_while final : public tstatement_context {
 public:
  // Takes one id from the caller's counter at construction, so the body is numbered before any
  // statement later put into it.
  tstatement_context_while(expr_ptr condition, tprogramitem_context* enclosing, int32_t& block_counter)
      : tstatement_context(statement_while), condition(std::move(condition)), enclosing(enclosing),
        body(block_counter++) {}
  void write_records(std::vector<uint8_t>& out) const override;
  expr_ptr condition;
  tprogramitem_context* enclosing;
  tprogramitem_context body;
};

class tstatement_context_func_call final : public tstatement_context {
 public:
  // Keeps the function's index, not the item. The arguments stay in the order given and none may
  // be null, since writing dereferences each one.
  tstatement_context_func_call(const tkorlang_func_item& f, std::vector<expr_ptr> args)
      : tstatement_context(statement_func_call), function_index(f.index), arguments(std::move(args)) {}
  void write_records(std::vector<uint8_t>& out) const override;
  const int32_t function_index;
  std::vector<expr_ptr> arguments;
};

// Break (6) and continue (7).
class tstatement_context_jump : public tstatement_context {
 public:
  using tstatement_context::tstatement_context;
  // Serves both kinds, which differ in the stream by their code alone: 7006 and 7007.
  void write_records(std::vector<uint8_t>& out) const override;
};
class tstatement_context_break final : public tstatement_context_jump {
 public:
  tstatement_context_break() : tstatement_context_jump(statement_break) {}
};
class tstatement_context_continue final : public tstatement_context_jump {
 public:
  tstatement_context_continue() : tstatement_context_jump(statement_continue) {}
};

}  // namespace vz
