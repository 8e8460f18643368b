// Arbitrary text as the small files that name other files: a mobile beacon's icon file and
// device file (in the icons folder), and the device search's list of radio profiles (in the
// profiles folder). Whatever the text: a file read names only a file inside its own folder,
// its numbers stay within their limits, and the profile list's paths all lie in the
// profiles folder and name files there.
//
// Input: byte 0 (modulo 3: 0 an icon file, 1 a device file, 2 the profile list), then the
// file's text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/util/data_folders.h"
#include "diagnostics/radiostat/rf_search.h"
#include "map/files/rovik_icon_files.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The profiles folder with two profiles, one in a subfolder, and a file beside the folder
// that no line may reach.
const std::string& profiles_folder() {
  static const std::string folder = [] {
    const std::string root = fuzzsupport::scratch_folder();
    std::filesystem::create_directories(root + "profiles/sub");
    for (const char* name : {"profiles/a.ini", "profiles/sub/b.ini", "outside.ini"})
      fuzzsupport::write_file(root + name, reinterpret_cast<const uint8_t*>("x"), 1);
    return root + "profiles/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] % 3;
  const std::string path = kind == 2 ? profiles_folder() + vz::kSearchListFile
                                     : fuzzsupport::scratch_folder() + (kind == 0 ? "icon.mif" : "3.ini");
  fuzzsupport::write_file(path, data + 1, size - 1);

  std::string error;
  if (kind == 0) {
    vz::rovik_icon_record r;
    if (vz::read_rovik_icon_file(path, r, error)) {
      check(vz::is_bare_file_name(r.image_file));
      check(r.scale >= 1 && r.scale <= 500 && r.transparency >= 0 && r.transparency <= 100);
    } else {
      check(!error.empty());
    }
  } else if (kind == 1) {
    vz::rovik_device_record r;
    if (vz::read_rovik_device_file(path, r, error)) check(vz::is_bare_file_name(r.icon_file));
    else check(!error.empty());
  } else {
    const vz::search_list list = vz::read_search_list(profiles_folder());
    const std::filesystem::path folder = std::filesystem::path(profiles_folder()).lexically_normal();
    for (const std::string& p : list.paths) {
      const std::string normal = std::filesystem::path(p).lexically_normal().string();
      check(normal.rfind(folder.string(), 0) == 0);
      std::error_code ec;
      check(std::filesystem::is_regular_file(p, ec));
    }
  }
  std::remove(path.c_str());
  return 0;
}
