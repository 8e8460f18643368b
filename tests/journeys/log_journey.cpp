// The CSV position log as the operator uses it: with the stream on, the map's "New log" cell
// starts a new log file and the stream's lines go into it; the player window opens that very
// file with its Open button and the file dialog, and the replay takes the map (the mobile
// beacon stands on the logged positions, not on the live ones); the live log keeps writing
// into its file all the while.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "journeys/journey.h"
#include "live/log/csv_log.h"
#include "live/player/player_ctrl_frame.h"
#include "live/player/player_window.h"
#include "live/playback/log_player.h"
#include "live/playback/statistics_player.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "map/window/toolbar_cells.h"

namespace {

namespace fs = std::filesystem;

uintmax_t file_size(const std::string& path) {
  std::error_code ec;
  const uintmax_t n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

// The file's record lines of the device's positions ("T<stamp>,user,<kind>,<n>,<address>,x,y,z,...").
int lines_of_device(const std::string& path, int address) {
  std::ifstream in(path);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != 'T') continue;
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find(',', at + 1);
    if (at != std::string::npos && line.compare(at + 1, std::to_string(address).size() + 1,
                                                std::to_string(address) + ",") == 0)
      ++n;
  }
  return n;
}

// A press on a toolbar cell of the map, at the cell's middle, as the operator clicks it.
void press_cell(journey::driver& d, vz::toolbar_cell cell, const char* name) {
  vz::Tvodudoduz_graph_form* form = d.map_window();
  ASSERT_NE(form, nullptr);
  const vz::toolbar_layout layout = form->toolbar();
  ASSERT_TRUE(layout.visible(cell)) << "the \"" << name << "\" cell is not shown";
  const QPoint at(layout.left(cell) + vz::kCellWidth / 2, layout.top(cell) + layout.height(cell) / 2);
  ASSERT_EQ(form->cell_at(at.x(), at.y()), cell);
  journey::actions().add(std::string("toolbar cell ") + name);
  d.click(d.map_image(), at);
}

TEST(journey, a_new_csv_log_is_written_played_back_on_the_map_and_keeps_writing) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "7:57:8.66.0", "--stream", "positions,beacons,telemetry"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
    d.start_stream();
    ASSERT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull(); }, 30000)) << "no live position of beacon 7";

    // ---- A new log file ----
    vz::log_file_context& log = vz::csv_log().stream_log;
    const std::string before = log.is_open() ? log.full_path() : std::string();
    press_cell(d, vz::toolbar_cell::new_log, "New log");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(d.wait_until([&] { return log.is_open() && !log.full_path().empty() && log.full_path() != before; },
                             10000))
        << "the log file stays " << before;
    const std::string path = log.full_path();
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(fs::path(path).parent_path().filename(), "logs") << path;
    // The stream's positions of the mobile beacon are written into it.
    EXPECT_TRUE(d.wait_until([&] { return lines_of_device(path, 7) >= 20; }, 30000))
        << path << ": " << lines_of_device(path, 7) << " lines of beacon 7";

    // ---- The player opens that file ----
    QAction* player_item = d.menu_item("Tools > Player");
    ASSERT_NE(player_item, nullptr);
    d.click_menu_item(player_item);
    vz::Tplayer_new_form* player = nullptr;
    ASSERT_TRUE(d.wait_until(
        [&] {
          player = dynamic_cast<vz::Tplayer_new_form*>(d.window("Tplayer_new_form"));
          return player && player->attached();
        },
        10000))
        << "the player window did not open with its log";
    auto* open = player->findChild<QAbstractButton*>("open_file_button");
    ASSERT_NE(open, nullptr);
    const uint32_t lines_at_open = log.line_count();
    bool answered = false;
    d.answer_file_dialog(path, answered);
    d.click(open, open->rect().center());
    ASSERT_TRUE(answered) << "no file dialog came up";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the file dialog stayed open";
    vz::tlog_roviks_general* replay = player->attached();
    ASSERT_TRUE(d.wait_until([&] { return replay->loaded_file_name() == path && replay->timeline().count() > 0; },
                             10000))
        << "the player holds " << replay->loaded_file_name();

    // The last position of beacon 7 the player read.
    const vz::tlog_array& timeline = replay->timeline();
    int last7 = -1;
    for (int32_t i = 0; i < timeline.count(); ++i)
      if (timeline[i].address == 7 && !(timeline[i].flags & 1)) last7 = i;
    ASSERT_GE(last7, 0) << "the player read no position of beacon 7";

    // ---- The replay takes the map ----
    // The log's own samples are drawn with "Raw track" ticked (the smoothed track is made
    // only by the multi player's search), then the player goes to the log's end.
    QCheckBox* raw = player->raw_track_box();
    if (!raw->isChecked()) d.click(raw, QPoint(6, raw->height() / 2));
    EXPECT_TRUE(raw->isChecked());
    QToolButton* to_end = player->frame()->button_of(vz::Tplayer_ctrl_frame::to_end);
    d.click(to_end, to_end->rect().center());
    vz::trobot_map_view* view = vz::current_map_view();
    ASSERT_NE(view, nullptr);
    auto on_last_logged = [&] {
      vz::tdrawitem_ultrasound_beacon_calc* item = view->find_device_item(7);
      if (!item) return false;
      const vz::tvector_3d p = item->map_position();
      return std::fabs(p.x - timeline[last7].x) < 0.002 && std::fabs(p.y - timeline[last7].y) < 0.002;
    };
    EXPECT_TRUE(vz::log_player_active());
    EXPECT_TRUE(d.wait_until(on_last_logged, 5000)) << "beacon 7 is not on its last logged position";
    vz::tdrawitem_dotted_path* track = view->track_path(0);
    ASSERT_NE(track, nullptr);
    EXPECT_GT(track->record_count(), 0) << "the replay drew no track";
    // The live stream goes on, yet the replayed beacon stays where the log put it.
    d.run_for(2000);
    EXPECT_TRUE(on_last_logged()) << "live positions moved the replayed beacon";

    // ---- The live log keeps writing into its file ----
    const uintmax_t size_then = file_size(path);
    EXPECT_TRUE(d.wait_until([&] { return log.line_count() > lines_at_open + 20 && file_size(path) > size_then; },
                             15000))
        << "lines " << lines_at_open << " -> " << log.line_count() << ", bytes " << size_then << " -> "
        << file_size(path);
    EXPECT_EQ(log.full_path(), path);
    player->close();
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
