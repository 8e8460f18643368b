// The editor of a mobile beacon's picture (or of a paired pair's): load a picture or a saved
// icon file, place the two anchors that sit on the beacons, set the scale and the
// transparency, and save the setting as an icon file plus one device file per beacon in the
// icons folder. One window, made at start-up and shown on demand; while it is shown the map
// draws its setting for the beacons it edits. GUI thread only.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "map/data/rovik_image.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vz {

class tintedit_wrap;
class Tinputbox_adv_form;

// What the editor needs of the program.
class rovik_image_form_links {
 public:
  virtual ~rovik_image_form_links() = default;
  // With its trailing '/'.
  virtual std::string icons_folder() = 0;
  // The open dialog in the folder; none when cancelled.
  virtual std::optional<std::string> choose_picture(const std::string& folder) = 0;
  // The device list has a record of the address.
  virtual bool device_exists(int32_t address) = 0;
  // The map's background (0xAARRGGBB pixel), under the preview.
  virtual uint32_t map_background() = 0;
  virtual void redraw_map() = 0;
};

class Trovik_image_form : public QWidget {
 public:
  Trovik_image_form(rovik_picture_store& store, rovik_image_form_links& links, QWidget* parent = nullptr);
  ~Trovik_image_form() override;

  // Loads a picture or (".mif") an icon file; copy: a picture chosen in the dialog, copied
  // into the icons folder. False, with the error shown, when nothing was loaded.
  bool load_file(const std::string& file_name, bool copy);
  bool read_icon_file(const std::string& path);
  // The device file of the address and the icon file it names into the editor's setting;
  // false, silently, when either is missing or unusable.
  bool read_device_icon_file(int32_t address);
  void open_for_devices(int32_t a, int32_t b);
  void save();
  void draw_preview();

  // Handlers of the window's controls (the tests click them too).
  void load_image_buttonClick();
  void remove_image_buttonClick();
  void place_beacon1_buttonClick();
  void place_beacon2_buttonClick();
  void rovik_imageMouseDown(int x, int y);
  void rovik_imageMouseMove(int x, int y);
  void rovik_imageMouseUp(int x, int y);
  void panel_mainResize();
  void save_buttonClick();
  void save_and_close_buttonClick();
  void close_buttonClick();

  trovik_image_context& image_context() { return context_; }
  int placing() const { return placing_; }
  bool changed() const { return changed_; }
  bool has_preview() const { return !preview_.isNull(); }
  const QImage& preview() const { return preview_; }
  double preview_zoom() const;
  Tinputbox_adv_form& input_box();
  // "n" followed by the address.
  static std::string address_text(int32_t address);

  QWidget* panel_main;
  QLabel* rovik_image;
  QPushButton *load_image_button, *remove_image_button, *place_beacon1_button, *place_beacon2_button;
  QPushButton *save_button, *save_and_close_button, *close_button;
  QLineEdit *scale_edit, *transparency_edit;
  std::unique_ptr<tintedit_wrap> scale_wrap, transparency_wrap;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool load_picture(const std::string& path, bool copy);
  void after_load();
  bool write_icon_file(const std::string& name);
  void write_device_icon_file(int32_t address);
  void apply_to_device(int32_t address);
  void set_placing(int mode);
  void update_buttons();
  void draw_anchor(QImage& target, double x, double y, int32_t address);
  void edits_changed();
  void error(const std::string& text);

  rovik_picture_store& store_;
  rovik_image_form_links& links_;
  trovik_image_context context_;
  int placing_ = 0;
  bool changed_ = false;
  bool has_transform_ = false;  // a picture is loaded for the preview
  QImage preview_;
  std::string open_folder_;
  std::unique_ptr<Tinputbox_adv_form> input_box_;
};

}  // namespace vz
