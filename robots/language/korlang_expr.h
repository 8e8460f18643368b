// Expression trees of the robot language, one node family per kind: boolean (code 2000 +
// sub-code), numeric (1000 +) and string (3000 +). Each node writes its own record; a tree
// is written in prefix order, so the robot reads each operation before its operands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "robots/language/korlang_types.h"

namespace vz {

// A node record is built in a buffer of this size with a one-byte length.
constexpr int kNodeRecordMax = 255;
// So a string constant holds at most this many characters.
constexpr size_t kStringConstMax = kNodeRecordMax - 8;

class texpr_treenode {
 public:
  texpr_treenode(int32_t code, int32_t id) : code(code), id(id) {}
  virtual ~texpr_treenode() = default;
  texpr_treenode(const texpr_treenode&) = delete;
  texpr_treenode& operator=(const texpr_treenode&) = delete;

  // Operations: left (0) and right (1), or the operand (0); none for every other node.
  virtual texpr_treenode* get_child(int32_t i) const { return nullptr; }
  // Comparisons: left (0) and right (1) numeric trees; calls: their argument trees in
  // parameter order. Written after the children.
  virtual texpr_treenode* get_operand(int32_t i) const { return nullptr; }
  // Writes the node's record into a buffer of kNodeRecordMax bytes; gives its length.
  virtual int get_expression_item_record(uint8_t* buffer) const = 0;

  korlang_expr_kind kind() const { return static_cast<korlang_expr_kind>(code / 1000 * 1000); }
  // Levels of the tree below and including this node, so that the parser can refuse a tree
  // too deep for the writers and the destructors to walk.
  int32_t height() const { return height_; }

  const int32_t code;
  const int32_t id;

 protected:
  void grow_over(const texpr_treenode* below) {
    if (below && below->height_ + 1 > height_) height_ = below->height_ + 1;
  }

 private:
  int32_t height_ = 1;
};

using expr_ptr = std::unique_ptr<texpr_treenode>;

// Appends the tree's records in prefix order.
void write_expression(const texpr_treenode& node, std::vector<uint8_t>& out);

class tboolexpr_treenode : public texpr_treenode {
 public:
  tboolexpr_treenode(int32_t sub, int32_t id) : texpr_treenode(2000 + sub, id) {}
};
class tnumexpr_treenode : public texpr_treenode {
 public:
  tnumexpr_treenode(int32_t sub, int32_t id) : texpr_treenode(1000 + sub, id) {}
};
class tstringexpr_treenode : public texpr_treenode {
 public:
  tstringexpr_treenode(int32_t sub, int32_t id) : texpr_treenode(3000 + sub, id) {}
};

// Operations of any kind: their record is the bare header.
template <class Base>
class operation_node : public Base {
 public:
  using Base::Base;
  int get_expression_item_record(uint8_t* buffer) const override;
};

template <class Base>
class binary_node : public operation_node<Base> {
 public:
  using operation_node<Base>::operation_node;
  // The right operand comes after the node is made (its id is taken between the two).
  void set_left(expr_ptr n) { this->grow_over(n.get()); left = std::move(n); }
  void set_right(expr_ptr n) { this->grow_over(n.get()); right = std::move(n); }
  texpr_treenode* get_child(int32_t i) const override {
    return i == 0 ? left.get() : i == 1 ? right.get() : nullptr;
  }
  expr_ptr left, right;
};

template <class Base>
class unary_node : public operation_node<Base> {
 public:
  using operation_node<Base>::operation_node;
  void set_operand(expr_ptr n) { this->grow_over(n.get()); operand = std::move(n); }
  texpr_treenode* get_child(int32_t i) const override { return i == 0 ? operand.get() : nullptr; }
  expr_ptr operand;
};

// A variable of the table: its index, the sub-code from its type.
template <class Base>
class variable_node : public Base {
 public:
  variable_node(int32_t sub, int32_t id, const tkorlang_var_item& v) : Base(sub, id), variable_index(v.index) {}
  int get_expression_item_record(uint8_t* buffer) const override;
  const int32_t variable_index;
};

template <class Base>
class call_node : public Base {
 public:
  call_node(int32_t sub, int32_t id, const tkorlang_func_item& f) : Base(sub, id), function_index(f.index) {}
  void add_argument(expr_ptr n) {
    this->grow_over(n.get());
    arguments.push_back(std::move(n));
  }
  texpr_treenode* get_operand(int32_t i) const override {
    return i >= 0 && static_cast<size_t>(i) < arguments.size() ? arguments[static_cast<size_t>(i)].get() : nullptr;
  }
  int get_expression_item_record(uint8_t* buffer) const override;
  const int32_t function_index;
  std::vector<expr_ptr> arguments;
};

// --- boolean

class tboolexpr_treenode_binary_operation final : public binary_node<tboolexpr_treenode> {
 public:
  using binary_node::binary_node;  // sub-codes 0 or, 1 and
};
class tboolexpr_treenode_unary_operation final : public unary_node<tboolexpr_treenode> {
 public:
  explicit tboolexpr_treenode_unary_operation(int32_t id) : unary_node(2, id) {}  // not
};
// A comparison of two numeric trees: sub-codes 50 ">" .. 55 "!=".
class tboolexpr_treenode_binary_relation final : public operation_node<tboolexpr_treenode> {
 public:
  using operation_node::operation_node;
  void set_left(expr_ptr n) { grow_over(n.get()); left = std::move(n); }
  void set_right(expr_ptr n) { grow_over(n.get()); right = std::move(n); }
  texpr_treenode* get_operand(int32_t i) const override {
    return i == 0 ? left.get() : i == 1 ? right.get() : nullptr;
  }
  expr_ptr left, right;
};
class tboolexpr_treenode_boolconst final : public tboolexpr_treenode {
 public:
  tboolexpr_treenode_boolconst(int32_t id, bool v) : tboolexpr_treenode(100, id), value(v ? 1 : 0) {}
  int get_expression_item_record(uint8_t* buffer) const override;
  const uint8_t value;
};
class tboolexpr_treenode_unknownconst final : public tboolexpr_treenode {
 public:
  explicit tboolexpr_treenode_unknownconst(int32_t id) : tboolexpr_treenode(101, id) {}
  int get_expression_item_record(uint8_t* buffer) const override;
};
class tboolexpr_treenode_variable final : public variable_node<tboolexpr_treenode> {
 public:
  tboolexpr_treenode_variable(int32_t id, const tkorlang_var_item& v) : variable_node(200, id, v) {}
};
class tboolexpr_treenode_func_call final : public call_node<tboolexpr_treenode> {
 public:
  tboolexpr_treenode_func_call(int32_t id, const tkorlang_func_item& f) : call_node(300, id, f) {}
};

// --- numeric

class tnumexpr_treenode_binary_operation final : public binary_node<tnumexpr_treenode> {
 public:
  using binary_node::binary_node;  // 0 + 1 - 2 * 3 / 4 div 5 %
};
class tnumexpr_treenode_unary_operation final : public unary_node<tnumexpr_treenode> {
 public:
  explicit tnumexpr_treenode_unary_operation(int32_t id) : unary_node(6, id) {}  // negation
};
class tnumexpr_treenode_intnum final : public tnumexpr_treenode {
 public:
  tnumexpr_treenode_intnum(int32_t id, int32_t v) : tnumexpr_treenode(100, id), value(v) {}
  int get_expression_item_record(uint8_t* buffer) const override;
  const int32_t value;
};
class tnumexpr_treenode_floatnum final : public tnumexpr_treenode {
 public:
  tnumexpr_treenode_floatnum(int32_t id, float v) : tnumexpr_treenode(101, id), value(v) {}
  int get_expression_item_record(uint8_t* buffer) const override;
  const float value;
};
class tnumexpr_treenode_unknownnum final : public tnumexpr_treenode {
 public:
  explicit tnumexpr_treenode_unknownnum(int32_t id) : tnumexpr_treenode(102, id) {}
  int get_expression_item_record(uint8_t* buffer) const override;
};
class tnumexpr_treenode_variable final : public variable_node<tnumexpr_treenode> {
 public:
  tnumexpr_treenode_variable(int32_t id, const tkorlang_var_item& v)
      : variable_node(v.type->index == type_float ? 201 : 200, id, v) {}
};
class tnumexpr_treenode_func_call final : public call_node<tnumexpr_treenode> {
 public:
  tnumexpr_treenode_func_call(int32_t id, const tkorlang_func_item& f)
      : call_node(f.type->index == type_float ? 301 : 300, id, f) {}
};

// --- string

class tstringexp_treenode_binary_operation final : public binary_node<tstringexpr_treenode> {
 public:
  using binary_node::binary_node;  // 0 concatenation
};
class tstringexpr_treenode_string_const final : public tstringexpr_treenode {
 public:
  tstringexpr_treenode_string_const(int32_t id, std::string t) : tstringexpr_treenode(100, id), text(std::move(t)) {}
  int get_expression_item_record(uint8_t* buffer) const override;
  const std::string text;  // at most kStringConstMax characters: the parser refuses longer
};
class tstringexpr_treenode_string_unknownconst final : public tstringexpr_treenode {
 public:
  explicit tstringexpr_treenode_string_unknownconst(int32_t id) : tstringexpr_treenode(101, id) {}
  int get_expression_item_record(uint8_t* buffer) const override;
};
class tstringexpr_treenode_variable final : public variable_node<tstringexpr_treenode> {
 public:
  tstringexpr_treenode_variable(int32_t id, const tkorlang_var_item& v) : variable_node(200, id, v) {}
};
class tstringexpr_treenode_func_call final : public call_node<tstringexpr_treenode> {
 public:
  tstringexpr_treenode_func_call(int32_t id, const tkorlang_func_item& f) : call_node(300, id, f) {}
};

}  // namespace vz
