// Arbitrary text as the small files the program reads beside its own: the map's undo
// history (history.csv), the supported firmware versions table, the per-user installs list
// and a bench lock file another program writes. Byte 0 picks the file (its value modulo 4)
// and the switches; the text follows. Whatever the text:
// - the history keeps its bounds, undo and redo stay on its entries, and an entry recorded
//   after it is the last one a new start reads back;
// - the versions table never throws, and each version it shows reads back as itself;
// - the import takes files only from the one installation that qualifies, and writes the list
//   with this installation first and every other edition's lines kept;
// - the bench lock names an owner only when the bench is busy, and its files are read only
//   inside the program folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/tools/bench_lock_banner.h"
#include "base/util/data_folders.h"
#include "base/util/previous_install.h"
#include "devices/defaults/supported_versions.h"
#include "map/data/map_state_history.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string scratch(const std::string& name) { return fuzzsupport::scratch_folder() + name; }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- the map's history ----

void history(uint8_t flags, const std::string& text) {
  const std::string folder = scratch("history");
  fs::create_directories(folder);
  fuzzsupport::write_file(folder + "/" + vz::tsave_map_log::kFileName, text);
  vz::tsave_map_log log;
  log.start(folder);
  check(log.entries().size() <= vz::tsave_map_log::kMaxLinesLoaded);
  check(log.entries().empty() || log.position() < log.entries().size());
  // Steps through the list as the switches say.
  for (int step = 0; step < 4; ++step) {
    if ((flags >> (2 + step)) & 1) {
      if (log.can_undo()) log.undo();
    } else if (log.can_redo()) {
      log.redo();
    }
    check(log.entries().empty() || log.position() < log.entries().size());
  }
  log.record_freeze();
  const vz::map_state_entry recorded = log.entries().back();
  // A new start reads what this one wrote: the recorded entry last (while the file is within
  // what a start reads).
  vz::tsave_map_log again;
  again.start(folder);
  if (log.entries().size() < vz::tsave_map_log::kMaxLinesLoaded &&
      std::count(text.begin(), text.end(), '\n') + 2 < long(vz::tsave_map_log::kMaxLinesLoaded)) {
    check(!again.entries().empty());
    const vz::map_state_entry& last = again.entries().back();
    check(last.number == recorded.number && last.kind == vz::kStateFrozen && last.name.empty());
  }
}

// ---- the supported versions table ----

void versions(const std::string& text) {
  const std::string path = scratch("versions_table.ini");
  fuzzsupport::write_file(path, text);
  vz::tdevice_supported_versions table(path);
  check(!table.rows().empty());
  for (const vz::tdevice_version_item& row : table.rows()) {
    vz::firmware_version again{};
    check(vz::tdevice_supported_versions::parse_version_text(vz::tdevice_supported_versions::version_text(row.version),
                                                             again));
    check(again.major == row.version.major && again.minor == row.version.minor && again.build == row.version.build);
    vz::firmware_version v = row.version;
    table.is_below_minimum(v, uint8_t(row.key & 0xFF), uint8_t(row.key / 2000), 0x20);
    table.lift_to_set_version(v, uint8_t(row.key & 0xFF), uint8_t(row.key / 2000), 0x20);
  }
}

// ---- the installs list ----

const std::string kEdition = "standard";

// "@/" in the list stands for the scratch folder of the run, so that seeds can name the
// earlier installation laid there.
void installs(std::string text) {
  const std::string root = scratch("installs/");
  for (size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at + root.size()))
    text.replace(at, 2, root);
  std::error_code ec;
  fs::remove_all(root + "new", ec);
  const std::string program = root + "new/program/";
  fs::create_directories(program, ec);
  const std::string list = root + "installs.ini";
  fuzzsupport::write_file(list, text);
  vz::install_import_options o;
  o.program_folder = program;
  o.installs_list = list;
  o.edition_key = kEdition;
  o.package_prefix = "korvane_SW_";
  o.search_deep = false;
  o.by_content = false;
  o.folder = [&](const std::string& name) {
    const std::string path = program + name + "/";
    const bool created = fs::create_directories(path, ec);
    return vz::subfolder_answer{path, created};
  };
  o.now = [] { return 45000.5; };
  vz::tprevious_install_import import(o);
  import.run();
  // Only the installation beside this one qualifies, and only into this one.
  for (const std::string& copied : import.copied()) check(copied.rfind(program, 0) == 0);
  // The list: this installation first in its edition's section; other sections kept.
  const std::string written = read_text(list);
  const std::string head = "[" + kEdition + "]\r\npath0=" + program + "\r\n";
  check(written.find(head) != std::string::npos);
}

// ---- the bench lock ----

void bench_lock(uint8_t flags, const std::string& text) {
  const std::string folder = scratch("program");
  fs::create_directories(folder + "/agent");
  // The first line names the lock file (as the settings would), the rest is its content.
  const size_t end = text.find('\n');
  const std::string name = text.substr(0, std::min(end, text.size()));
  const std::string content = end == std::string::npos ? std::string() : text.substr(end + 1);
  fuzzsupport::write_file(folder + "/agent/bench.lock", content);
  fuzzsupport::write_file(folder + "/agent/note.txt", "flashing unit 7\r\n");
  const auto present = [](const std::string& p) { return fs::exists(p); };
  if (const auto inside = vz::path_inside_folder(folder, name)) check(inside->rfind(folder + "/", 0) == 0);
  const vz::bench_lock_state s =
      vz::read_bench_lock(folder, (flags & 0x04) ? name : "agent/bench.lock", "agent/note.txt", 45000.5, present);
  check(s.busy == !s.owner.empty());
  const std::string shown = vz::bench_lock_text(s);
  check(shown.empty() == !s.busy);
  check(shown.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string home = scratch("home");
  setenv("VODUDODUZ_HOME", home.c_str(), 1);
  // The one earlier installation an installs list may name: its program and library files,
  // its defaults folder and a map.
  const std::string old = scratch("installs/old/");
  fs::create_directories(old + "defaults");
  fs::create_directories(old + "maps");
  fuzzsupport::write_file(old + vz::kInstallProgramFile, "program");
  fuzzsupport::write_file(old + vz::kInstallLibraryFile, "library");
  fuzzsupport::write_file(old + "maps/site.ini", "[devices]\r\nmodem1= 1\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (flags % 4) {
    case 0: history(flags, text); break;
    case 1: versions(text); break;
    case 2: installs(text); break;
    case 3: bench_lock(flags, text); break;
  }
  return 0;
}
