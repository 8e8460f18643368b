#include "automation/journal/events_journal.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "base/util/program_folder.h"
#include "base/util/whole_write.h"

namespace vz {

namespace {

// Set when the journal ends with the process: a line from a later destructor is dropped.
std::atomic<bool> g_journal_gone{false};

// The journal is only ever appended to the program folder's own file: never through a
// symbolic link, never to a file that also has a name elsewhere (a hard link), so no one
// who can write the folder can make the program append to a file outside it. Such a
// journal is left alone and the refusal told on the standard error once.
int open_journal_file() {
  static std::atomic<bool> told{false};
  const std::string path = program_file("_kv_events.txt");
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
  std::string refusal;
  struct stat st {};
  if (fd < 0) {
    if (errno == ELOOP) refusal = "is a symbolic link";
  } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refusal = "is not a regular file";
  } else if (st.st_nlink != 1) {
    refusal = "has another name outside it (a hard link)";
  } else {
    told = false;
    return fd;
  }
  if (fd >= 0) ::close(fd);
  if (!refusal.empty() && !told.exchange(true))
    std::fprintf(stderr, "JOURNAL: %s %s - journal lines are not written\n", path.c_str(), refusal.c_str());
  return -1;
}

class tevents_journal {
 public:
  ~tevents_journal() {
    finish();
    g_journal_gone = true;
  }

  void add(const std::string& text) {
    try {
      std::lock_guard<std::mutex> hold(lock_);
      if (pending_.size() >= kJournalPendingLimit) {
        ++dropped_;
        return;
      }
      // The stamp is taken under the lock: stamps in the file never go backwards.
      const time_t now = std::time(nullptr);
      if (now != stamp_second_) {
        stamp_second_ = now;
        stamp_ = journal_stamp(now) + "  ";
      }
      pending_.push_back(stamp_ + text);
      if (!writer_.joinable()) start_writer();
    } catch (...) {
      // A caller never sees an error from the journal.
    }
  }

  void flush() {
    std::vector<std::string> batch;
    uint64_t dropped = 0;
    {
      std::lock_guard<std::mutex> hold(lock_);
      batch.swap(pending_);
      dropped = dropped_;
      dropped_ = 0;
    }
    if (dropped > 0)
      batch.push_back(journal_stamp(std::time(nullptr)) + "  JOURNAL: " + std::to_string(dropped) +
                      " lines dropped (more than " + std::to_string(kJournalPendingLimit) + " were waiting)");
    if (batch.empty()) return;
    // The file is written outside the lock; a batch that cannot be written is lost.
    const int fd = open_journal_file();
    if (fd < 0) return;
    std::string text;
    for (const std::string& line : batch) text += line + "\r\n";
    write_whole(fd, text);
    ::close(fd);
  }

  void finish() {
    std::thread writer;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
      writer.swap(writer_);
    }
    wake_.notify_all();
    if (writer.joinable()) writer.join();
    flush();
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = false;
  }

  size_t pending() {
    std::lock_guard<std::mutex> hold(lock_);
    return pending_.size();
  }

 private:
  // Called under the lock.
  void start_writer() {
    stop_ = false;
    writer_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "tevents_writer");
      std::unique_lock<std::mutex> hold(lock_);
      while (!stop_) {
        wake_.wait_for(hold, std::chrono::milliseconds(kJournalFlushPeriodMs), [this] { return stop_; });
        if (stop_) break;
        hold.unlock();
        flush();
        hold.lock();
      }
    });
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<std::string> pending_;
  uint64_t dropped_ = 0;
  std::thread writer_;
  bool stop_ = false;
  time_t stamp_second_ = -1;
  std::string stamp_;
};

tevents_journal& journal_instance() {
  static tevents_journal journal;
  return journal;
}

}  // namespace

std::string journal_stamp(int64_t epoch_seconds) {
  const time_t t = time_t(epoch_seconds);
  struct tm local {};
  localtime_r(&t, &local);
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

void events_journal_add(const std::string& text) {
  if (!g_journal_gone) journal_instance().add(text);
}
void events_journal_write(const std::string& text) { events_journal_add(text); }
void events_journal_flush() {
  if (!g_journal_gone) journal_instance().flush();
}
void events_journal_finish() {
  if (!g_journal_gone) journal_instance().finish();
}
size_t events_journal_pending() { return g_journal_gone ? 0 : journal_instance().pending(); }

}  // namespace vz
