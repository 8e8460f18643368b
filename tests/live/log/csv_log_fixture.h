// A CSV log unit writing into a temporary folder, a host that hands out a real map file
// and counts what the log asks of it, and readers of the files the writer thread wrote.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/state/global_state.h"
#include "base/util/async_text_file.h"
#include "live/live_fixture.h"
#include "live/log/csv_log.h"
#include "support/temp_folder.h"

namespace livetest {

class fake_log_host : public vz::csv_log_host {
 public:
  std::string map_file_for_header(const std::string& wish) override {
    ++header_asks;
    return wish.empty() ? map_file : wish;
  }
  void map_notice(const std::string& text, int32_t, uint32_t, int32_t) override { notices.push_back(text); }
  void new_log_event() override {
    ++new_log_events;
    if (reenter) reenter->new_file({});
  }
  std::string last_linked_map_file() override { return linked; }
  void clear_last_linked_map_file() override { linked.clear(); }
  void map_link_due_in_a_second() override { ++links_due; }

  std::string map_file;
  std::string linked;
  vz::log_file_context* reenter = nullptr;
  int header_asks = 0, new_log_events = 0, links_due = 0;
  std::vector<std::string> notices;
};

class csv_log_test : public live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    vz::set_app_closing(false);
    // No header unless a test gives a map file.
    unit = std::make_unique<vz::csv_log_unit>();
    unit->stream_log.set_folder(dir.file("logs"));
    unit->debug_log.set_folder(dir.file("debug"));
    std::filesystem::create_directories(dir.file("logs"));
    std::filesystem::create_directories(dir.file("debug"));
    unit->stream_log.set_host(&host);
    unit->debug_log.set_host(&host);
    vz::live_links().log = unit.get();
  }
  void TearDown() override {
    unit.reset();
    vz::async_writer_shutdown();
    vz::set_app_closing(false);
    live_test::TearDown();
  }
  // The record lines of a file after the writer has written everything queued.
  static std::vector<std::string> lines_of(const std::string& path) {
    vz::async_writer_shutdown();
    const std::string text = testsupport::read_file(path);
    std::vector<std::string> out;
    for (size_t from = 0; from < text.size();) {
      const size_t end = text.find("\r\n", from);
      if (end == std::string::npos) {
        out.push_back(text.substr(from));
        break;
      }
      out.push_back(text.substr(from, end - from));
      from = end + 2;
    }
    return out;
  }
  std::vector<std::string> files(const std::string& sub = "logs") const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.file(sub))) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // A line of type 61 whose submap number tells the lines apart; t in seconds from now.
  void log_at(double seconds_from_now, int32_t tag) {
    unit->stream_cache.insert(vz::freeze_submap_item(vz::live_now() + seconds_from_now / 86400.0, tag, false));
  }
  static std::vector<std::string> tags(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      const size_t a = l.find(",61,");
      if (a != std::string::npos) out.push_back(l.substr(a + 4, l.rfind(',') - a - 4));
    }
    return out;
  }

  testsupport::temp_folder dir;
  fake_log_host host;
  std::unique_ptr<vz::csv_log_unit> unit;
};

}  // namespace livetest
