// A watch on one folder (not its subfolders) that tells whether a file in it was made,
// removed, renamed or written since the watch was last armed. It is asked, never waited
// for: a timer looks at it, so no thread is needed. A folder that cannot be watched gives
// a watch that never fires.
#pragma once

#include <string>

namespace vz {

class folder_change_watch {
 public:
  folder_change_watch() = default;
  ~folder_change_watch();
  folder_change_watch(const folder_change_watch&) = delete;
  folder_change_watch& operator=(const folder_change_watch&) = delete;

  // Starts watching the folder (a watch already open is closed first); false when the
  // folder cannot be watched.
  bool open(const std::string& folder);
  bool is_open() const { return fd_ >= 0; }
  // A change came since the watch was opened or last re-armed.
  bool fired() const;
  // Forgets the changes seen so far, so that only later ones fire it again.
  void rearm();
  void close();

 private:
  int fd_ = -1;
};

}  // namespace vz
