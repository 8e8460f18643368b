// Internet reachability: a background thread pings one public address every ten seconds
// and publishes its latest result; the GUI thread collects each finished ping once and
// hands it to the events log. The thread only measures; it never touches the GUI.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vz {

class events_log;

constexpr uint32_t kPingIntervalMs = 10000;
constexpr int32_t kPingTimeoutMs = 5000;

// One ICMP echo to an IPv4 address in dotted form, waiting at most timeout_ms for the reply.
// Uses an unprivileged ICMP socket where the system allows it, else a raw socket; when
// neither is allowed, or the text is no address, the ping has no answer. rtt_ms is set to -1
// first and to the round-trip time in whole milliseconds when a reply comes.
bool icmp_ping(const std::string& host, int32_t timeout_ms, int32_t& rtt_ms);

class tpinger_thread {
 public:
  using ping_fn = std::function<bool(const std::string& host, int32_t& rtt_ms)>;

  // ping defaults to icmp_ping with the 5 s time-out; enabled to the ping_internet setting.
  tpinger_thread(std::string host, uint32_t interval_ms, ping_fn ping = {},
                 std::function<bool()> enabled = {});
  ~tpinger_thread();  // stops the thread and waits for it
  tpinger_thread(const tpinger_thread&) = delete;
  tpinger_thread& operator=(const tpinger_thread&) = delete;

  void start();
  // Tells the thread to end and waits up to `limit` for it; false when a ping still runs
  // (the thread is then left to end on its own and the object must not be destroyed).
  bool stop(std::chrono::milliseconds limit);
  // Hands out a finished ping once: false before the first ping, after a ping whose time
  // was 0 ms and when nothing finished since the last call.
  bool poll(bool& ok, int32_t& rtt_ms);
  // Whether poll would hand out a result now (nothing is taken).
  bool pending();

  const std::string& host() const { return host_; }

 private:
  void run();

  std::string host_;
  uint32_t interval_ms_;
  ping_fn ping_;
  std::function<bool()> enabled_;

  std::mutex lock_;  // the three published values and the stop flag
  std::condition_variable wake_;
  bool stop_ = false;
  bool ping_ok_ = false;
  int32_t ping_rtt_ms_ = 0;
  double ping_time_ = 0;  // monotonic seconds; 0 before the first ping
  double ping_read_time_ = 0;  // GUI thread only
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// The program's pinger of the fixed public address; created and started at program start.
void pinger_start();
// False when there is no pinger or nothing new; see tpinger_thread::poll.
bool pinger_poll(bool& ok, int32_t& rtt_ms);
// The map window's once-a-second look: a finished ping waits to be handed out.
bool ping_result_pending();
// The waiting result goes to the events log ("ping " + host: the time in ms or "ping failed").
void post_ping_result();
// The same for a given pinger and log; false when nothing was waiting.
bool post_ping_result(tpinger_thread& pinger, events_log& log);

}  // namespace vz
