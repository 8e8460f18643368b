// Windows kept on their screen: where a frame goes in the usable area, and real windows
// shown, moved and resized past the offscreen screen's edges.
#include "app/widgets/screen_fit.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include "support/qt_app.h"

namespace vz {
namespace {

TEST(screen_fit, a_frame_is_moved_and_shrunk_into_the_area_as_far_as_its_minimum_allows) {
  const QRect area(0, 0, 1366, 768);
  struct fit_case {
    const char* what;
    QRect frame;
    QSize least;
    QRect fitted;
  };
  // A frame too far right or down is moved until its edge meets the area's: the saved place goes
  // to x 1366 - 640 = 726 and y 768 - 480 = 288. Shrinking stops at the minimum, so 800 high
  // becomes 780, still above 768, and the top edge wins.
  const fit_case cases[] = {
      {"inside stays", {100, 100, 400, 300}, {0, 0}, {100, 100, 400, 300}},
      {"past the right edge moves left", {1273, 475, 413, 24}, {0, 0}, {953, 475, 413, 24}},
      {"above the top moves down", {200, -50, 300, 200}, {0, 0}, {200, 0, 300, 200}},
      {"taller than the area shrinks to it", {232, 53, 904, 900}, {300, 400}, {232, 0, 904, 768}},
      {"wider than the area shrinks to it", {-20, 10, 1500, 300}, {0, 0}, {0, 10, 1366, 300}},
      {"a minimum taller than the area keeps it, at the top", {232, 53, 904, 800}, {300, 780}, {232, 0, 904, 780}},
      {"a saved place on a second screen comes back", {2000, 900, 640, 480}, {0, 0}, {726, 288, 640, 480}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fitted_frame(c.frame, c.least, area), c.fitted);
  }
}

TEST(screen_fit, windows_shown_moved_or_resized_off_the_screen_come_back_into_it) {
  testsupport::qt_app();
  // Given the application object instead of a window, so the window and the hint created below are
  // covered without being registered.
  keep_windows_on_screen(QCoreApplication::instance());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

  QWidget window;
  window.setMinimumSize(200, 150);
  // Leaves only about 50 pixels of the window inside the area at its lower right corner.
  window.setGeometry(area.right() - 50, area.bottom() - 50, 400, 300);
  window.show();
  EXPECT_TRUE(area.contains(window.frameGeometry())) << "shown";
  window.move(area.x() - 500, area.y() + 10);
  EXPECT_TRUE(area.contains(window.frameGeometry())) << "moved";
  // Larger than the area both ways, so moving alone cannot help; the small minimum set above
  // leaves room to shrink.
  window.resize(area.width() + 200, area.height() + 200);
  EXPECT_TRUE(area.contains(window.frameGeometry())) << "resized";

  // A hint placed at the mouse near the screen's corner.
  QLabel hint("a hint of some length", nullptr, Qt::ToolTip);
  hint.adjustSize();
  hint.move(area.right() - 10, area.bottom() - 5);
  hint.show();
  EXPECT_TRUE(area.contains(hint.frameGeometry()));
}

}  // namespace
}  // namespace vz
