// The CSV position log as the operator uses it: with the stream on, the map's "New log" cell
// starts a new log file and the stream's lines go into it; the player window opens that very
// file with its Open button and the file dialog, and the replay takes the map (the mobile
// beacon stands on the logged positions, not on the live ones); the live log keeps writing
// into its file all the while. A log played with "Raw track" off, which draws nothing, says
// which switch shows it.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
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

// With the stream on, the map's "New log" cell starts a new log file in the logs folder;
// its path once `lines` of the stream's positions of beacon 7 are in it.
void new_log_with_beacon_7(journey::driver& d, int lines, std::string& path) {
  ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
  d.start_stream();
  ASSERT_TRUE(d.wait_until([&] { return !d.map_item(7).isNull(); }, 30000)) << "no live position of beacon 7";
  vz::log_file_context& log = vz::csv_log().stream_log;
  const std::string before = log.is_open() ? log.full_path() : std::string();
  d.press_cell(vz::toolbar_cell::new_log, "New log");
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(d.wait_until([&] { return log.is_open() && !log.full_path().empty() && log.full_path() != before; },
                           10000))
      << "the log file stays " << before;
  path = log.full_path();
  // The log's own writer thread creates the file, just after the name is taken.
  EXPECT_TRUE(d.wait_until([&] { return fs::exists(path); }, 5000)) << path;
  EXPECT_EQ(fs::path(path).parent_path().filename(), "logs") << path;
  EXPECT_TRUE(d.wait_until([&] { return lines_of_device(path, 7) >= lines; }, 30000))
      << path << ": " << lines_of_device(path, 7) << " lines of beacon 7";
}

// The player window from Tools > Player, with the file opened through its Open button and
// the file dialog, as the operator does.
void player_with_log(journey::driver& d, const std::string& path, vz::Tplayer_new_form*& player) {
  QAction* player_item = d.menu_item("Tools > Player");
  ASSERT_NE(player_item, nullptr);
  d.click_menu_item(player_item);
  ASSERT_TRUE(d.wait_until(
      [&] {
        player = dynamic_cast<vz::Tplayer_new_form*>(d.window("Tplayer_new_form"));
        return player && player->attached();
      },
      10000))
      << "the player window did not open with its log";
  auto* open = player->findChild<QAbstractButton*>("open_file_button");
  ASSERT_NE(open, nullptr);
  bool answered = false;
  d.answer_file_dialog(path, answered);
  d.click(open, open->rect().center());
  ASSERT_TRUE(answered) << "no file dialog came up";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the file dialog stayed open";
  vz::tlog_roviks_general* replay = player->attached();
  ASSERT_TRUE(d.wait_until([&] { return replay->loaded_file_name() == path && replay->timeline().count() > 0; },
                           10000))
      << "the player holds " << replay->loaded_file_name();
}

TEST(journey, a_new_csv_log_is_written_played_back_on_the_map_and_keeps_writing) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "7:57:8.66.0", "--stream", "positions,beacons,telemetry"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    // ---- A new log file ----
    std::string path;
    new_log_with_beacon_7(d, 20, path);
    if (HasFatalFailure()) return;
    vz::log_file_context& log = vz::csv_log().stream_log;

    // ---- The player opens that file ----
    const uint32_t lines_at_open = log.line_count();
    vz::Tplayer_new_form* player = nullptr;
    player_with_log(d, path, player);
    if (HasFatalFailure()) return;
    vz::tlog_roviks_general* replay = player->attached();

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

// A log opened and played as the window invites (Open, then Play, "Raw track" off as at
// start) shows the operator either the replay or which switch shows it: the player's list
// and the map say so while nothing is drawn, and the word is gone once the tick of "Raw
// track" brings the log's positions onto the map.
TEST(journey, a_log_opened_in_the_player_and_played_is_drawn_or_says_which_switch_shows_it) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "7:57:8.66.0",
                   "--stream", "positions"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    std::string path;
    new_log_with_beacon_7(d, 30, path);
    if (HasFatalFailure()) return;
    vz::Tplayer_new_form* player = nullptr;
    player_with_log(d, path, player);
    if (HasFatalFailure()) return;
    vz::tlog_roviks_general* replay = player->attached();
    vz::log_file_context& log = vz::csv_log().stream_log;
    EXPECT_EQ(log.full_path(), path) << "opening a log in the player started another live log";

    QCheckBox* raw = player->raw_track_box();
    ASSERT_FALSE(raw->isChecked());
    QToolButton* play = player->frame()->button_of(vz::Tplayer_ctrl_frame::play);
    d.click(play, play->rect().center());
    const QString hint = vz::Tplayer_new_form::kNothingDrawn;
    const auto listed = [&] {
      for (int row = 0; row < player->status_list()->count(); ++row)
        if (player->status_list()->item(row)->text() == " - " + hint) return true;
      return false;
    };
    EXPECT_TRUE(d.wait_until(listed, 10000)) << "the player plays, draws nothing and says nothing";
    // The window as the operator sees it then, for the documentation.
    if (const char* pictures = std::getenv("VZ_JOURNEY_PICTURES"))
      player->grab().save(QString(pictures) + "/player_nothing_drawn.png");
    vz::Tvodudoduz_graph_form* map = d.map_window();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(QString::fromStdString(map->notice().line1), hint);

    d.click(raw, QPoint(6, raw->height() / 2));
    ASSERT_TRUE(raw->isChecked());
    EXPECT_TRUE(d.wait_until([&] { return replay->play_drawn() > 0 && !listed(); }, 10000))
        << "drawn " << replay->play_drawn() << " of " << replay->play_stepped();
    vz::trobot_map_view* view = vz::current_map_view();
    ASSERT_NE(view, nullptr);
    vz::tdrawitem_dotted_path* track = view->track_path(0);
    ASSERT_NE(track, nullptr);
    EXPECT_GT(track->record_count(), 0) << "the replay drew no track";
    player->close();
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
