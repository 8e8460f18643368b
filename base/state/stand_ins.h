// Where one area needs another that is not built yet, the wiring plugs in a stand-in: a
// named object that gives the neutral answer (nothing shown, nothing running, nothing to
// report). Each stand-in the wiring plugs is noted here, and the program writes the list
// to the events log at start-up, so that a link still missing is visible, never silent.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vz {

// A stand-in's name says which link it stands for, e.g. "devices -> map view".
class stand_in {
 public:
  explicit stand_in(std::string name) : name_(std::move(name)) {}
  virtual ~stand_in() = default;
  const std::string& stand_in_name() const { return name_; }

 private:
  std::string name_;
};

// The one stand-in of a kind for the whole run, which a link starts with; a link put back
// to its start points to the same object.
template <class T>
T& shared_stand_in() {
  static T instance;
  return instance;
}

// The wiring notes each stand-in it plugs (once per name).
void note_stand_in(const stand_in& s);
void note_stand_in(const std::string& name);
// Notes what a link holds when it is (still) a stand-in; the wiring calls it for every
// link once all areas are plugged, so that the list says what is really in use.
template <class Interface>
void note_if_stand_in(Interface* plugged) {
  if (const auto* s = dynamic_cast<const stand_in*>(plugged)) note_stand_in(*s);
}

// The registry of link slots: every slot an area declares is registered by the wiring,
// which may plug it before or after; what each slot holds is read once start-up has made
// everything (log_stand_ins), so a slot plugged late is not named and one left alone is.
// A slot registered after that is read at once. The slot must outlive the start-up.
void register_link_slot_reader(std::function<const stand_in*()> reader);
template <class Interface>
void register_link_slot(Interface* const& slot) {
  Interface* const* at = &slot;
  register_link_slot_reader([at]() -> const stand_in* { return dynamic_cast<const stand_in*>(*at); });
}

const std::vector<std::string>& stand_ins_in_use();
// Reads every registered slot and writes one events-log line per stand-in still in use
// ("STAND-IN", name); a stand-in noted afterwards gets its line as it is noted.
void log_stand_ins();

}  // namespace vz
