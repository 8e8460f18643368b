#include "base/state/stand_ins.h"

#include <algorithm>

#include "base/logs/events_log.h"

namespace vz {

namespace {
std::vector<std::string>& names() {
  static std::vector<std::string> list;
  return list;
}
}  // namespace

void note_stand_in(const std::string& name) {
  auto& list = names();
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

void note_stand_in(const stand_in& s) { note_stand_in(s.stand_in_name()); }

const std::vector<std::string>& stand_ins_in_use() { return names(); }

void log_stand_ins() {
  for (const std::string& name : names()) log_event("STAND-IN", name);
}

}  // namespace vz
