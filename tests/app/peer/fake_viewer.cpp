// A stand-in for the companion 3D viewer, speaking its side of the port hand-over: it marks
// itself running, takes the ports-owner mutex (waiting for it), consumes the offer, and when
// asked for the ports releases them and says so. Started by a test directly, or by the
// program under test through its viewer path, without arguments; the behaviour comes from
// the environment:
//   VZ_FAKE_VIEWER_READY  a file written with the viewer's pid once it owns the ports
//   VZ_FAKE_VIEWER_MODE   "answer" (default) or "deaf" (never gives the ports back)
// It ends on SIGTERM or after a minute, so that a failed test leaves nothing behind.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/shell/handover_objects.h"
#include "app/shell/instance_slots.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void on_term(int) { g_stop = 1; }
}  // namespace

int main() {
  signal(SIGTERM, on_term);
  const std::string folder = vz::user_runtime_folder();
  const char* mode_env = std::getenv("VZ_FAKE_VIEWER_MODE");
  const std::string mode = mode_env ? mode_env : "answer";

  vz::running_marker running;
  vz::named_mutex owner;
  vz::named_event request, offer_to_3d, offer_to_2d;
  if (!running.hold(folder, vz::kHandover3dRunning) || !owner.create(folder, vz::kHandoverPortsOwner) ||
      !request.create(folder, vz::kHandoverPortsRequest) || !offer_to_3d.create(folder, vz::kHandoverOfferTo3d) ||
      !offer_to_2d.create(folder, vz::kHandoverOfferTo2d))
    return 2;

  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::minutes(1);
  while (!owner.try_take()) {
    if (g_stop || clock::now() > end) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  offer_to_3d.take();
  if (const char* ready = std::getenv("VZ_FAKE_VIEWER_READY")) {
    const std::string temp = std::string(ready) + ".tmp";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
      std::fprintf(f, "%d\n", int(getpid()));
      std::fclose(f);
      std::rename(temp.c_str(), ready);
    }
  }
  while (!g_stop && clock::now() < end) {
    if (mode != "deaf" && owner.held() && request.take()) {
      owner.release();
      offer_to_2d.set();
    } else if (!owner.held() && offer_to_3d.take()) {
      while (!g_stop && !owner.try_take()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}
