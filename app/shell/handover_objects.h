// The named objects through which this program and the companion 3D viewer pass the ports
// between them. Both programs of one user meet in the user's private runtime folder:
// - a mutex is a lock file there, taken with an exclusive flock without waiting; the kernel
//   frees it when its holder ends, also when it crashes (an abandoned mutex counts as taken);
// - a "running" marker is a lock file that its program holds shared for its whole run; the
//   other program tests it with an exclusive try-lock that fails while the holder lives;
// - an auto-reset event is a POSIX named semaphore that is set to at most 1 and tested with
//   sem_trywait, so that each signal is consumed once. Its name carries the user id and a
//   hash of the runtime folder, so that it is shared exactly by the programs that share the
//   folder; a semaphore that another user created under that name is refused.
#pragma once

#include <semaphore.h>

#include <string>

namespace vz {

// The object names of both sides.
constexpr const char* kHandover2dRunning = "Korvane_Vodudoduz_2D_running";
constexpr const char* kHandover3dRunning = "Korvane_Vodudoduz_3D_running";
constexpr const char* kHandoverPortsOwner = "Korvane_IPS_ports_owner";
constexpr const char* kHandoverPortsRequest = "Korvane_IPS_ports_request";
constexpr const char* kHandoverOfferTo3d = "Korvane_IPS_offer_to_3D";
constexpr const char* kHandoverOfferTo2d = "Korvane_IPS_offer_to_2D";
// Between two copies of this program, each with a modem of its own: a text file naming the
// copy that asks (its process id) and the port it asks for, so that only the copy that has
// that port gives it up.
constexpr const char* kHandoverPortWanted = "Korvane_IPS_port_wanted";

class named_mutex {
 public:
  named_mutex() = default;
  ~named_mutex();
  named_mutex(const named_mutex&) = delete;
  named_mutex& operator=(const named_mutex&) = delete;

  // Opens (creating when missing) the lock file of the name in the folder; false with
  // error() set when that fails.
  bool create(const std::string& folder, const std::string& name);
  // Takes the mutex without waiting; true also when this object holds it already.
  bool try_take();
  void release();
  bool held() const { return held_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  int error_ = 0;
};

class running_marker {
 public:
  running_marker() = default;
  ~running_marker();
  running_marker(const running_marker&) = delete;
  running_marker& operator=(const running_marker&) = delete;

  // Marks this program as running until the object ends.
  bool hold(const std::string& folder, const std::string& name);
  // Whether some program holds the marker now.
  static bool is_held(const std::string& folder, const std::string& name);

 private:
  int fd_ = -1;
};

class named_event {
 public:
  named_event() = default;
  ~named_event();
  named_event(const named_event&) = delete;
  named_event& operator=(const named_event&) = delete;

  // Opens (creating it clear when missing) the event of the name for the runtime folder.
  bool create(const std::string& folder, const std::string& name);
  void set();
  // Whether the event was set; taking it clears it.
  bool take();
  void clear();
  bool valid() const { return sem_ != SEM_FAILED; }
  int error() const { return error_; }

  // The semaphore name used for the name and folder ("/<name>-<uid>-<hash>").
  static std::string semaphore_name(const std::string& folder, const std::string& name);
  // Removes the event's semaphore from the system (tests clean up with it).
  static void unlink(const std::string& folder, const std::string& name);

 private:
  sem_t* sem_ = SEM_FAILED;
  int error_ = 0;
};

}  // namespace vz
