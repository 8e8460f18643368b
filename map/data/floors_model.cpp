#include "map/data/floors_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "base/settings/global_params.h"
#include "base/settings/settings_readers.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "base/util/replace_file.h"
#include "map/data/map_file_reader.h"
#include "map/layers/floor_plan_layer.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

constexpr double kWriteDelayS = 2.0;
// Clock values passed to the click handlers are in days: 86400 s / 144000 = 0.6 s.
constexpr double kReselectDays = 1.0 / 144000;  // 0.6 s
// In millimetres; a floor whose base is at or below this level cannot carry the top floor plan.
constexpr int64_t kLowestTopLevel = -100500000;
constexpr const char* kFloorplanSection = "floorplan";
constexpr const char* kFloorsSection = "floors";

// The error_code overload turns a failed lookup into false instead of an exception. A folder does
// not count as a file.
bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::u8path(path), ec);
}

// Drops spaces and control characters, the byte values below 33, from both ends. The unsigned cast
// matters for UTF-8 names: their bytes from 128 up would be negative as signed chars and would be
// cut off. A blank string comes back empty.
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
  return s.substr(b, e - b);
}

std::string metres(int64_t mm) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f", double(mm) / 1000.0);
  return buf;
}

// A floor plan's keys as read from a section, checked before anything is applied.
struct plan_keys {
  std::string file;  // inside the floor-plans folder; empty: nothing named
  int version = 0;
  // Unset when the section has no such key; the layer then keeps the value it was made with.
  std::optional<double> shift_x, shift_y, scale;
};

// The placement keys carry no floor prefix in the older layout, so a section holding several
// floor plans repeats them; the prefixed copy, when present, is the floor's own.
std::optional<double> placement_key(map_key_reader& r, const std::string& prefix, const char* key) {
  if (r.present(prefix + key)) return r.number(prefix + key);
  return r.number(key);
}

// Reads one floor's lines; false with the reader's error when a key is malformed.
bool read_plan_keys(const tlstring_inifile& ini, map_key_reader& r, const std::string& prefix, plan_keys& out) {
  // A floor without a FILE key is no error, and out stays untouched. Callers therefore test for
  // the key again before applying, or such a floor would lose its present plan to an empty record.
  if (!r.present(prefix + "FILE")) return true;
  bool found = false;
  const std::string name = trimmed(ini.get_str(r.section(), prefix + "FILE", found));
  std::optional<int64_t> v =
      r.present(prefix + "floorplan_version") ? r.integer(prefix + "floorplan_version") : r.integer("floorplan_version");
  // An absent version, or one outside 0..1000, becomes 0.
  out.version = v && *v >= 0 && *v <= 1000 ? int(*v) : 0;
  out.shift_x = placement_key(r, prefix, "shift_x_m");
  out.shift_y = placement_key(r, prefix, "shift_y_m");
  out.scale = placement_key(r, prefix, "scale_pixels_per_m");
  // One check covers the version and all placement keys read above.
  if (!r.ok()) return false;
  // A FILE key with a blank value leaves the name empty, which apply_plan_keys() takes as an order
  // to remove the picture.
  out.file = name.empty() ? std::string() : floorplan_path_in_folder(name);
  return true;
}

void apply_plan_keys(tfloorplan_item& item, const plan_keys& k) {
  // Set before load_image(), because that passes the item's version on to the new layer.
  item.version = k.version;
  if (k.file.empty()) return item.free_image();  // no usable name: no picture
  // load_image() has already freed the old picture, so a failure here leaves the floor without
  // one.
  if (!item.load_image(k.file)) return;
  tdrawitem_raster_layer& layer = *item.layer();
  if (k.shift_x && std::isfinite(*k.shift_x)) layer.shift_x_m = *k.shift_x;
  if (k.shift_y && std::isfinite(*k.shift_y)) layer.shift_y_m = *k.shift_y;
  // A zero, negative or non-finite scale is ignored and the layer keeps its own; the shifts only
  // need to be finite.
  if (k.scale && std::isfinite(*k.scale) && *k.scale > 0) layer.pixels_per_m = *k.scale;
  if (item.version > 1) layer.reference_scale = 1;
  // Comes after all the placement fields, so that the transform is worked out from the final
  // values.
  layer.update_transform();
}

// The text for both kinds of saved .dsf file. Without a picture the section has no keys, so
// loading it back changes nothing.
std::string section_text(const tfloor& f) {
  map_file_lines out;
  out.write_section(kFloorplanSection);
  f.plan().write_lines(out, f.name());
  return out.text();
}

// Compares byte by byte. The four-iterator form of std::equal also finds files of different length
// unequal, even when one begins with the other. A file that cannot be opened counts as different,
// which makes the caller choose another name.
bool same_content(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

}  // namespace

std::string floorplan_picture_in_folder(const std::string& path, std::string& error) {
  const fs::path source = fs::u8path(path);
  const fs::path folder = fs::u8path(floorplans_folder());
  std::error_code ec;
  if (!file_exists(path)) {
    error = "File not found: " + path;
    return {};
  }
  // Compares the folders on disk, not their spelling, so another way of writing the same path is
  // recognised. If the folder does not exist yet the test is false and the next line creates it.
  if (fs::equivalent(source.parent_path(), folder, ec)) return path;
  fs::create_directories(folder, ec);
  fs::path target = folder / source.filename();
  // Stops at a free name or at a file with the same content. With a different plan.png already
  // there, plan_1.png is tried, then plan_2.png; picking the same picture twice reuses the first
  // copy.
  for (int n = 1; fs::exists(target, ec) && !same_content(source, target); ++n)
    target = folder / (source.stem().string() + "_" + std::to_string(n) + source.extension().string());
  // A target that exists at this point has the same content, so nothing is copied.
  if (!fs::exists(target, ec) && !fs::copy_file(source, target, ec)) {
    error = "The picture " + path + " could not be copied to the floor plans folder: " + ec.message();
    return {};
  }
  return target.string();
}

// Defined here because destroying the returned pointer needs the full layer type, which the header
// only declares.
std::unique_ptr<tdrawitem_raster_layer> floor_plan_host_stand_in::make_layer(QImage, int) { return nullptr; }

// ---- tfloorplan_item ----

tfloorplan_item::tfloorplan_item(tfloor& floor) : glued(gparams().floorplan_glued), floor_(floor) {}

// Also kept out of the header, since layer_ can only be destroyed where the layer type is
// complete.
tfloorplan_item::~tfloorplan_item() = default;

bool tfloorplan_item::load_image(const std::string& path) {
  // Freed before anything can fail, so every false return leaves the item without a picture.
  free_image();
  std::string name = path;
  if (!file_exists(name)) name = floorplan_path_in_folder(name);
  // A missing file fails silently; only a picture that cannot be decoded is reported.
  if (!file_exists(name)) return false;
  QImage picture;
  std::string error;
  floor_plan_host& host = floor_.owner().host();
  if (!decode_floor_plan_picture(name, picture, error)) {
    host.report(error);
    return false;
  }
  layer_ = host.make_layer(std::move(picture), version);
  // Without a map view the host makes no layer. The file name is stored only after this test, so a
  // non-empty file() goes with a loaded layer.
  if (!layer_) return false;
  file_ = name;
  return true;
}

void tfloorplan_item::free_image() {
  tfloors& owner = floor_.owner();
  // Keeps top_ from pointing at an item with no layer. It also makes the next top_floorplan() see
  // a change when this item gets a new picture, so the new layer's transform is updated.
  if (owner.top_ == this) owner.top_ = nullptr;
  layer_.reset();
  file_.clear();
}

void tfloorplan_item::set_selected(bool on) {
  selected = on;
  // Selecting a plan ends the submap selection; tfloors::set_floorplans_selected() sets the flag
  // directly and does not do this.
  if (on) floor_.owner().host().deselect_submap();
}

void tfloorplan_item::write_lines(map_file_lines& out, const std::string& prefix) const {
  if (!layer_) return;
  out.write_text(prefix + "FILE", file_);
  out.write_float("shift_x_m", layer_->shift_x_m, 3);
  out.write_float("shift_y_m", layer_->shift_y_m, 3);
  out.write_float("scale_pixels_per_m", layer_->pixels_per_m, 3);
  out.write_int("floorplan_version", version);
  // The same placement under the floor's own names, so that a section holding several
  // floor plans gives each its own (the names above repeat for every floor).
  out.write_float(prefix + "shift_x_m", layer_->shift_x_m, 3);
  out.write_float(prefix + "shift_y_m", layer_->shift_y_m, 3);
  out.write_float(prefix + "scale_pixels_per_m", layer_->pixels_per_m, 3);
  out.write_int(prefix + "floorplan_version", version);
  out.write_blank();
}

// ---- tfloor ----

tfloor::tfloor(tfloors& owner, int32_t id)
    : owner_(owner), id_(id), base_level_((id - 1) * kFloorHeightMm), plan_(std::make_unique<tfloorplan_item>(*this)) {}

std::string tfloor::name() const { return "Floor" + std::to_string(id_) + "_"; }

// Hiding the selected floor also ends its selection. The map is redrawn on every call, but a modem
// write is requested only when the switch really changes.
void tfloor::set_visible(bool on) {
  const bool changed = visible_ != on;
  visible_ = on;
  if (!on && owner_.selected_ == this) owner_.selected_ = nullptr;
  owner_.host().redraw();
  if (changed) owner_.floors_changed();
}

void tfloor::set_height(int32_t mm) {
  // An equal value must not count as a change, or it would request a needless modem write.
  if (height_ == mm) return;
  height_ = mm;
  owner_.floors_changed();
}

void tfloor::set_base_level(int32_t mm) {
  if (base_level_ == mm) return;
  base_level_ = mm;
  owner_.floors_changed();
}

// Both ends belong to the band, so with the default floors a height of 3500 lies on floor 1 and on
// floor 2. The sum is made in 64 bits because base plus height can exceed 32.
bool tfloor::holds(int64_t z) const { return base_level_ <= z && z <= int64_t(base_level_) + height_; }

// The first two tests find a range with an end inside the band, the last two a range that covers
// an edge of it. With the band 0..3500, z = -1000 and h = 6000, neither -1000 nor 5000 is inside,
// but the base 0 lies within the range, so they meet.
bool tfloor::meets(int64_t z, int64_t h) const {
  const int64_t top = int64_t(base_level_) + height_;
  return holds(z) || holds(z + h) || (z <= base_level_ && base_level_ <= z + h) || (z <= top && top <= z + h);
}

void tfloor::check_click(double now) {
  if (owner_.selected_ == this) {
    owner_.select_floor(nullptr);
    // Stamped only when a click deselects; check_dblclick() measures from here.
    last_click = now;
    return;
  }
  set_visible(!visible_);
}

// The delay stops a double click from selecting again the floor its own first click has just
// deselected. If that click came 0.2 s ago, the 0.6 s have not passed and the floor stays
// deselected.
void tfloor::check_dblclick(double now) {
  if (owner_.selected_ == this) {
    owner_.select_floor(nullptr);
  } else if (now - last_click > kReselectDays) {
    owner_.select_floor(this);
  }
  // Shows the floor whatever toggling single clicks did before.
  set_visible(true);
}

std::string tfloor::hint() const {
  return "Floor height: " + metres(height_) + " meters  (" + metres(base_level_) + ".." +
         metres(int64_t(base_level_) + height_) + ")";
}

std::string tfloor::last_file_path() const { return floorplans_folder() + "Floor" + std::to_string(id_) + "_last.dsf"; }

bool tfloor::save_floorplan_file() const {
  try {
    std::error_code ec;
    fs::create_directories(fs::u8path(floorplans_folder()), ec);
    replace_file(last_file_path(), section_text(*this));
    return true;
  } catch (const std::exception& e) {
    // An exception from the folder path or the file writing ends as a message to the operator, so
    // saving the other floors can go on.
    owner_.host().report("The floor plan file " + last_file_path() + " could not be written: " + e.what());
    return false;
  }
}

std::string tfloor::save_floorplan_as(const std::string& description) const {
  // Only the checked name goes into the path; an empty answer means the description was refused.
  const std::string safe = safe_save_name(description);
  if (safe.empty()) {
    owner_.host().report("A floor plan description must be a plain name: \"" + description + "\"");
    return {};
  }
  const std::string folder = floorplans_folder() + "Floor" + std::to_string(id_) + "/";
  // name() ends with an underscore, so floor 3 gives Floor3/Floor3_, then the time stamp, an
  // underscore and the description.
  const std::string path = folder + name() + file_stamp_minutes() + "_" + safe + ".dsf";
  try {
    std::error_code ec;
    fs::create_directories(fs::u8path(folder), ec);
    replace_file(path, section_text(*this));
    return path;
  } catch (const std::exception& e) {
    owner_.host().report("The floor plan file " + path + " could not be written: " + e.what());
    return {};
  }
}

bool tfloor::load_floorplan_picture(const std::string& path) {
  std::string error;
  const std::string inside = floorplan_picture_in_folder(path, error);
  // The copy comes before the old plan is touched, so a failed copy leaves the floor as it was.
  if (inside.empty()) {
    owner_.host().report(error);
    return false;
  }
  plan_->free_image();
  // Must precede load_image(), which hands the version to the new layer; an older plan's version
  // would otherwise carry over.
  plan_->set_current_version();
  plan_->glued = false;
  return plan_->load_image(inside);
}

std::string tfloor::load_floorplan_file(const std::string& path) {
  // A missing file is no error: a floor may never have been saved.
  if (!file_exists(path)) return {};
  const tlstring_inifile ini(path);
  map_key_reader r(ini, kFloorplanSection);
  plan_keys k;
  if (!read_plan_keys(ini, r, name(), k)) return r.error();
  // Keys are looked up under this floor's own prefix, so a file saved from another floor changes
  // nothing here.
  if (r.present(name() + "FILE")) apply_plan_keys(*plan_, k);
  return {};
}

// ---- tfloors ----

tfloors::tfloors(days_clock now)
    : host_(&shared_stand_in<floor_plan_host_stand_in>()),
      modem_(&shared_stand_in<floors_modem_stand_in>()),
      schedule_(std::move(now)) {
  // Floor ids start at 1 while the vector starts at 0. The default bases run from 0 mm for floor 1
  // to 15 * 3500 = 52500 mm for floor 16.
  for (int32_t id = 1; id <= kFloorCount; ++id) floors_.push_back(std::make_unique<tfloor>(*this, id));
  // From here on a change to the table requests a modem write.
  loading_ = false;
}

tfloors::~tfloors() = default;

void tfloors::set_host(floor_plan_host* host) { host_ = host ? host : &shared_stand_in<floor_plan_host_stand_in>(); }

void tfloors::set_modem(floors_modem* modem) { modem_ = modem ? modem : &shared_stand_in<floors_modem_stand_in>(); }

tfloor* tfloors::floor(int32_t id) { return id >= 1 && id <= count() ? floors_[size_t(id - 1)].get() : nullptr; }

void tfloors::set_show_all(bool on) {
  if (show_all_ == on) return;
  show_all_ = on;
  host_->redraw();
  floors_changed();
}

void tfloors::set_all_visible(bool on) {
  for (auto& f : floors_) f->set_visible(on);
}

// Needs a visible floor whose band holds the height, so a height in a gap between bands is hidden
// unless show-all is on.
bool tfloors::z_visible(int64_t z) const {
  if (show_all_) return true;
  return std::any_of(floors_.begin(), floors_.end(), [&](const auto& f) { return f->visible() && f->holds(z); });
}

bool tfloors::z_range_visible(int64_t z, int64_t h) const {
  if (show_all_) return true;
  return std::any_of(floors_.begin(), floors_.end(), [&](const auto& f) { return f->visible() && f->meets(z, h); });
}

void tfloors::select_floor(tfloor* f) {
  selected_ = f;
  host_->redraw();
}

void tfloors::set_floorplans_selected(bool on) {
  for (auto& f : floors_) f->plan().selected = on;
}

// Not a plain query: it refreshes the cached top_ and updates the transform of a newly chosen
// layer.
tfloorplan_item* tfloors::top_floorplan() {
  tfloorplan_item* best = nullptr;
  for (auto& f : floors_) {
    if (!f->visible() || !f->plan().loaded() || f->base_level() <= kLowestTopLevel) continue;
    // The strict comparison gives equal base levels to the floor with the lower id.
    if (!best || f->base_level() > best->floor().base_level()) best = &f->plan();
  }
  if (best != top_) {
    top_ = best;
    if (best) best->layer()->update_transform();
  }
  return best;
}

bool tfloors::any_floorplan() const {
  return std::any_of(floors_.begin(), floors_.end(), [](const auto& f) { return f->plan().loaded(); });
}

tfloorplan_item* tfloors::single_visible_floorplan() {
  tfloorplan_item* one = nullptr;
  for (auto& f : floors_) {
    if (!f->visible() || !f->plan().loaded()) continue;
    // A second visible plan makes the choice ambiguous, so none is returned.
    if (one) return nullptr;
    one = &f->plan();
  }
  return one;
}

tfloorplan_item* tfloors::current_floorplan() {
  // The selected floor's plan is returned even without a picture, so callers must check loaded()
  // before using its layer.
  if (selected_) return &selected_->plan();
  return single_visible_floorplan();
}

void tfloors::rerender_floorplans() {
  if (tfloorplan_item* top = top_floorplan()) top->layer()->render();
  host_->redraw();
}

void tfloors::schedule_last_files() {
  for (auto& f : floors_) f->plan().pending_file = f->last_file_path();
  pending_ = true;
}

void tfloors::load_pending_files() {
  // The pictures need the map view: until it is plugged the files wait.
  if (!pending_ || host_ == &shared_stand_in<floor_plan_host_stand_in>()) return;
  // Cleared before the loop, so each scheduling is worked off once even when some files fail.
  pending_ = false;
  for (auto& f : floors_) {
    const std::string file = std::move(f->plan().pending_file);
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    f->plan().pending_file.clear();
    if (file.empty()) continue;
    // A malformed file is reported and the remaining floors are still loaded.
    if (const std::string e = f->load_floorplan_file(file); !e.empty()) host_->report(e);
  }
  host_->redraw();
}

void tfloors::save_floorplan_files() {
  for (auto& f : floors_) f->save_floorplan_file();
}

// Saving after freeing writes sections without a FILE key, so the removed plans do not return when
// the files are next loaded. free_floorplans() leaves the files alone for that reason.
void tfloors::remove_floorplans() {
  for (auto& f : floors_) {
    f->plan().free_image();
    f->save_floorplan_file();
  }
  host_->redraw();
}

void tfloors::free_floorplans() {
  for (auto& f : floors_) f->plan().free_image();
}

void tfloors::write_section(map_file_lines& out) const {
  out.write_int("NumFloors", count());
  out.write_int("ShowAll", show_all_ ? 1 : 0);
  for (const auto& f : floors_) {
    out.write_int(f->name() + "BaseLevel", f->base_level());
    out.write_int(f->name() + "Height", f->height());
    // The key named Selected holds the visibility switch, not the floor selection.
    out.write_int(f->name() + "Selected", f->visible() ? 1 : 0);
  }
}

// Works in two passes: all keys are read and checked first, and only then is a floor changed, so
// an error return leaves the table as it was.
std::string tfloors::read_section(const tlstring_inifile& ini) {
  map_key_reader r(ini, kFloorsSection);
  struct floor_keys {
    std::optional<int64_t> base, height, visible;
  };
  const std::optional<int64_t> show = r.integer("ShowAll");
  std::array<floor_keys, kFloorCount> keys;
  for (int i = 0; i < count(); ++i) {
    const std::string n = floors_[size_t(i)]->name();
    keys[size_t(i)] = {r.integer(n + "BaseLevel"), r.integer(n + "Height"), r.integer(n + "Selected")};
    for (const char* key : {"BaseLevel", "Height"}) {
      const std::optional<int64_t>& v = key[0] == 'B' ? keys[size_t(i)].base : keys[size_t(i)].height;
      // The reader gives 64-bit values, but levels and heights are stored in 32 bits; this keeps
      // the casts below from changing a number.
      if (v && (*v < INT32_MIN || *v > INT32_MAX))
        return std::string(kFloorsSection) + ": " + n + key + " " + std::to_string(*v) + " is out of range";
    }
  }
  if (!r.ok()) return r.error();
  if (show) set_show_all(*show != 0);
  for (int i = 0; i < count(); ++i) {
    tfloor& f = *floors_[size_t(i)];
    const floor_keys& k = keys[size_t(i)];
    // An absent key leaves the floor's present value. These setters run with loading_ off, so a
    // project that changes the table also requests a modem write.
    if (k.base) f.set_base_level(int32_t(*k.base));
    if (k.height) f.set_height(int32_t(*k.height));
    if (k.visible) f.set_visible(*k.visible != 0);
  }
  return {};
}

void tfloors::write_floorplan_section(map_file_lines& out) const {
  for (const auto& f : floors_) f->plan().write_lines(out, f->name());
}

std::string tfloors::read_floorplan_section(const tlstring_inifile& ini) {
  map_key_reader r(ini, kFloorplanSection);
  std::array<plan_keys, kFloorCount> keys;
  // Every floor's keys are parsed before the first picture is replaced, so a malformed line leaves
  // all plans in place.
  for (int i = 0; i < count(); ++i)
    if (!read_plan_keys(ini, r, floors_[size_t(i)]->name(), keys[size_t(i)])) return r.error();
  for (int i = 0; i < count(); ++i)
    if (r.present(floors_[size_t(i)]->name() + "FILE")) apply_plan_keys(floors_[size_t(i)]->plan(), keys[size_t(i)]);
  host_->redraw();
  return {};
}

std::vector<map_floorplan_link> tfloors::floorplan_links() const {
  std::vector<map_floorplan_link> out;
  for (const auto& f : floors_) {
    const tdrawitem_raster_layer* l = f->plan().layer();
    if (!l || f->plan().file().empty()) continue;
    out.push_back({f->id(), f->plan().file(), float(l->shift_x_m), float(l->shift_y_m), float(l->pixels_per_m)});
  }
  return out;
}

void tfloors::place_logged_floorplan(int32_t id, const std::string& file, double shift_x, double shift_y,
                                     double scale) {
  tfloor* f = floor(id);
  if (!f) return;
  plan_keys k;
  k.file = floorplan_path_in_folder(trimmed(file));
  // The call brings no version, and apply_plan_keys() overwrites the item's, so the present one is
  // passed through.
  k.version = f->plan().version;
  k.shift_x = shift_x, k.shift_y = shift_y, k.scale = scale;
  apply_plan_keys(f->plan(), k);
  host_->redraw();
}

void tfloors::floors_changed() {
  // While apply() runs, the setters still arrive here; without the test the table just received
  // would be scheduled for writing back.
  if (!loading_) schedule_.request_write(kWriteDelayS);
}

floors tfloors::pack() const {
  floors r{};
  // The count goes first, and apply() reads it to know how many entries to take. In an entry,
  // value0 is the base level, value4 the height and bit 0 of byte8 the visibility.
  r.bytes0[0] = uint8_t(count());
  r.bytes0[1] = show_all_ ? 1 : 0;
  for (int i = 0; i < kFloorCount; ++i) {
    floor_entry& e = r.floor[i];
    if (i >= count()) {  // a floor that does not exist
      e.value4 = 1;
      continue;
    }
    const tfloor& f = *floors_[size_t(i)];
    e.value0 = f.base_level();
    e.value4 = f.height();
    e.byte8 = f.visible() ? 1 : 0;
  }
  return r;
}

void tfloors::apply(const floors& record) {
  loading_ = true;
  set_show_all((record.bytes0[1] & 1) != 0);
  // Limited by both counts: a record with 4 floors leaves floors 5 to 16 unchanged.
  for (int i = 0; i < count() && i < record.bytes0[0]; ++i) {
    tfloor& f = *floors_[size_t(i)];
    f.set_base_level(record.floor[i].value0);
    f.set_height(record.floor[i].value4);
    f.set_visible((record.floor[i].byte8 & 1) != 0);
  }
  loading_ = false;
  host_->redraw();
}

void tfloors::write_to_modem() {
  if (!modem_->main_is_modem()) return;
  // The schedule hears of a write only when one really started; read_from_modem() follows the same
  // rule.
  if (!modem_->start_write(pack())) return;
  schedule_.write_started();
}

void tfloors::read_from_modem() {
  if (!modem_->main_is_modem()) return;
  if (!modem_->start_read()) return;
  schedule_.read_started();
}

void tfloors::write_confirm(bool ok) { schedule_.write_done(ok); }

void tfloors::read_confirm(bool ok, const floors& record) {
  // An answer to a read this list did not start (or after a local change that waits to be
  // written) would overwrite the operator's floors: only a running read is applied.
  const bool running = schedule_.read_state() == 2;
  // The running state is taken before this call, since recording the result may change it.
  schedule_.read_done(ok);
  if (!ok || !running || schedule_.write_state() != 0) return;
  // A modem that never had a table answers zeros: applied, it would hide every floor (and
  // everything on the map). It gets the program's table instead.
  if (record.bytes0[0] == 0 || record.bytes0[0] > kFloorCount) return schedule_.request_write(kWriteDelayS);
  apply(record);
}

void tfloors::poll_modem() {
  if (!modem_->main_is_modem()) return;
  const std::string identity = modem_->main_identity();
  // An empty identity is ignored. The identity is remembered along with the request, so the same
  // unit is not read again at every poll.
  if (!identity.empty() && identity != modem_identity_) {
    modem_identity_ = identity;
    schedule_.request_read();
  }
  // A due write goes first, and a read waits until no write is outstanding, so that an old table
  // from the modem does not replace local changes.
  if (schedule_.write_due()) {
    write_to_modem();
  } else if (schedule_.read_due() && schedule_.write_state() == 0) {
    read_from_modem();
  }
}

void tfloors::tick_100ms() {
  tfloorplan_item* top = top_floorplan();
  // Without a top plan a rescale request is kept, and is served once there is one.
  if (!top) return;
  const std::array<double, 4> key = host_->view_key();
  if (!rescale_requested_ && key == view_key_) return;
  rescale_requested_ = false;
  view_key_ = key;
  top->layer()->update_transform();
  host_->redraw();
}

void tfloors::tick_500ms(double mono_now) {
  if (tfloorplan_item* top = top_floorplan()) top->layer()->finish_preview(mono_now);
}

tfloors& floors_list() {
  // Created at the first call and shared by all later callers.
  static tfloors list;
  return list;
}

}  // namespace vz
