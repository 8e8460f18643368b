#include "tessaro/transport/traffic_log.h"

#include <sys/stat.h>

#include <cerrno>

#include "tessaro.h"
#include "tessaro/core/library_folder.h"

namespace tessaro {

traffic_log& traffic_log::instance() {
  static traffic_log log;
  return log;
}

std::string traffic_log::file_path() {
  std::string folder = library_folder();
  std::string logs = folder + "/logs";
  if (mkdir(logs.c_str(), 0755) == 0 || errno == EEXIST) folder = logs;
  return folder + "/err_traffic.log";
}

void traffic_log::append_locked(const std::string& text) {
  if (!file_) return;  // an unopenable log is retried on the next start, never fatal
  std::string line = local_date_time_text() + ": " + text + "\r\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

void traffic_log::write(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  if (!open_) {
    file_ = std::fopen(file_path().c_str(), "ab");
    open_ = true;
  }
  append_locked(text);
}

void traffic_log::write_cond(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  if (open_) append_locked(text);
}

void traffic_log::stop() {
  std::lock_guard<std::mutex> g(lock_);
  if (open_) {
    append_locked("stop");
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  open_ = false;
}

bool traffic_log::is_open() const {
  std::lock_guard<std::mutex> g(lock_);
  return open_;
}

std::string from_length_prefixed(const uint8_t* text) {
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace tessaro

using tessaro::traffic_log;

extern "C" {
void write_err_traffic_to_log(const uint8_t* text) {
  traffic_log::instance().write(tessaro::from_length_prefixed(text));
}
void write_err_traffic_to_log_cond(const uint8_t* text) {
  traffic_log::instance().write_cond(tessaro::from_length_prefixed(text));
}
void write_err_traffic_start(void) { traffic_log::instance().start(); }
void write_err_traffic_stop(void) { traffic_log::instance().stop(); }
}
