// One event that several windows may want to hear of, or one question several of them may
// answer: each listener registers under its own name in its own area's wiring, and the
// code that raises the event calls them all (or asks whether any of them says yes), so
// nobody has to hand a call on to the next one and nothing depends on who came first.
//
// A name registered twice is refused (the second registration would hear every event
// twice); names() says who listens, so that a listener never registered is seen too.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vz {

template <class Signature>
class listener_list;

template <class R, class... Args>
class listener_list<R(Args...)> {
 public:
  using listener = std::function<R(Args...)>;

  // False, and nothing changes, when the name already listens or the listener is empty.
  bool add(std::string name, listener call) {
    if (!call || listens(name)) return false;
    listeners_.push_back({std::move(name), std::move(call)});
    return true;
  }
  // False when the name did not listen.
  bool remove(const std::string& name) {
    auto at = find(name);
    if (at == listeners_.end()) return false;
    listeners_.erase(at);
    return true;
  }
  bool listens(const std::string& name) const { return find(name) != listeners_.end(); }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const entry& e : listeners_) all.push_back(e.name);
    return all;
  }
  bool empty() const { return listeners_.empty(); }

  // Every listener hears the event, in the order they registered. A listener may add or
  // remove listeners while it hears one: the event reaches those listening when it started.
  void notify(Args... args) const
    requires std::is_void_v<R>
  {
    const std::vector<entry> now = listeners_;
    for (const entry& e : now) e.call(args...);
  }

  // The question has a yes from at least one listener (none listening: no); it stops at
  // the first yes.
  bool any_of(Args... args) const
    requires std::is_same_v<R, bool>
  {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const entry& e) { return e.call(args...); });
  }

  // The first listener that has an answer gives it; none: no answer.
  R first_answer(Args... args) const
    requires requires(R r) { r.has_value(); }
  {
    for (const entry& e : listeners_)
      if (R answer = e.call(args...); answer.has_value()) return answer;
    return R{};
  }

 private:
  struct entry {
    std::string name;
    listener call;
  };
  auto find(const std::string& name) const {
    return std::find_if(listeners_.begin(), listeners_.end(), [&](const entry& e) { return e.name == name; });
  }
  auto find(const std::string& name) {
    return std::find_if(listeners_.begin(), listeners_.end(), [&](const entry& e) { return e.name == name; });
  }
  std::vector<entry> listeners_;
};

// A listener for as long as it lives (tests, and windows that come and go).
template <class Signature>
class scoped_listener {
 public:
  scoped_listener(listener_list<Signature>& list, std::string name,
                  typename listener_list<Signature>::listener call)
      : list_(list), name_(std::move(name)), added_(list_.add(name_, std::move(call))) {}
  ~scoped_listener() {
    if (added_) list_.remove(name_);
  }
  scoped_listener(const scoped_listener&) = delete;
  scoped_listener& operator=(const scoped_listener&) = delete;
  bool added() const { return added_; }

 private:
  listener_list<Signature>& list_;
  std::string name_;
  bool added_;
};

}  // namespace vz
