#include "base/util/async_text_file.h"

#include "base/util/background_thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
  bool failing = false;  // the last write failed: a hole is open
  async_write_loss hole;
};

// Reports of holes by key, under their own lock (the writer adds, the owners take).
std::mutex g_losses_lock;
std::unordered_map<int, std::vector<async_write_loss>> g_losses;

void report_loss(int key, const async_write_loss& loss) {
  std::lock_guard<std::mutex> g(g_losses_lock);
  g_losses[key].push_back(loss);
}

// The first field of the line that starts at `from`.
std::string first_field(const std::string& data, size_t from) {
  constexpr size_t kMaxField = 40;
  size_t end = data.find_first_of(",\r\n", from);
  if (end == std::string::npos) end = data.size();
  return data.substr(from, std::min(end - from, kMaxField));
}

void note_failed_write(int key, slot& s, const std::string& data, int error) {
  size_t lines = 0;
  size_t last_start = 0;
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i] == '\n') {
      ++lines;
      if (i + 1 < data.size()) last_start = i + 1;
    }
  const bool opens = !s.failing;
  if (opens) {
    s.failing = true;
    s.hole = async_write_loss{};
    s.hole.first_line = first_field(data, 0);
  }
  s.hole.lines += lines;
  s.hole.last_line = first_field(data, last_start);
  s.hole.error = error;
  if (opens) report_loss(key, s.hole);
}

void close_hole(int key, slot& s) {
  if (!s.failing) return;
  s.failing = false;
  s.hole.ended = true;
  report_loss(key, s.hole);
}

int open_file(const std::string& name, command_kind kind) {
  if (kind == command_kind::append) {
    int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Writes the whole of data, or nothing: a write that fails part way is cut back off the
// file, so that a full disk never leaves half a line. Returns 0 or the errno.
int write_all(int fd, const std::string& data) {
  const off_t before = ::lseek(fd, 0, SEEK_END);
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      if (before >= 0 && ::ftruncate(fd, before) == 0) ::lseek(fd, before, SEEK_SET);
      return error;
    }
    p += n;
    left -= size_t(n);
  }
  return 0;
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
      if (s.fd >= 0 && !c.data.empty()) {
        if (const int error = write_all(s.fd, c.data)) note_failed_write(c.key, s, c.data, error);
        else close_hole(c.key, s);
      }
      break;
    case command_kind::close:
      if (s.fd >= 0) ::close(s.fd);
      s.fd = -1;
      close_hole(c.key, s);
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
  // The line and its end go out in one write, so that a failed write loses whole lines.
  if (!open_) return 0;
  buffer_.append(text);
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

std::vector<async_write_loss> async_writer_take_losses(int key) {
  std::lock_guard<std::mutex> g(g_losses_lock);
  const auto it = g_losses.find(key);
  if (it == g_losses.end()) return {};
  std::vector<async_write_loss> out = std::move(it->second);
  g_losses.erase(it);
  return out;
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
