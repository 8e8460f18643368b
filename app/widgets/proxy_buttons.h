// Proxy buttons: the button bars of the parameter panel and of the map window replace
// ordinary buttons, combo boxes and tool buttons by compact flat proxies laid on a grid
// of cells. A proxy draws its own face (the caption or the combo's current choice, the
// replaced control's state, a frame); a click on it clicks the replaced button or steps
// the replaced combo box to its next item. The replaced control keeps the window's
// logic; only its look changes. GUI thread only.
#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <string>

class QToolButton;
class QWidget;

namespace vz {

// The cell grid: column × 73 + 7, row × 25 + 7; every proxy is 66 × 18.
constexpr int proxy_button_x(int column) { return column * 73 + 7; }
constexpr int proxy_button_y(int row) { return row * 25 + 7; }
constexpr int kProxyWidth = 66;
constexpr int kProxyHeight = 18;

// A tool button is its own proxy and keeps its click; any other control is hidden and a
// new proxy takes its place on the control's parent. Registering again updates the
// entry. Null when no control is given.
QToolButton* add_proxy_button(QWidget* control, int column, int row, const std::string& caption,
                              const std::string& hint);

// The font of every proxy caption (the map window sets its map font); an empty name or
// a size of 0 keeps the proxy's own.
void set_proxy_font(const QString& name, int point_size);

// What a proxy draws; none for a button that is not registered.
struct proxy_face {
  QString text;
  bool enabled = true;
  QColor face;
  QColor text_colour;
  bool bold = false;
};
std::optional<proxy_face> proxy_button_face(QToolButton* proxy);

// The click of a created proxy: clicks an enabled button, steps an enabled combo box
// with items to its next item as the operator would, then repaints.
void proxy_button_click(QToolButton* proxy);

}  // namespace vz
