/*
 * Turns codes into captions, from stored texts or by looking up string ids at each call; a code
 * outside the list gives "unknown".
 */
#include "base/strings/enum_values.h"

#include "base/strings/short_text.h"
#include "base/strings/string_table.h"

namespace vz {

void tenumsvals::set_captions(const std::vector<std::string>& captions) {
  captions_.clear();
  captions_.reserve(captions.size());
  for (const auto& c : captions) captions_.push_back(cut_text(c));
}

std::string tenumsvals::caption(int32_t index) const {
  if (index < 0 || index >= count()) return "unknown";
  return captions_[size_t(index)];
}

void tenumsvals_langed::set_ids(const std::vector<tmystrings_index>& ids) {
  ids_ = ids;
  std::vector<std::string> texts;
  texts.reserve(ids.size());
  for (auto id : ids) texts.push_back(ml_string(id));
  // Keeps count() equal to the number of ids. The caption() below does not read these stored
  // texts, so a language switch need not refresh them.
  set_captions(texts);
}

std::string tenumsvals_langed::caption(int32_t index) const {
  if (index < 0 || index >= int32_t(ids_.size())) return "unknown";
  return ml_string(ids_[size_t(index)]);
}

}  // namespace vz
