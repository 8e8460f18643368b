#include "base/util/async_text_file.h"

#include "base/util/background_thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vz {

namespace {

constexpr size_t kBufferSize = 4096;
constexpr uint64_t kDefaultBacklogCap = uint64_t(1) << 26;  // 64 MiB

enum class command_kind : uint8_t { create = 1, append = 2, write = 3, close = 4 };

struct command {
  int key;
  command_kind kind;
  std::string data;  // the file name for create and append, the bytes for write
};

// Everything the producers and the writer thread share. Heap-held so that a writer
// that does not finish at exit can keep it.
struct writer_state {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<command> queue;
  uint64_t pending = 0;
  bool stop = false;
  bool held = false;
  std::atomic<bool> finished{false};
  std::thread thread;
};

std::mutex g_start_lock;  // guards g_state itself
writer_state* g_state = nullptr;
std::atomic<int> g_key_counter{0};
std::atomic<uint64_t> g_dropped{0};
std::atomic<uint64_t> g_cap{kDefaultBacklogCap};

struct slot {
  int fd = -1;
};

int open_file(const std::string& name, command_kind kind) {
  if (kind == command_kind::append) {
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void write_all(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // write errors cost the bytes, nothing else
    p += n;
    left -= size_t(n);
  }
}

void perform(std::unordered_map<int, slot>& slots, const command& c) {
  slot& s = slots[c.key];
  switch (c.kind) {
    case command_kind::create:
    case command_kind::append:
      if (s.fd >= 0) ::close(s.fd);
      s.fd = open_file(c.data, c.kind);
      break;
    case command_kind::write:
      if (s.fd >= 0 && !c.data.empty()) write_all(s.fd, c.data);
      break;
    case command_kind::close:
      if (s.fd >= 0) ::close(s.fd);
      s.fd = -1;
      break;
  }
}

void writer_run(writer_state* st) {
  std::unordered_map<int, slot> slots;
  for (;;) {
    std::vector<command> batch;
    {
      std::unique_lock<std::mutex> g(st->lock);
      if (!st->held) batch.swap(st->queue);
      if (batch.empty()) {
        // Leaves only when a take finds nothing, so all queued before the stop is written.
        if (st->stop) break;
        st->wake.wait_for(g, std::chrono::milliseconds(200));
        continue;
      }
    }
    uint64_t written = 0;
    for (const command& c : batch) {
      perform(slots, c);
      if (c.kind == command_kind::write) written += c.data.size();
    }
    std::lock_guard<std::mutex> g(st->lock);
    st->pending -= written;
  }
  for (auto& [key, s] : slots)
    if (s.fd >= 0) ::close(s.fd);
  st->finished = true;
}

// Called with g_start_lock held: the state lives at least until that lock is released,
// because shutdown unhooks it under the same lock before stopping it.
writer_state* writer_locked() {
  if (!g_state) {
    g_state = new writer_state;
    g_state->thread = std::thread(writer_run, g_state);
  }
  return g_state;
}

void enqueue(int key, command_kind kind, std::string data) {
  std::lock_guard<std::mutex> life(g_start_lock);
  writer_state* st = writer_locked();
  {
    std::lock_guard<std::mutex> g(st->lock);
    if (kind == command_kind::write) {
      if (st->pending + data.size() > g_cap.load()) {
        ++g_dropped;
        return;
      }
      st->pending += data.size();
    }
    st->queue.push_back({key, kind, std::move(data)});
  }
  st->wake.notify_one();
}

// Drains the writer when the program ends without an explicit shutdown.
struct writer_finaliser {
  ~writer_finaliser() { async_writer_shutdown(); }
} g_finaliser;

}  // namespace

async_text_file::~async_text_file() {
  if (open_) close();
}

void async_text_file::assign(const std::string& file_name) {
  if (open_) close();
  {
    std::lock_guard<std::mutex> life(g_start_lock);
    writer_locked();
  }
  name_ = file_name;
  key_ = ++g_key_counter;
  buffer_.clear();
}

int async_text_file::rewrite() {
  if (open_) close();
  enqueue(key_, command_kind::create, name_);
  open_ = true;
  return 0;
}

int async_text_file::append() {
  if (open_) close();
  enqueue(key_, command_kind::append, name_);
  open_ = true;
  return 0;
}

int async_text_file::reset() { return kIoAccessDenied; }

int async_text_file::write(std::string_view text) {
  if (!open_) return 0;
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) write_out();
  return 0;
}

int async_text_file::writeln(std::string_view text) {
  write(text);
  return write("\r\n");
}

int async_text_file::flush() {
  if (open_) write_out();
  return 0;
}

int async_text_file::close() {
  if (!open_) return 0;
  write_out();
  enqueue(key_, command_kind::close, {});
  open_ = false;
  return 0;
}

void async_text_file::write_out() {
  if (buffer_.empty()) return;
  enqueue(key_, command_kind::write, std::move(buffer_));
  buffer_.clear();
}

void async_writer_shutdown() {
  writer_state* st = nullptr;
  {
    std::lock_guard<std::mutex> life(g_start_lock);
    st = g_state;
    g_state = nullptr;  // a later binding starts a new writer
  }
  if (!st) return;
  {
    std::lock_guard<std::mutex> g(st->lock);
    st->stop = true;
    st->held = false;
  }
  st->wake.notify_one();
  // A writer still busy on a hanging disk keeps its state.
  if (finish_or_abandon(st->thread, st->finished, std::chrono::milliseconds(9999), std::chrono::milliseconds(20)))
    delete st;
}

uint64_t async_writer_dropped_writes() { return g_dropped.load(); }

uint64_t async_writer_pending_bytes() {
  std::lock_guard<std::mutex> life(g_start_lock);
  if (!g_state) return 0;
  std::lock_guard<std::mutex> g(g_state->lock);
  return g_state->pending;
}

void async_writer_set_backlog_cap(uint64_t bytes) { g_cap = bytes; }

void async_writer_hold(bool held) {
  std::lock_guard<std::mutex> life(g_start_lock);
  writer_state* st = writer_locked();
  {
    std::lock_guard<std::mutex> g(st->lock);
    st->held = held;
  }
  st->wake.notify_one();
}

}  // namespace vz
