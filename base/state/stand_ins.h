// Where one area needs another that is not built yet, the wiring plugs in a stand-in: a
// named object that gives the neutral answer (nothing shown, nothing running, nothing to
// report). Each stand-in the wiring plugs is noted here, and the program writes the list
// to the events log at start-up, so that a link still missing is visible, never silent.
#pragma once

#include <string>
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

// The wiring notes each stand-in it plugs (once per name).
void note_stand_in(const stand_in& s);
void note_stand_in(const std::string& name);
const std::vector<std::string>& stand_ins_in_use();
// One events-log line per stand-in still in use ("STAND-IN", name).
void log_stand_ins();

}  // namespace vz
