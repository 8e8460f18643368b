/*
 * Compares the size of the loaded hex image with what the target accepts and, when it is too big,
 * puts a companion file in its place before the write starts. fw_two_stage_probe and
 * fw_two_stage_enter use the same size test and path rule, so the note shown in advance matches
 * what the start will do. The probe changes no state, while enter loads the file, rewrites the
 * extent and moves the shared record from none to first. The later states are read here but not
 * set.
 */
#include "firmware/fw_two_stage.h"

#include <filesystem>

#include "base/strings/string_table.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_image.h"
#include "firmware/fw_links.h"
#include "firmware/fw_start.h"

namespace vz {

namespace {

// Counted in 32-byte blocks: 0x3800 is 14336 blocks or 458752 bytes, 0x2800 is 10240 blocks or
// 327680 bytes.
constexpr int32_t kBlocksWide = 0x3800;
constexpr int32_t kBlocksNarrow = 0x2800;
constexpr int32_t kNoLimit = 0x7FFFFFFF;
constexpr uint16_t kWideImageBit = 0x0400;  // bit 2 of the hardware code word's second byte

// The error_code overload turns a failing lookup into false instead of an exception; a folder of
// that name is false too.
bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Rounds up, so 32 bytes give 63 / 32 = 1 block and 33 bytes give 64 / 32 = 2. Both callers have
// ruled out start >= end before.
int32_t block_count_of(int32_t start, int32_t end) { return (end - start + 31) / 32; }

// Lets window messages through while the intermediate file loads.
class pumping_progress : public fw_load_progress {
 public:
  void lines_read(int32_t, int32_t) override { fw_process_messages(); }
};

// Returns false in every case so that fw_two_stage_enter can return the call itself. It runs
// before the window is switched to the intermediate file, so the path reported is that of the full
// image.
bool refuse(const std::string& reason) {
  fw_window_link& window = *fw_links().window;
  const std::string file = window.file_path();
  fw_start_state().refusal_text = reason + " | " + file;
  trobot_vodudoduz_parameters* target = window.target();
  fw_links().flash->flash_refused(target ? device_display_name(target) : std::string(), reason);
  window.show_error_note(reason + " " + ml_string(s_fwuf_bridge_alt) + " (" + file + ")");
  window.back_to_file_select();
  return false;
}

}  // namespace

fw_two_stage_record& fw_two_stage() {
  static fw_two_stage_record record;
  return record;
}

int32_t fw_block_limit(const trobot_vodudoduz_parameters* device) {
  // A null device and types outside 56 to 59 get the no-limit value, which no block count can
  // exceed.
  if (!device || device->type_code < 56 || device->type_code > 59) return kNoLimit;
  return (device->hardware_code & kWideImageBit) ? kBlocksWide : kBlocksNarrow;
}

bool fw_needs_two_stages(int32_t block_count) {
  fw_window_link& window = *fw_links().window;
  const trobot_vodudoduz_parameters* target = window.target();
  if (!target) return false;
  // The comparison is strict: an image of exactly the limit still goes in one stage.
  if (fw_block_limit(target) < block_count) return true;
  if (!window.update_all_checked()) return false;
  bool needed = false;
  if (trobots_list* list = robots_list()) {
    list->for_each_device([&](trobot_vodudoduz_parameters& d) {
      // One narrower awake device is enough to send the whole group through two stages. With 12000
      // blocks a wide target (14336) would take the image directly, but a narrow one of the same
      // type (10240) would not.
      if (!needed && d.is_awake() && d.type_code == target->type_code && fw_block_limit(&d) < block_count)
        needed = true;
    });
  }
  return needed;
}

std::string fw_intermediate_path(const std::string& full_image_path) {
  // Either slash is accepted and the one found is reused: "fw\a.hex" becomes
  // "fw\intermediate\a_intermediate.hex". A bare "a.hex" gets a forward slash.
  const size_t slash = full_image_path.find_last_of("/\\");
  const char separator = slash == std::string::npos ? '/' : full_image_path[slash];
  const std::string folder = slash == std::string::npos ? std::string() : full_image_path.substr(0, slash + 1);
  const std::string name = full_image_path.substr(folder.size());
  // The search covers the name without its folder, so a dot in a folder name is not taken for the
  // extension.
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  return folder + "intermediate" + separator + stem + "_intermediate" + ext;
}

bool fw_two_stage_enter(int32_t& start, int32_t& end) {
  fw_two_stage_record& ts = fw_two_stage();
  // Any state but none passes straight through, so the start of the full image in stage 2 is not
  // turned back into stage 1.
  if (ts.state != fw_two_stage_none || fw_start_state().write_mode != fw_mode_hex || start >= end) return true;
  if (!fw_needs_two_stages(block_count_of(start, end))) return true;
  fw_window_link& window = *fw_links().window;
  const std::string full = window.file_path();
  const std::string intermediate = fw_intermediate_path(full);
  if (!file_exists(intermediate)) return refuse(ml_string(s_fwuf_bridge_missing));
  pumping_progress progress;
  if (!fw_hex_load(program_fw_image(), intermediate, &progress).ok) return refuse(ml_string(s_fwuf_bridge_bad_file));
  // The record changes only after the load succeeded; a refusal above leaves the state at none.
  ts.full_file_name = full;
  ts.intermediate_file_name = intermediate;
  ts.state = fw_two_stage_first;
  ts.stage2_failure_text.clear();
  // The caller's start and end still describe the full image and must be replaced by the extent of
  // the one just loaded.
  fw_image_extent(start, end);
  window.set_file(intermediate);
  window.set_stage_caption(ml_string(s_fwuf_bridge_stage1_head) + ": " + fw_file_name_without_folder(intermediate));
  window.set_update_label(ml_string(s_fwuf_bridge_stage1));
  return true;
}

bool fw_two_stage_active() {
  // Stage 2 does not count as active here, although fw_two_stage_prefix still marks it.
  const fw_two_stage_value s = fw_two_stage().state;
  return s == fw_two_stage_first || s == fw_two_stage_waiting;
}

int32_t fw_two_stage_probe(std::string& path) {
  path.clear();
  fw_window_link& window = *fw_links().window;
  if (!window.target() || !window.exists() || fw_start_state().write_mode != fw_mode_hex) return 0;
  const std::string file = window.file_path();
  if (file.empty()) return 0;
  int32_t start = 0, end = 0;
  fw_image_extent(start, end);
  if (start >= end || !fw_needs_two_stages(block_count_of(start, end))) return 0;
  // The path is filled in for result 2 as well, so that the caller can name the missing file; with
  // result 0 it stays empty.
  path = fw_intermediate_path(file);
  return file_exists(path) ? 1 : 2;
}

void fw_two_stage_note() {
  fw_window_link& window = *fw_links().window;
  std::string path;
  const std::string notice = ml_string(s_fwuf_bridge_notice);
  switch (fw_two_stage_probe(path)) {
    case 1:
      window.show_note(notice);
      break;
    case 2:
      window.show_error_note(ml_string(s_fwuf_bridge_missing) + " " + ml_string(s_fwuf_bridge_alt) + " (" + path +
                             ")");
      break;
    default:
      // Clears the note only when it is this notice, so a note with another text stays.
      if (window.note_text() == notice) window.clear_note();
      break;
  }
}

std::string fw_two_stage_prefix() {
  switch (fw_two_stage().state) {
    case fw_two_stage_first:
    case fw_two_stage_waiting:
      return "INTERMEDIATE 1/2 - ";
    case fw_two_stage_second:
      return "FULL 2/2 - ";
    default:
      return {};
  }
}

}  // namespace vz
