// The one instance of a window class: created once at start-up, reached from anywhere, and
// forgotten automatically when the window is destroyed.
#pragma once

#include <QPointer>
#include <utility>

namespace vz {

template <typename T>
class window_instance {
 public:
  static T* get() { return slot(); }
  // Makes the window unless it exists already.
  template <typename... Args>
  static T* create(Args&&... args) {
    if (!slot()) slot() = new T(std::forward<Args>(args)...);
    return slot();
  }

 private:
  static QPointer<T>& slot() {
    static QPointer<T> instance;
    return instance;
  }
};

}  // namespace vz
