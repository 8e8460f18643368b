// The device bar on screen: the modem slot on the left, then the page of device buttons
// that the device list laid out, each painted from its record's state line, with the
// use boxes and the frame around the selected device, and at the right end the page
// switch ("butons_page") that, like the wheel, scrolls the bar a row at a time. Clicks go
// back to the list; the widget keeps no state of its own.
#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

#include "devices/records/robots_list.h"

namespace vz {

class page_switch;

class device_bar_widget : public QWidget, public device_bars_view {
 public:
  // The width the modem slot takes left of the cells.
  static constexpr int kSlotWidth = 73;
  // Where the modem's button stands in the slot, in the bar's own coordinates.
  static constexpr QPoint kModemButtonAt{4, 7};

  // The device menu a right press on a device's button opens, at that point of the screen.
  using device_menu_opener = std::function<void(int32_t address, QPoint global)>;

  explicit device_bar_widget(trobots_list& list, device_menu_opener open_menu = {}, QWidget* parent = nullptr);
  ~device_bar_widget() override;

  void bars_changed() override { update(); }
  page_switch* pager() const { return pager_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  tbar_button* slot_button() const;
  trobot_vodudoduz_parameters* slot_owner() const;
  void paint_button(QPainter& p, trobot_vodudoduz_parameters& d, tbar_button& b, int dx);
  void click(int x, int y, bool double_click);
  bool use_box_click(int x, int y);

  trobots_list& list_;
  device_menu_opener open_menu_;
  page_switch* pager_;
};

// The robot bar: one column of robot buttons down the map window's left side, its page
// switch ("butons_page3") under the last robot shown; it and the wheel scroll a row.
class robot_bar_widget : public QWidget, public device_bars_view {
 public:
  explicit robot_bar_widget(trobots_list& list, QWidget* parent = nullptr);
  ~robot_bar_widget() override;

  void bars_changed() override;
  page_switch* pager() const { return pager_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  trobots_list& list_;
  page_switch* pager_;
};

}  // namespace vz
