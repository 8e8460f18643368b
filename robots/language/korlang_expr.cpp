/*
 * Flattens an expression tree into bytes. write_expression lets each node build its record in a
 * local buffer, appends it, then recurses into children and operands. Each record opens with the 8
 * bytes of put_header, and values, indexes or argument kinds follow where the node has them.
 */
#include "robots/language/korlang_expr.h"

#include <bit>
#include <cstring>

#include "base/util/bytes.h"

namespace vz {

namespace {

// The header every node record starts with: code, id, then two bytes whose meaning
// depends on the node (size of the value, count of arguments, length of a text).
int put_header(uint8_t* buffer, int32_t code, int32_t id, uint8_t a, uint8_t b) {
  // The code takes bytes 0 and 1, the id bytes 2 to 5: code 3100 (0x0C1C) goes out as 1C 0C.
  put_u16_le(buffer, 0, static_cast<uint32_t>(code));
  put_u32_le(buffer, 2, static_cast<uint32_t>(id));
  buffer[6] = a;
  buffer[7] = b;
  return 8;
}

}  // namespace

template <class Base>
int operation_node<Base>::get_expression_item_record(uint8_t* buffer) const {
  return put_header(buffer, this->code, this->id, 0, 2);
}

template <class Base>
int variable_node<Base>::get_expression_item_record(uint8_t* buffer) const {
  put_header(buffer, this->code, this->id, 2, 0);
  put_u16_le(buffer, 8, static_cast<uint32_t>(variable_index));
  return 10;
}

// Two arguments make a 14-byte record: header, function index, then two bytes of kind each. The
// buffer has room for 122 arguments (254 bytes), and none may be null.
template <class Base>
int call_node<Base>::get_expression_item_record(uint8_t* buffer) const {
  const auto n = static_cast<uint8_t>(arguments.size());
  put_header(buffer, this->code, this->id, 2, n);
  put_u16_le(buffer, 8, static_cast<uint32_t>(function_index));
  for (int i = 0; i < n; ++i) put_u16_le(buffer, 10 + 2 * i, static_cast<uint32_t>(arguments[i]->kind()));
  return 10 + 2 * n;
}

// The template bodies are in this source file, so each base used elsewhere needs its instantiation
// here to link.
template class operation_node<tboolexpr_treenode>;
template class operation_node<tnumexpr_treenode>;
template class operation_node<tstringexpr_treenode>;
template class variable_node<tboolexpr_treenode>;
template class variable_node<tnumexpr_treenode>;
template class variable_node<tstringexpr_treenode>;
template class call_node<tboolexpr_treenode>;
template class call_node<tnumexpr_treenode>;
template class call_node<tstringexpr_treenode>;

int tboolexpr_treenode_boolconst::get_expression_item_record(uint8_t* buffer) const {
  put_header(buffer, code, id, 1, 0);
  buffer[8] = value ? 255 : 0;
  return 9;
}

// The header gives a size of 1 as for a known constant, but no value byte follows.
int tboolexpr_treenode_unknownconst::get_expression_item_record(uint8_t* buffer) const {
  return put_header(buffer, code, id, 1, 0);
}

int tnumexpr_treenode_intnum::get_expression_item_record(uint8_t* buffer) const {
  put_header(buffer, code, id, 4, 0);
  put_u32_le(buffer, 8, static_cast<uint32_t>(value));
  return 12;
}

int tnumexpr_treenode_floatnum::get_expression_item_record(uint8_t* buffer) const {
  put_header(buffer, code, id, 4, 0);
  // Copies the float's bits instead of converting its value: 1.5 is stored as 0x3FC00000, not as
  // 1.
  put_u32_le(buffer, 8, std::bit_cast<uint32_t>(value));
  return 12;
}

int tnumexpr_treenode_unknownnum::get_expression_item_record(uint8_t* buffer) const {
  return put_header(buffer, code, id, 4, 0);
}

int tstringexpr_treenode_string_const::get_expression_item_record(uint8_t* buffer) const {
  // The cap of 247 keeps header and text within the 255-byte buffer and the length within one
  // byte.
  const size_t n = text.size() < kStringConstMax ? text.size() : kStringConstMax;
  put_header(buffer, code, id, static_cast<uint8_t>(n), 0);
  std::memcpy(buffer + 8, text.data(), n);
  return 8 + static_cast<int>(n);
}

int tstringexpr_treenode_string_unknownconst::get_expression_item_record(uint8_t* buffer) const {
  return put_header(buffer, code, id, 0, 0);
}

// Each loop ends at the first null, so a node's left side must be set for its right side to be
// written.
void write_expression(const texpr_treenode& node, std::vector<uint8_t>& out) {
  uint8_t buffer[kNodeRecordMax];
  const int n = node.get_expression_item_record(buffer);
  out.insert(out.end(), buffer, buffer + n);
  for (int32_t i = 0; const texpr_treenode* child = node.get_child(i); ++i) write_expression(*child, out);
  for (int32_t i = 0; const texpr_treenode* operand = node.get_operand(i); ++i) write_expression(*operand, out);
}

}  // namespace vz
