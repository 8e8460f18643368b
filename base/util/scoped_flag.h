// A flag that is true for as long as a scope runs and false again however it ends (a
// return, an exception): "a pass is running", "an attempt is under way".
#pragma once

namespace vz {

class scoped_flag {
 public:
  explicit scoped_flag(bool& flag) : flag_(flag) { flag_ = true; }
  ~scoped_flag() { flag_ = false; }
  scoped_flag(const scoped_flag&) = delete;
  scoped_flag& operator=(const scoped_flag&) = delete;

 private:
  bool& flag_;
};

}  // namespace vz
