// A compiler whose messages are kept, and a compact text of tokens and expression trees so
// that tables of cases read as what the compiler built.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "robots/language/korlang_program.h"

namespace korlang_test {

struct message_recorder final : vz::korlang_messages_link {
  void post_message(const std::string& text, double seconds, uint32_t colour) override {
    texts.push_back(text);
    colours.push_back(colour);
  }
  std::string last() const { return texts.empty() ? std::string() : texts.back(); }
  std::vector<std::string> texts;
  std::vector<uint32_t> colours;
};

class compiler_test : public ::testing::Test {
 protected:
  compiler_test() { compiler.set_messages(&messages); }

  // The declarations file's text and the program's, compiled as the robot window does.
  bool compile(const std::string& program, const std::string& declarations = "") {
    std::vector<std::string> lines = vz::split_text_lines(declarations);
    const auto count = static_cast<int32_t>(lines.size());
    const std::vector<std::string> p = vz::split_text_lines(program);
    lines.insert(lines.end(), p.begin(), p.end());
    return compiler.compile(lines, "robot_func_def.inc", count);
  }

  const vz::tprogramitem_context& root() const { return compiler.sintan().root(); }
  const vz::tstatement_context& statement(size_t i) const { return *root().statements.items.at(i); }

  vz::tkorlang_program compiler;
  message_recorder messages;
};

inline std::string float_text(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

// A tree in prefix form: "(code child child)" for operations, comparisons and calls
// ("@index" after a call's code), "code:value" for constants, "code#index" for variables.
inline std::string tree_text(const vz::texpr_treenode& n) {
  using namespace vz;
  if (auto* i = dynamic_cast<const tnumexpr_treenode_intnum*>(&n)) return "1100:" + std::to_string(i->value);
  if (auto* f = dynamic_cast<const tnumexpr_treenode_floatnum*>(&n)) return "1101:" + float_text(f->value);
  if (auto* b = dynamic_cast<const tboolexpr_treenode_boolconst*>(&n)) return "2100:" + std::to_string(b->value);
  if (auto* s = dynamic_cast<const tstringexpr_treenode_string_const*>(&n)) return "3100:'" + s->text + "'";
  if (auto* v = dynamic_cast<const tboolexpr_treenode_variable*>(&n)) return "2200#" + std::to_string(v->variable_index);
  if (auto* v = dynamic_cast<const tnumexpr_treenode_variable*>(&n))
    return std::to_string(v->code) + "#" + std::to_string(v->variable_index);
  if (auto* v = dynamic_cast<const tstringexpr_treenode_variable*>(&n)) return "3200#" + std::to_string(v->variable_index);
  std::string head = std::to_string(n.code);
  if (auto* c = dynamic_cast<const tboolexpr_treenode_func_call*>(&n)) head += "@" + std::to_string(c->function_index);
  if (auto* c = dynamic_cast<const tnumexpr_treenode_func_call*>(&n)) head += "@" + std::to_string(c->function_index);
  if (auto* c = dynamic_cast<const tstringexpr_treenode_func_call*>(&n)) head += "@" + std::to_string(c->function_index);
  std::string parts;
  for (int32_t i = 0; const texpr_treenode* c = n.get_child(i); ++i) parts += " " + tree_text(*c);
  for (int32_t i = 0; const texpr_treenode* c = n.get_operand(i); ++i) parts += " " + tree_text(*c);
  if (parts.empty() && n.code % 1000 < 100) return "(" + head + ")";
  return parts.empty() ? head : "(" + head + parts + ")";
}

// Little-endian pieces of expected record streams.
inline void le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void le32(std::vector<uint8_t>& b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
inline void text8(std::vector<uint8_t>& b, const std::string& s) {
  b.push_back(static_cast<uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

}  // namespace korlang_test
