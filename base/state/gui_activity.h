// What the GUI thread is running at this moment, named well enough for a person reading a
// stall report: the action-timer subscriber or the request item whose work is on the
// stack. The GUI thread sets it around each piece of work; the stall sampler reads it from
// its own thread, so the name must be a text that lives for the whole run (a literal or
// a type's name).
#pragma once

#include <string>

namespace vz {

const char* gui_activity();

// Names the work for the scope's lifetime and restores the outer name afterwards, so
// nested work (a modal loop inside a subscriber) reports the innermost piece.
class gui_activity_scope {
 public:
  explicit gui_activity_scope(const char* what);
  ~gui_activity_scope();
  gui_activity_scope(const gui_activity_scope&) = delete;
  gui_activity_scope& operator=(const gui_activity_scope&) = delete;

 private:
  const char* outer_;
};

// A readable form of the name: type names are demangled, other texts come back as they
// are; empty for none.
std::string gui_activity_text(const char* what);

}  // namespace vz
