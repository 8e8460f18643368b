/*
 * Serialises a statement tree into one flat byte stream, depth first. Each writer reserves its
 * header, appends any expressions and nested blocks behind it, then goes back to fill the header
 * in, because a length is known only once the children are written. A length counts the header and
 * everything nested after it, so one number spans the whole record. Positions are kept as offsets,
 * not pointers, as the vector may reallocate while children are appended.
 */
#include "robots/language/korlang_tree.h"

#include "base/util/bytes.h"

namespace vz {

namespace {

// Reserves a header of n bytes; gives its offset.
size_t reserve(std::vector<uint8_t>& out, size_t n) {
  const size_t at = out.size();
  // The zero fill matters: header bytes that a writer leaves alone go out as zero.
  out.resize(at + n, 0);
  return at;
}

uint32_t length_since(const std::vector<uint8_t>& out, size_t at) { return static_cast<uint32_t>(out.size() - at); }

}  // namespace

void tprogramitem_context::write_records(std::vector<uint8_t>& out) const {
  const size_t at = reserve(out, 12);
  for (const auto& s : statements.items) s->write_records(out);
  put_u16_le(out.data(), static_cast<int>(at), 6000);
  put_u32_le(out.data(), static_cast<int>(at + 2), length_since(out, at));
  put_u32_le(out.data(), static_cast<int>(at + 6), static_cast<uint32_t>(block_id));
  // Direct statements only; those of nested blocks are counted in their own block's record.
  put_u16_le(out.data(), static_cast<int>(at + 10), static_cast<uint32_t>(statements.items.size()));
}

void tstatement_context_assign::write_records(std::vector<uint8_t>& out) const {
  const size_t at = reserve(out, 8);
  write_expression(*expression, out);
  // The kind picks the code: a numeric assignment goes out as 7001.
  put_u16_le(out.data(), static_cast<int>(at), static_cast<uint32_t>(7000 + kind));
  put_u16_le(out.data(), static_cast<int>(at + 2), static_cast<uint32_t>(variable_index));
  put_u32_le(out.data(), static_cast<int>(at + 4), length_since(out, at));
}

void tstatement_context_if::write_records(std::vector<uint8_t>& out) const {
  const size_t at = reserve(out, 14);
  write_expression(*condition, out);
  then_block.write_records(out);
  // Written even when it holds no statements: an empty block still takes its 12-byte record, so
  // two blocks always follow the condition.
  else_block.write_records(out);
  put_u16_le(out.data(), static_cast<int>(at), 7000 + statement_if);
  put_u32_le(out.data(), static_cast<int>(at + 2), static_cast<uint32_t>(then_block.block_id));
  put_u32_le(out.data(), static_cast<int>(at + 6), static_cast<uint32_t>(else_block.block_id));
  put_u32_le(out.data(), static_cast<int>(at + 10), length_since(out, at));
}

void tstatement_context_while::write_records(std::vector<uint8_t>& out) const {
  const size_t at = reserve(out, 10);
  write_expression(*condition, out);
  body.write_records(out);
  put_u16_le(out.data(), static_cast<int>(at), 7000 + statement_while);
  put_u32_le(out.data(), static_cast<int>(at + 2), static_cast<uint32_t>(body.block_id));
  put_u32_le(out.data(), static_cast<int>(at + 6), length_since(out, at));
}

void tstatement_context_func_call::write_records(std::vector<uint8_t>& out) const {
  const size_t n = arguments.size();
  // Two bytes per argument follow the ten fixed ones: with 2 arguments the header is 14 bytes and
  // the kinds sit at offsets 10 and 12.
  const size_t at = reserve(out, 10 + 2 * n);
  for (const auto& a : arguments) write_expression(*a, out);
  put_u16_le(out.data(), static_cast<int>(at), 7000 + statement_func_call);
  put_u16_le(out.data(), static_cast<int>(at + 2), static_cast<uint32_t>(function_index));
  out[at + 4] = static_cast<uint8_t>(n);
  out[at + 5] = 0;
  put_u32_le(out.data(), static_cast<int>(at + 6), length_since(out, at));
  for (size_t i = 0; i < n; ++i)
    put_u16_le(out.data(), static_cast<int>(at + 10 + 2 * i), static_cast<uint32_t>(arguments[i]->kind()));
}

void tstatement_context_jump::write_records(std::vector<uint8_t>& out) const {
  // Only the code is filled in; the other four bytes stay zero.
  const size_t at = reserve(out, 6);
  put_u16_le(out.data(), static_cast<int>(at), static_cast<uint32_t>(7000 + kind));
}

}  // namespace vz
