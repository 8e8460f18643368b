// The chart off screen: it redraws on each frame, draws the curve where the model puts
// it, leaves invalid blocks empty and tells the model its width for the marks.
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "diagnostics/frames/window/frame_chart.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

// Whether a pixel near p has the curve's colour.
bool curve_near(const QImage& img, QPointF p) {
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) {
      const QColor c = img.pixelColor(int(p.x()) + dx, int(p.y()) + dy);
      if (c.blue() > 150 && c.red() < 80 && c.green() < 80) return true;
    }
  return false;
}

}  // namespace

TEST(frame_chart, draws_the_curve_and_leaves_invalid_blocks_empty) {
  testsupport::qt_app();
  tsignal_frames frames;
  frame_chart chart(frames);
  chart.resize(800, 300);
  chart.show();  // a hidden widget hears of its size only when shown
  chart.shows_averaged = false;
  chart.set_vertical_range(-2100, 2100);
  EXPECT_NEAR(frames.settings.chart_width, 800 - 16, 1);

  ultrasound_rcv_data r = rcv_data_from_stream(std::vector<uint8_t>(31, 0).data(), 10000, 255);
  r.page2_extra = 0x10;  // block 4: samples 128 … 159
  const std::vector<uint8_t> samples(300, 160);  // level 16 · 160 − 2048 = 512
  ASSERT_TRUE(frames.add_signal_frame(samples.data(), samples.size(), r, false, false));
  EXPECT_EQ(chart.frames_drawn(), 1);
  EXPECT_FALSE(frames.marks().marks.empty());

  QImage img(chart.size(), QImage::Format_ARGB32);
  chart.render(&img);
  const auto& main = frames.series(false).main;
  EXPECT_TRUE(curve_near(img, chart.to_widget(main[40].x, 512)));
  EXPECT_TRUE(curve_near(img, chart.to_widget(main[200].x, 512)));
  // Inside the invalid block the line is broken.
  const double gap_x = (main[126].x + main[170].x) / 2;
  EXPECT_FALSE(curve_near(img, chart.to_widget(gap_x, 512)));
  // Nothing is drawn at the zero line where no sample lies.
  EXPECT_FALSE(curve_near(img, chart.to_widget(main[40].x, 0)));
}
