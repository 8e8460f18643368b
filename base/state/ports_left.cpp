/*
 * Records the names of the ports left in one list, which is read and changed only under its mutex.
 * A name enters once, however often it is noted. It goes when the port is taken back, when it is
 * missing from the list of ports passed in, or at a reset.
 */
#include "base/state/ports_left.h"

#include <algorithm>
#include <mutex>

namespace vz {

namespace {

struct left_ports {
  std::mutex lock;
  std::vector<std::string> names;
};

left_ports& left() {
  // Made at the first call, so it is ready however early that comes.
  static left_ports record;
  return record;
}

}  // namespace

void note_port_left(const std::string& name) {
  if (name.empty()) return;
  left_ports& l = left();
  const std::lock_guard<std::mutex> hold(l.lock);
  if (std::find(l.names.begin(), l.names.end(), name) == l.names.end()) l.names.push_back(name);
}

void take_port_back(const std::string& name) {
  left_ports& l = left();
  const std::lock_guard<std::mutex> hold(l.lock);
  std::erase(l.names, name);
}

bool port_was_left(const std::string& name) {
  left_ports& l = left();
  const std::lock_guard<std::mutex> hold(l.lock);
  return std::find(l.names.begin(), l.names.end(), name) != l.names.end();
}

void forget_left_ports_not_listed(const std::vector<std::string>& listed) {
  left_ports& l = left();
  const std::lock_guard<std::mutex> hold(l.lock);
  // With pts/3 and ttyACM0 left and only ttyACM0 listed, pts/3 is forgotten; an empty list forgets
  // them all.
  std::erase_if(l.names, [&](const std::string& name) {
    return std::find(listed.begin(), listed.end(), name) == listed.end();
  });
}

void reset_ports_left() {
  left_ports& l = left();
  const std::lock_guard<std::mutex> hold(l.lock);
  l.names.clear();
}

}  // namespace vz
