// The window's zoom and its multichannel test against the simulated network: a drag on the
// chart reaches the modem as the router block's shift and scale, byte for byte, and the
// history takes them back and forth; the channel test asks each unit for the dump of each
// channel in turn and draws every channel's capture in its own series.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include "devices/links/device_events.h"
#include "rxosc_window_fixture.h"
#include "tessaro/requests/signal_dump_requests.h"

using namespace vz;
using namespace rxosc_test;

namespace {

class rxosc_zoom_window : public rxosc_window {
 protected:
  void SetUp() override {
    rxosc_window::SetUp();
    // The router block takes the window's shift and scale through the device code's link.
    hooks.set_window(window.get());
    hooks.listen(device_events());
    window->open_window(0, false);
    ASSERT_TRUE(read_router_params(*d0));
    capture_at(kDevice, 60);
    ASSERT_TRUE(window->request_signal_data(device));
    drain();
    ASSERT_GT(frames.frame_counter(), 0);
  }
  void TearDown() override {
    reset_device_events();
    rxosc_window::TearDown();
  }
  // A left drag on the chart between two chart points, as the mouse does it; `meanwhile`
  // runs while the button is down.
  void drag(QPointF from, QPointF to, const std::function<void()>& meanwhile = {}) {
    frame_chart* c = window->chart_rx;
    const QPointF a = c->to_widget(from.x(), from.y()), b = c->to_widget(to.x(), to.y());
    QMouseEvent press(QEvent::MouseButtonPress, a, c->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &press);
    QMouseEvent move(QEvent::MouseMove, b, c->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &move);
    if (meanwhile) meanwhile();
    QMouseEvent release(QEvent::MouseButtonRelease, b, c->mapToGlobal(b), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(c, &release);
  }
  // The router blocks written since `before`: (shift, scale) as the modem reads them.
  std::vector<std::pair<int, int>> router_writes(size_t before) {
    drain();
    std::vector<std::pair<int, int>> out;
    for (const auto& w : seen(0x5000, before))
      out.push_back({(w.data[22] | w.data[23] << 8) & 0x3FFF, w.data[24] + 1});
    return out;
  }
  using window_pair = std::vector<std::pair<int, int>>;
  rxosc_follows_devices hooks;
};

}  // namespace

TEST_F(rxosc_zoom_window, a_drag_reprograms_the_modem_and_the_history_steps_through_it) {
  const double x0 = frames.x_first(), span = frames.x_last() - frames.x_first();
  ASSERT_GT(span, 3);
  size_t before = sim.net.request_count();
  // A third of the picture, 2.5 m after its start.
  drag({x0 + 2.5, 100}, {x0 + 2.5 + span / 3, -1000});
  EXPECT_EQ(router_writes(before), (window_pair{{250, 3}}));
  EXPECT_EQ(window->shift_wrap().value(), 250);
  EXPECT_EQ(window->scale_wrap().value(), 3);
  EXPECT_NEAR(window->chart_rx->vertical_low(), -1000, 1);
  EXPECT_NEAR(window->chart_rx->vertical_high(), 100, 1);
  EXPECT_FALSE(window->frozen);

  // Undo goes back to the window before the drag, redo to the drag's; each is one write.
  before = sim.net.request_count();
  window->zoom_undo();
  EXPECT_EQ(router_writes(before), (window_pair{{0, 1}}));
  before = sim.net.request_count();
  window->zoom_redo();
  EXPECT_EQ(router_writes(before), (window_pair{{250, 3}}));
  EXPECT_NEAR(window->chart_rx->vertical_low(), -1000, 1);
  before = sim.net.request_count();
  window->zoom_redo();  // at the end: nothing
  EXPECT_TRUE(router_writes(before).empty());

  // A drag to the left asks for the whole picture: scale 1, shift 0 and the mode's levels.
  before = sim.net.request_count();
  drag({x0 + span / 2, -500}, {x0 + 1, 0});
  EXPECT_EQ(router_writes(before), (window_pair{{0, 1}}));
  EXPECT_EQ(window->chart_rx->vertical_low(), -2050);
  EXPECT_EQ(window->chart_rx->vertical_high(), 200);
}

TEST_F(rxosc_zoom_window, a_click_freezes_and_a_frozen_picture_is_not_zoomed) {
  // A click changes no window: it freezes the picture.
  size_t before = sim.net.request_count();
  const double x = frames.x_first() + 1;
  drag({x, 0}, {x, 0});
  EXPECT_TRUE(window->frozen);
  // A drag on a frozen picture leaves shift and scale and writes nothing; being a press, it
  // unfreezes.
  drag({x, 100}, {x + 2, -1000});
  EXPECT_EQ(window->shift_wrap().value(), 0);
  EXPECT_EQ(window->scale_wrap().value(), 1);
  EXPECT_FALSE(window->frozen);
  for (const auto& w : router_writes(before)) EXPECT_EQ(w, (std::pair<int, int>{0, 1}));
  // A slow drag outlives the click's pause: it still zooms and does not freeze.
  drag({x, 100}, {x + 2, -1000}, [&] {
    window->click_pause_until = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    window->timer_500Timer();
    window->timer_500Timer();
  });
  EXPECT_FALSE(window->frozen);
  EXPECT_GT(window->scale_wrap().value(), 1);
  // While frozen no frame is drawn.
  window->freeze_buttonClick();
  const int32_t counter = frames.frame_counter();
  ASSERT_TRUE(window->request_signal_data(device));
  drain();
  EXPECT_EQ(frames.frame_counter(), counter);
}

TEST_F(rxosc_zoom_window, display_modes_close_zoom_and_scale_to_view) {
  // The display mode resets the zoom and takes its own levels; one write carries both.
  window->scale_wrap().set_value(5);
  window->shift_wrap().set_value(700);
  drain();
  size_t before = sim.net.request_count();
  window->display_mode_wrap().set_index(3);
  EXPECT_EQ(router_writes(before), (window_pair{{0, 1}}));
  EXPECT_EQ(seen(0x5000, before).at(0).data[23] >> 6, 3);  // the mode above the shift
  EXPECT_EQ(window->scale_wrap().value(), 1);
  EXPECT_EQ(window->chart_rx->vertical_low(), -255);
  EXPECT_EQ(window->chart_rx->vertical_high(), 0);
  window->zero_style_wrap().set_index(1);
  EXPECT_EQ(window->chart_rx->vertical_low(), 1793);
  EXPECT_EQ(window->chart_rx->vertical_high(), 2048);

  // The last frame found no front window: the close zoom leaves the modem alone.
  drain();
  before = sim.net.request_count();
  window->close_zoom_buttonClick();
  EXPECT_TRUE(router_writes(before).empty());
  // With a front it closes in on it.
  last_front_zoom() = front_zoom{320, 2.0};
  window->close_zoom_buttonClick();
  EXPECT_EQ(router_writes(before), (window_pair{{320, 2}}));

  window->pinned_amplifier = 1500;
  window->scale_to_view_buttonClick();
  EXPECT_TRUE(frames.amplifier.running());
  EXPECT_FALSE(window->scale_to_view_button->isEnabled());
  EXPECT_EQ(window->pinned_amplifier, -1);
}

// ---- The multichannel test ----

namespace {

class rxosc_channels_window : public rxosc_window {
 protected:
  // The signal a unit captured on one channel: its samples tell the channel.
  void capture_channel(uint8_t address, int32_t channel) {
    devsim::device_registers::receive_capture c;
    c.samples.fill(uint8_t(level_byte(channel)));
    c.receive_distance_m = 10;
    sim.net.device(address)->registers().set_receiver_capture(tessaro::receiver_code_to_slot(uint8_t(channel)), c);
  }
  static int level_byte(int32_t channel) { return 40 + 10 * channel; }
};

}  // namespace

TEST_F(rxosc_channels_window, each_channel_is_read_from_its_receiver_and_drawn_in_its_own_series) {
  for (int32_t c = 0; c < kTestChannels; ++c) capture_channel(c < kRxChannels ? kDevice : kBeacon, c);
  // The receiver n-channel window on a newer beacon: its four receivers, no fifth; the
  // transmitters are taken in by hand.
  window->open_window(2, false);
  ASSERT_EQ(window->mode, kMultichannel);
  EXPECT_FALSE(window->channel_checkbox[4]->isVisible());
  EXPECT_FALSE(window->channel_checkbox[5]->isEnabled());
  EXPECT_FALSE(window->request_signal_data(device));  // no test running: no dump
  for (int32_t c = kRxChannels; c < kTestChannels; ++c) window->channel_checkbox[size_t(c)]->setChecked(true);

  window->test_chans_buttonClick();
  EXPECT_EQ(window->test_chans_button->text().toStdString(), "BREAK");
  std::vector<std::pair<uint8_t, uint16_t>> reads;  // (unit, first page register) per dump
  std::vector<std::string> stages;
  for (int turn = 0; turn < 30 && window->channel_test().running; ++turn) {
    const size_t before = sim.net.request_count();
    const int32_t channel = window->channel_test().channel;
    ASSERT_TRUE(window->request_signal_data(device));
    drain();
    for (const auto& rq : sim.net.requests_since(before))
      if ((rq.reg & 0xFF0F) == 0x0300 + 5 + tessaro::receiver_code_to_slot(uint8_t(channel)) && (rq.reg & 0xF0) == 0) {
        reads.push_back({rq.address, rq.reg});
        break;
      }
    const std::string stage = window->scan10_stage_label->text().toStdString();
    if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    // A channel drawn is not the test done: the bench waits for the end of the pass.
    if (stage == "1/1") {
      window->timer_500Timer();
      EXPECT_FALSE(window->frame_shown);
      EXPECT_FALSE(window->save_and_close_button->isEnabled());  // no picture mid-test
    }
  }
  ASSERT_FALSE(window->channel_test().running);
  EXPECT_EQ(window->test_chans_button->text().toStdString(), "Test all channels");
  EXPECT_TRUE(window->frame_shown);  // what the bench waits for
  // The steps count the shown channels only.
  EXPECT_EQ(stages, (std::vector<std::string>{"", "1/1", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8", "1/9"}));
  // Three dumps dropped at the start and two at the change to the transmitters: each was
  // still asked of the unit of its channel.
  ASSERT_EQ(reads.size(), 3u + 4u + 2u + 5u);
  for (size_t i = 0; i < reads.size(); ++i) EXPECT_EQ(reads[i].first, i < 7 ? kDevice : kBeacon) << i;
  // Every tested channel's curve is its own capture; RX5 was never asked.
  const auto& series = window->channel_test().series();
  ASSERT_EQ(series.size(), 10u);
  for (int32_t c = 0; c < kTestChannels; ++c) {
    SCOPED_TRACE(channel_name(c));
    const auto& s = series[size_t(channel_series_slot(c))];
    if (c == 4) {
      EXPECT_TRUE(s.empty());
      continue;
    }
    ASSERT_GT(s.size(), 100u);
    EXPECT_EQ(s[50].y, 16 * level_byte(c) - 2048);
  }
  EXPECT_EQ(window->chart_rx10->lines.size(), 10u);
}

TEST_F(rxosc_channels_window, the_channel_boxes_decide_whether_a_test_can_run) {
  window->open_window(1, false);  // transmitter n-channel on a newer beacon: the transmitters
  for (int32_t c = 0; c < kTestChannels; ++c)
    EXPECT_EQ(window->channel_checkbox[size_t(c)]->isChecked(), c >= kRxChannels) << c;
  window->test_chans_buttonClick();
  ASSERT_TRUE(window->channel_test().running);
  EXPECT_EQ(window->channel_test().channel, kRxChannels);
  // Unchecking the last checked channel stops the test and the button says why.
  window->uncheck_all_chansClick();
  EXPECT_FALSE(window->channel_test().running);
  EXPECT_FALSE(window->test_chans_button->isEnabled());
  EXPECT_EQ(window->test_chans_button->text().toStdString(), "need to enable any channel");
  // A click on a colour box ticks its channel again.
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(window->channel_shape[6], &up);
  EXPECT_TRUE(window->channel_checkbox[6]->isChecked());
  EXPECT_TRUE(window->test_chans_button->isEnabled());
  EXPECT_EQ(window->test_chans_button->text().toStdString(), "Test all channels");
  // Check all leaves out a fifth channel the unit does not have.
  window->rx5_present = false;
  window->check_all_chansClick();
  EXPECT_FALSE(window->channel_checkbox[4]->isChecked());
  EXPECT_TRUE(window->channel_checkbox[9]->isChecked());
}
