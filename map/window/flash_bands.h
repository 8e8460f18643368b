// The two flash bands of a firmware write on the map window: band A across the bottom of
// the messages lists (which grow by a band's height while it shows, so that no message is
// hidden), band B along the window's bottom edge. Each band is a coloured panel with its
// text centred and a progress fill from its left edge; a click on it acknowledges the
// verdict it shows. The bands are made on first use and only hidden afterwards.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <string>

class QLabel;

namespace vz {

class Tvodudoduz_graph_form;

// What the bands need of the firmware update.
class flash_band_source {
 public:
  // The band text that fits one line of the width in the font.
  virtual std::string fitted_text(const QFont& font, int width) = 0;
  // The operator clicked a band.
  virtual void acknowledge() = 0;

 protected:
  ~flash_band_source() = default;
};

struct flash_band_paint {
  QColor background, text, fill;
  int percent = -1;  // below 0: no fill
};

class tflash_band : public QFrame {
 public:
  tflash_band(flash_band_source& source, QWidget* parent);
  void paint(const flash_band_paint& p);
  QLabel* label() const { return label_; }
  QWidget* fill() const { return fill_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place_fill();
  flash_band_source& source_;
  QLabel* label_;
  QWidget* fill_;
  flash_band_paint last_;
};

class map_flash_bands : public QObject {
 public:
  static constexpr int kBandHeight = 22;
  map_flash_bands(Tvodudoduz_graph_form& form, flash_band_source& source);
  void show(const flash_band_paint& p);
  // Both hidden, the messages lists back to their height.
  void hide();
  tflash_band* band_a() const { return a_; }
  tflash_band* band_b() const { return b_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  // The device bar along the window's bottom; null when the window has none.
  QWidget* device_panel() const;
  Tvodudoduz_graph_form& form_;
  tflash_band* a_;
  tflash_band* b_;
  bool shown_ = false;
};

}  // namespace vz
