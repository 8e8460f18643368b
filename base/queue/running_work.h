// Items whose work runs on the GUI thread right now, letting events through (a firmware
// write): a clear of the queue leaves their nodes, so that their completion (and the
// owner's verdict) still comes when the work ends.
#pragma once

namespace vz {

class tasync_item;

// The item's work counts as running for as long as this lives.
class running_work {
 public:
  explicit running_work(const tasync_item* item);
  ~running_work();
  running_work(const running_work&) = delete;
  running_work& operator=(const running_work&) = delete;

 private:
  const tasync_item* item_;
};

bool work_running(const tasync_item* item);

}  // namespace vz
