#include "app/shell/gui_heartbeat.h"

#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/state/gui_activity.h"
#include "base/util/date_time.h"
#include "base/util/program_folder.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr int64_t kStallAgeMs = 800;       // the sampler starts sampling above this age
constexpr int64_t kStalledAgeMs = 1000;    // a tick this old means the GUI is stalled now
constexpr int64_t kGraceExtraMs = 5000;    // a stall counts as recent for its length plus this
constexpr auto kWriterPeriod = std::chrono::milliseconds(500);
constexpr auto kSamplerPeriod = std::chrono::milliseconds(40);
constexpr auto kSampleWait = std::chrono::milliseconds(200);
constexpr size_t kStackWords = 4096 / 8;
constexpr int kMaxStackAddresses = 40;

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

struct heartbeat_state {
  std::function<int64_t()> clock;
  std::atomic<int64_t> last_tick_ms{0};  // 0: no tick yet
  std::atomic<double> last_tick_days{0};
  std::atomic<uint32_t> tick_count{0};
  std::atomic<int64_t> grace_until_ms{0};

  // Written before the threads start, read-only while they run.
  std::string version;
  std::string heartbeat_path;
  std::string samples_path;

  std::mutex lock;
  std::condition_variable wake;
  bool stop_writer = false;
  bool stop_sampler = false;
  std::thread writer;
  std::thread sampler;
};

heartbeat_state& state() {
  static heartbeat_state s;
  return s;
}

int64_t now_ms() {
  auto& c = state().clock;
  return c ? c() : steady_ms();
}

// ---- Sampling the GUI thread ----
//
// The sampler asks, the handler answers: idle -> requested (sampler) -> writing (handler)
// -> done (handler) -> idle (sampler, after reading). A handler that comes too late finds
// the request withdrawn and does nothing.
enum sample_state : int { sample_idle = 0, sample_requested = 1, sample_writing = 2, sample_done = 3 };

struct gui_thread_probe {
  bool installed = false;
  int signal_number = 0;
  pthread_t thread{};
  uintptr_t stack_high = 0;  // one past the highest byte of the GUI thread's stack
  uint64_t module_start = 0;
  uint64_t module_end = 0;
  uint64_t image_base = 0;

  std::atomic<int> state{sample_idle};
  // Filled by the handler between "writing" and "done".
  bool registers_read = false;
  uint64_t ip = 0;
  uint64_t sp = 0;
  size_t words = 0;
  uint64_t stack[kStackWords] = {};
};

gui_thread_probe g_probe;

// Runs on the GUI thread, inside the signal: reads two registers and copies words of its
// own stack with plain loads; no lock, no allocation, no library call. The stack around
// the interrupted frame holds the sanitizers' poisoned redzones, hence no
// instrumentation here.
__attribute__((no_sanitize("address"), no_sanitize("undefined"))) void on_sample_signal(int, siginfo_t*, void* context) {
  int expected = sample_requested;
  if (!g_probe.state.compare_exchange_strong(expected, sample_writing)) return;
  const int saved_errno = errno;
  const auto* uc = static_cast<const ucontext_t*>(context);
  uint64_t ip = 0, sp = 0;
  bool ok = false;
#if defined(__x86_64__)
  ip = uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
  sp = uint64_t(uc->uc_mcontext.gregs[REG_RSP]);
  ok = true;
#elif defined(__aarch64__)
  ip = uint64_t(uc->uc_mcontext.pc);
  sp = uint64_t(uc->uc_mcontext.sp);
  ok = true;
#else
  (void)uc;
#endif
  size_t n = 0;
  if (ok) {
    const uintptr_t from = (uintptr_t(sp) + 7) & ~uintptr_t(7);
    if (from < g_probe.stack_high) n = std::min<size_t>(kStackWords, (g_probe.stack_high - from) / 8);
    const volatile uint64_t* src = reinterpret_cast<const volatile uint64_t*>(from);
    for (size_t i = 0; i < n; ++i) g_probe.stack[i] = src[i];
  }
  g_probe.registers_read = ok;
  g_probe.ip = ip;
  g_probe.sp = sp;
  g_probe.words = n;
  g_probe.state.store(sample_done);
  errno = saved_errno;
}

int find_main_module(dl_phdr_info* info, size_t, void* out) {
  auto* probe = static_cast<gui_thread_probe*>(out);
  uint64_t low = UINT64_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    low = std::min<uint64_t>(low, ph.p_vaddr);
    high = std::max<uint64_t>(high, ph.p_vaddr + ph.p_memsz);
  }
  if (low == UINT64_MAX) return 0;
  probe->image_base = low;
  probe->module_start = info->dlpi_addr + low;
  probe->module_end = info->dlpi_addr + high;
  return 1;  // the first object is the program itself
}

// On the GUI thread. The Linux counterpart of taking a handle of the thread that may be
// suspended and read: the thread id, its stack's upper end and the handler.
bool prepare_probe() {
  if (!g_probe.installed) {
    struct sigaction sa {};
    sa.sa_sigaction = &on_sample_signal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    const int sig = SIGRTMIN + 4;
    if (sigaction(sig, &sa, nullptr) != 0) return false;
    g_probe.signal_number = sig;
    g_probe.installed = true;
  }
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* base = nullptr;
  size_t size = 0;
  const bool ok = pthread_attr_getstack(&attr, &base, &size) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return false;
  g_probe.thread = pthread_self();
  g_probe.stack_high = uintptr_t(base) + size;
  g_probe.module_start = g_probe.module_end = g_probe.image_base = 0;
  dl_iterate_phdr(&find_main_module, &g_probe);
  return true;
}

// The sample text "rip=... stk=a,b," or empty when the thread could not be read.
std::string take_sample() {
  int expected = sample_idle;
  if (!g_probe.state.compare_exchange_strong(expected, sample_requested)) return {};
  if (pthread_kill(g_probe.thread, g_probe.signal_number) != 0) {
    g_probe.state.store(sample_idle);
    return {};
  }
  const auto deadline = std::chrono::steady_clock::now() + kSampleWait;
  while (g_probe.state.load() != sample_done) {
    if (std::chrono::steady_clock::now() >= deadline) {
      int requested = sample_requested;
      if (g_probe.state.compare_exchange_strong(requested, sample_idle)) return {};
      // The handler is writing right now: it finishes in microseconds.
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::string text;
  if (g_probe.registers_read) {
    text = "rip=" + heartbeat_address_text(g_probe.ip) + " stk=";
    int found = 0;
    for (size_t i = 0; i < g_probe.words && found < kMaxStackAddresses; ++i) {
      const uint64_t w = g_probe.stack[i];
      if (w > g_probe.module_start && w < g_probe.module_end) {
        text += heartbeat_address_text(w) + ",";
        ++found;
      }
    }
  }
  g_probe.state.store(sample_idle);
  return text;
}

void append_line(const std::string& path, const std::string& line) {
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

// Written beside the file and renamed over it: a script reading the heartbeat twice a second
// must never catch it emptied half-way through a rewrite and take the program for hung.
void rewrite_file(const std::string& path, const std::string& line) {
  const std::string next = path + ".new";
  FILE* f = std::fopen(next.c_str(), "w");
  if (!f) return;
  const bool written = std::fputs(line.c_str(), f) >= 0;
  if (std::fclose(f) == 0 && written) std::rename(next.c_str(), path.c_str());
}

void writer_loop() {
  auto& s = state();
  for (;;) {
    {
      std::unique_lock<std::mutex> g(s.lock);
      if (s.wake.wait_for(g, kWriterPeriod, [&] { return s.stop_writer; })) return;
    }
    rewrite_file(s.heartbeat_path, heartbeat_line());
  }
}

// While the GUI thread ticks, nothing can be a stall before its last tick is older than the
// threshold: sleep until then instead of looking every period. The wait is bounded both ways
// so an injected clock that jumps can delay a sample by one period at most.
void sampler_loop() {
  auto& s = state();
  bool in_stall = false;
  int32_t stall_number = 0;
  std::chrono::milliseconds wait = kSamplerPeriod;
  for (;;) {
    {
      std::unique_lock<std::mutex> g(s.lock);
      if (s.wake.wait_for(g, wait, [&] { return s.stop_sampler; })) return;
    }
    // The activity before the age: a line without one then tells an age from after the
    // activity ended, never one from inside it.
    const char* activity = gui_activity();
    std::atomic_thread_fence(std::memory_order_acquire);
    const int32_t age = gui_age_ms();
    wait = std::chrono::milliseconds(stall_sampler_wait_ms(age));
    if (age <= kStallAgeMs) {
      in_stall = false;
      continue;
    }
    if (!in_stall) {
      in_stall = true;
      ++stall_number;  // once per stall, also when no line follows
    }
    std::string sample = take_sample();
    if (sample.empty()) continue;
    std::string line = heartbeat_time_text(now_local_days()) + " stall#" + std::to_string(stall_number) +
                       " age=" + std::to_string(age) + " base=" + heartbeat_address_text(g_probe.module_start) +
                       " imagebase=" + heartbeat_address_text(g_probe.image_base) + " " + sample;
    if (activity) line += " in=" + gui_activity_text(activity);
    append_line(s.samples_path, line);
  }
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void stall_sampler_start() {
  auto& s = state();
  if (s.sampler.joinable()) return;
  if (file_exists(program_file("_stall_sampler_off"))) return;
  if (!prepare_probe()) return;
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.stop_sampler = false;
  }
  s.sampler = std::thread(sampler_loop);
}

}  // namespace

std::function<int64_t()>& heartbeat_clock_hook() { return state().clock; }

std::string heartbeat_time_text(double days) {
  const calendar_time c = decode_date_time(days);
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour, c.minute,
                c.second, c.ms);
  return buf;
}

std::string heartbeat_address_text(uint64_t address) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%012llX", static_cast<unsigned long long>(address));
  return buf;
}

void gui_heartbeat_start(const std::string& version) {
  auto& s = state();
  if (s.writer.joinable()) return;
  s.version = version;
  s.heartbeat_path = program_file("_kv_heartbeat.txt");
  s.samples_path = program_file("_stall_samples.txt");
  gui_tick();
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.stop_writer = false;
  }
  s.writer = std::thread(writer_loop);
  stall_sampler_start();
}

void gui_heartbeat_stop() {
  auto& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.stop_sampler = true;
  }
  s.wake.notify_all();
  if (s.sampler.joinable()) s.sampler.join();
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.stop_writer = true;
  }
  s.wake.notify_all();
  if (s.writer.joinable()) s.writer.join();
}

void gui_tick() {
  auto& s = state();
  const int64_t now = now_ms();
  const int64_t last = s.last_tick_ms.load();
  if (last != 0) {
    const int64_t gap = now - last - kGuiTickIntervalMs;  // how long this tick was overdue
    if (gap > kStalledAgeMs) s.grace_until_ms = now + gap + kGraceExtraMs;
  }
  s.last_tick_days = now_local_days();
  s.last_tick_ms = now;
  ++s.tick_count;
}

int32_t gui_age_ms() {
  const int64_t last = state().last_tick_ms.load();
  if (last == 0) return 0;
  return int32_t(std::clamp<int64_t>(now_ms() - last - kGuiTickIntervalMs, 0, INT32_MAX));
}

bool gui_stalled_recently() { return gui_age_ms() > kStalledAgeMs || now_ms() < state().grace_until_ms.load(); }

int64_t gui_stall_grace_left_ms() { return std::max<int64_t>(0, state().grace_until_ms.load() - now_ms()); }

uint32_t gui_tick_count() { return state().tick_count; }

// While the GUI thread ticks, nothing can be a stall before its last tick is older than the
// threshold: the sampler sleeps until then instead of looking every period. The wait is
// bounded both ways, so a clock that jumps delays a sample by one period at most.
int32_t stall_sampler_wait_ms(int32_t gui_age) {
  const int64_t period = kSamplerPeriod.count();
  if (gui_age > kStallAgeMs) return int32_t(period);
  return int32_t(std::clamp<int64_t>(kStallAgeMs - gui_age + 1, period, kStallAgeMs));
}

bool stall_sampler_running() { return state().sampler.joinable(); }

std::string heartbeat_line() {
  auto& s = state();
  return heartbeat_time_text(now_local_days()) + "  ver=" + s.version +
         "  gui_tick=" + heartbeat_time_text(s.last_tick_days.load()) + "  gui_age_ms=" + std::to_string(gui_age_ms()) +
         "  ticks=" + std::to_string(s.tick_count.load()) + "  pid=" + std::to_string(getpid());
}

void gui_heartbeat_reset() {
  auto& s = state();
  s.last_tick_ms = 0;
  s.last_tick_days = 0;
  s.tick_count = 0;
  s.grace_until_ms = 0;
}

}  // namespace vz
