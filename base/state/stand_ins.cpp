#include "base/state/stand_ins.h"

#include <algorithm>

#include "base/logs/events_log.h"

namespace vz {

namespace {

struct stand_in_book {
  std::vector<std::string> names;
  std::vector<std::function<const stand_in*()>> slots;
  bool logged = false;  // the start-up's list is written: later names go out one by one
};

stand_in_book& book() {
  static stand_in_book b;
  return b;
}

}  // namespace

void note_stand_in(const std::string& name) {
  stand_in_book& b = book();
  if (std::find(b.names.begin(), b.names.end(), name) != b.names.end()) return;
  b.names.push_back(name);
  if (b.logged) log_event("STAND-IN", name);
}

void note_stand_in(const stand_in& s) { note_stand_in(s.stand_in_name()); }

void register_link_slot_reader(std::function<const stand_in*()> reader) {
  stand_in_book& b = book();
  if (b.logged) {
    if (const stand_in* s = reader()) note_stand_in(*s);
    return;
  }
  b.slots.push_back(std::move(reader));
}

const std::vector<std::string>& stand_ins_in_use() { return book().names; }

void log_stand_ins() {
  stand_in_book& b = book();
  if (b.logged) return;
  // Read while logged is still false: note_stand_in then only gathers, and the loop below writes
  // each name once. Were the flag set earlier, names found here would be logged twice.
  for (const auto& read : b.slots)
    if (const stand_in* s = read()) note_stand_in(*s);
  b.slots.clear();
  b.logged = true;
  for (const std::string& name : b.names) log_event("STAND-IN", name);
}

}  // namespace vz
