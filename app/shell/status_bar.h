// The main window's status bar: a row of text panels of set widths, or one "simple" text
// across the whole bar (the firmware flash band uses it), and the texts its writers put
// into the panels.
#pragma once

#include <QStatusBar>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/main_window_links.h"

namespace vz {

class tstatus_bar : public QStatusBar {
  Q_OBJECT
 public:
  explicit tstatus_bar(QWidget* parent = nullptr);

  int panel_count() const { return int(panels_.size()); }
  QString panel_text(int index) const;
  int panel_width(int index) const;
  void set_panel_text(int index, const QString& text);  // nothing beyond the panels
  void set_panel_width(int index, int width);
  void add_panel(int width);
  void move_panel(int from, int to);
  // The panel under an x position of the bar; -1 when none.
  int panel_at(int x) const;
  // The whole text under an x position when its panel (or the simple text's line) cuts
  // it, for the tooltip; empty when it is shown whole.
  QString cut_text_at(int x) const;

  bool simple_mode() const { return simple_; }
  void set_simple_mode(bool on);
  QString simple_text() const { return simple_text_; }
  void set_simple_text(const QString& text);

  // The context popup of a panel: the click's global position and the panel under it.
  std::function<void(const QPoint& global, int panel)> on_context;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct panel {
    QString text;
    int width = 0;
  };
  std::vector<panel> panels_;
  bool simple_ = false;
  QString simple_text_;
};

// The width of a progress fill for a percent of a width: 0 for no progress (below 1 %),
// never wider than the whole.
int flash_fill_width(int percent, int width);

// The thin strip just above the status bar that shows a firmware write's progress across
// the whole window: its background, and the progress over its left part. It follows the
// window's size by itself.
class tflash_strip : public QWidget {
 public:
  static constexpr int kHeight = 6;
  tflash_strip(QWidget& window, QStatusBar& bar);
  void show_progress(const QColor& background, const QColor& fill, int percent);
  void hide_strip();
  QWidget* progress() const { return progress_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QWidget& window_;
  QStatusBar& bar_;
  QWidget* progress_;
  int percent_ = -1;
};

// New widths for the panels after a text changed. A panel is as wide as its text plus
// 16, 0 when empty. With fixed widths the width is that of the text with every digit
// made '0' when wider, and never less than the widest seen this run (panel 1 starts from
// its current width), so changing digits never make the bar jitter. Without, panel 1
// keeps its width when the text would make it narrower.
void fit_panel_widths(std::vector<int>& widths, const std::vector<QString>& texts, std::vector<int32_t>& width_max,
                      bool fixed, const std::function<int(const QString&)>& measure);

// Panel 0: the connection manager's text, completed with the units on the ports.
std::string connection_status_text(const std::string& source, const connection_facts& facts);

// Panel 6: empty without device 0, while a location update mode other than 0 is set, or
// for a rate of 0.
std::string system_rate_text(std::optional<int32_t> location_update_mode, double rate);

// Panel 5 from a rovik rate: the text, and what device 0's rovik rate row takes.
struct rovik_rate_view {
  std::string text;
  bool touch_row = false;  // the row is updated
  double row_rate = 0;
  bool row_no_data = false;
};
rovik_rate_view rovik_rate_text(std::optional<int32_t> location_update_mode, double rate, double last_system_rate,
                                double stream_rate);

// Panel 2: two of "X: ", "Y: ", "Z: " by the map's view plane.
std::string cursor_position_text(bool high_resolution, int32_t view_plane, double x, double y, double z);
// Panel 4.
std::string udp_server_text(int32_t port);
// Panel 1: the modem clock and the stream timing.
std::string modem_clock_text(std::optional<int64_t> modem_ms, const std::string& timing, bool no_rovik_text);

}  // namespace vz
