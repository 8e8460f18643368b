// Value lists: the captions of enumerated codes, the position of a caption being its
// code. A list of fixed texts keeps its captions; a list of string ids reads them in the
// current interface language at each call, so it follows a language switch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/strings/string_ids.h"

namespace vz {

class tenumsvals {
 public:
  tenumsvals() = default;
  explicit tenumsvals(const std::vector<std::string>& captions) { set_captions(captions); }
  virtual ~tenumsvals() = default;

  void set_captions(const std::vector<std::string>& captions);  // each cut to 255 characters
  // The caption of a code, "unknown" outside the list.
  virtual std::string caption(int32_t index) const;
  int32_t count() const { return int32_t(captions_.size()); }

 protected:
  std::vector<std::string> captions_;
};

// Captions as string ids, read in the current language at each call.
class tenumsvals_langed : public tenumsvals {
 public:
  explicit tenumsvals_langed(const std::vector<tmystrings_index>& ids) { set_ids(ids); }
  void set_ids(const std::vector<tmystrings_index>& ids);
  std::string caption(int32_t index) const override;

 private:
  std::vector<tmystrings_index> ids_;
};

}  // namespace vz
