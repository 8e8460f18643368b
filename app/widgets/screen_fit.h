// Windows stay on the screen they open on: a window shown, moved or resized past the
// screen's usable area is moved into it and, where it is larger than the area, shrunk as far
// as its minimum size allows. Saved positions from a larger or a second screen, a window
// that grew with its content and a hint placed at the mouse would otherwise leave parts of
// a window (its buttons, its status line) where the operator cannot reach them.
#pragma once

#include <QRect>
#include <QSize>

class QObject;
class QWidget;

namespace vz {

// Where a window's frame (frame) goes in the area: as large as it was, less where the area
// is smaller, never below least; inside the area where it fits, at the area's top left
// where it does not.
QRect fitted_frame(const QRect& frame, const QSize& least, const QRect& area);

// Fits one window into the usable area of its screen now; false when it was there.
bool keep_on_screen(QWidget* window);

// From now on every window of the application is kept on its screen as it shows, moves and
// resizes (menus and other pop-ups place themselves).
void keep_windows_on_screen(QObject* application);

}  // namespace vz
