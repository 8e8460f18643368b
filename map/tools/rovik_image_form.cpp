/*
 * Edits one icon for a beacon or a pair: a picture, its scale and transparency, and an anchor
 * point for each beacon. The working copy is context_; while the window is open store_.edited
 * points at it, and map redraws are requested as it changes. Loading fills context_ and ends in
 * after_load, which has draw_preview rebuild the picture from the two edits. Anchors are kept in
 * picture pixels and converted by preview_zoom for drawing and for the mouse, with placing_
 * telling which one moves. Saving writes an icon file under a name the operator gives, a file per
 * device, and the store's entries.
 */
#include "map/tools/rovik_image_form.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/tools/input_box_form.h"
#include "app/widgets/edit_wrappers.h"
#include "base/util/message_dlg.h"
#include "map/files/rovik_icon_files.h"
#include "map/layers/floor_plan_layer.h"

namespace vz {

namespace {

// In preview pixels, whatever the scale. It is both the size of the drawn circle and the distance
// within which a press picks the anchor up, so the two stay equal.
constexpr int kAnchorRadius = 16;
constexpr int kAnchorFontPx = 12;
constexpr QRgb kAnchorBlue = 0xFF0000FF;  // the colour word 0xFF0000

std::string base_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Compares without regard to case, so "A.MIF" passes, while the bare string ".mif" is too short.
// The unsigned char parameter matters: tolower is undefined for negative char values.
bool ends_with_mif(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".mif";
}

// A folder is not a regular file and gives false, and so does a path that cannot be examined,
// without an exception.
bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string Trovik_image_form::address_text(int32_t address) { return "n" + std::to_string(address); }

// Store and links are held by reference and must outlive the window. Qt::Window keeps it a window
// of its own even when it has a parent.
Trovik_image_form::Trovik_image_form(rovik_picture_store& store, rovik_image_form_links& links, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), links_(links) {
  setObjectName("Trovik_image_form");
  setWindowTitle("Icon");
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  load_image_button = new QPushButton("Load icon", this);
  remove_image_button = new QPushButton("Remove icon", this);
  place_beacon1_button = new QPushButton("Place beacon", this);
  place_beacon2_button = new QPushButton("Place beacon", this);
  for (QPushButton* b : {load_image_button, remove_image_button, place_beacon1_button, place_beacon2_button})
    top->addWidget(b);
  top->addWidget(new QLabel("Scale, %", this));
  scale_edit = new QLineEdit(this);
  top->addWidget(scale_edit);
  top->addWidget(new QLabel("Transparency, %", this));
  transparency_edit = new QLineEdit(this);
  top->addWidget(transparency_edit);
  outer->addLayout(top);
  panel_main = new QWidget(this);
  panel_main->setMinimumSize(320, 240);
  panel_main->installEventFilter(this);
  rovik_image = new QLabel(panel_main);
  // Moves must arrive with no button held, because after "Place beacon" the anchor follows the
  // bare pointer until the next press.
  rovik_image->setMouseTracking(true);
  rovik_image->installEventFilter(this);
  outer->addWidget(panel_main, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  save_button = new QPushButton("Save", this);
  save_and_close_button = new QPushButton("Save and close", this);
  close_button = new QPushButton("Close", this);
  for (QPushButton* b : {save_button, save_and_close_button, close_button}) bottom->addWidget(b);
  outer->addLayout(bottom);

  // The lower bound of 1 matters: rovik_imageMouseMove divides by the zoom, and after_load uses 0
  // as a scale that the edit cannot hold.
  scale_wrap = std::make_unique<tintedit_wrap>(scale_edit, false, nullptr, s_nil, 1, 500, 100, [this] { edits_changed(); });
  transparency_wrap =
      std::make_unique<tintedit_wrap>(transparency_edit, false, nullptr, s_nil, 0, 100, 50, [this] { edits_changed(); });

  connect(load_image_button, &QPushButton::clicked, this, [this] { load_image_buttonClick(); });
  connect(remove_image_button, &QPushButton::clicked, this, [this] { remove_image_buttonClick(); });
  connect(place_beacon1_button, &QPushButton::clicked, this, [this] { place_beacon1_buttonClick(); });
  connect(place_beacon2_button, &QPushButton::clicked, this, [this] { place_beacon2_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close_buttonClick(); });
  resize(720, 520);
  update_buttons();
}

Trovik_image_form::~Trovik_image_form() {
  // The store would otherwise keep a pointer into this destroyed window. The comparison spares a
  // pointer that another context has put there since.
  if (store_.edited == &context_) store_.edited = nullptr;
}

// Made on first use and then kept. The smart pointer deletes the box before QWidget's destructor
// deletes the remaining children, so having this window as parent does not delete it twice.
Tinputbox_adv_form& Trovik_image_form::input_box() {
  if (!input_box_) input_box_ = std::make_unique<Tinputbox_adv_form>(this);
  return *input_box_;
}

void Trovik_image_form::error(const std::string& text) { message_dlg(text, dlg_error, btn_ok); }

// Read from the edit, not from context_.scale, which after_load sets to 0 for a moment. An edit
// value of 150 gives 1.5.
double Trovik_image_form::preview_zoom() const { return scale_wrap->value() / 100.0; }

// ---- Loading ----

bool Trovik_image_form::load_file(const std::string& file_name, bool copy) {
  if (!file_exists(file_name)) {
    error("File not found: " + file_name);
    return false;
  }
  // An icon file names its picture inside the icons folder, so copy has no effect on that route.
  // On both routes a failure returns before after_load and leaves the earlier picture and preview
  // in place.
  if (ends_with_mif(file_name)) {
    if (!read_icon_file(file_name)) return false;
  } else if (!load_picture(file_name, copy)) {
    return false;
  }
  after_load();
  return true;
}

bool Trovik_image_form::load_picture(const std::string& path, bool copy) {
  QImage picture;
  std::string why;
  if (!decode_floor_plan_picture(path, picture, why)) {
    error(why);
    return false;
  }
  const std::string name = base_name(path);
  if (copy) {
    // The saved setting names the picture inside the icons folder: a picture from elsewhere
    // is copied there under its own name.
    const std::string target = file_in_folder(links_.icons_folder(), name);
    std::error_code ec;
    // An empty target means the name cannot be used in the folder. A picture already there must
    // not be copied onto itself, which copy_file reports as an error. When the target does not
    // exist yet, equivalent returns false and the copy goes ahead; another picture of the same
    // name is overwritten.
    if (target.empty() || (!std::filesystem::equivalent(path, target, ec) &&
                           !std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing, ec))) {
      error("Cannot copy the picture into the icons folder: " + name);
      return false;
    }
    changed_ = true;
    scale_wrap->set_value(100);
  }
  // Reached only after decoding and any copying succeeded, so name and bitmap change together.
  // Only the bare name is kept; the folder is added again on reading.
  context_.image_file_name = name;
  context_.set_bitmap(picture);
  return true;
}

void Trovik_image_form::after_load() {
  context_.transparent_colour = picture_transparent_colour(context_.bitmap());
  // draw_preview returns at once without this flag, so it has to be set before the call below.
  has_transform_ = true;
  // Zero never equals the edit's value, so draw_preview makes a new image and then writes the
  // edit's scale back. For an icon saved at 150 the field goes 150, 0, 150.
  context_.scale = 0;  // the preview is made afresh
  preview_ = QImage();
  // Set directly and not through set_placing, which would mark the icon as changed merely because
  // a load ended the placing.
  placing_ = 0;
  draw_preview();
}

bool Trovik_image_form::read_icon_file(const std::string& path) {
  rovik_icon_record r;
  std::string why;
  if (!read_rovik_icon_file(path, r, why)) {
    error(why);
    return false;
  }
  const std::string picture = file_in_folder(links_.icons_folder(), r.image_file);
  if (!file_exists(picture)) {
    error("File not found: " + picture);
    return false;
  }
  // The record's values are taken over only after its picture has loaded, so a failure does not
  // mix them with the earlier picture.
  if (!load_picture(picture, false)) return false;
  context_.scale = r.scale;
  context_.transparency = uint8_t(r.transparency);
  // draw_preview takes scale and transparency from the edits and stores them in context_, so the
  // edits must show the record's values or these would be lost at the next drawing.
  scale_wrap->set_value(r.scale);
  transparency_wrap->set_value(r.transparency);
  context_.anchor1_x = r.b1_x;
  context_.anchor1_y = r.b1_y;
  context_.anchor2_x = r.b2_x;
  context_.anchor2_y = r.b2_y;
  context_.icon_file_name = base_name(path);
  return true;
}

bool Trovik_image_form::read_device_icon_file(int32_t address) {
  const std::string folder = links_.icons_folder();
  rovik_device_record d;
  std::string why;
  // Address 12 reads "12.ini". The name is simply appended, so icons_folder must end with a
  // separator. A device file that cannot be read gives false without a message.
  if (!read_rovik_device_file(folder + std::to_string(address) + ".ini", d, why)) return false;
  const std::string icon = file_in_folder(folder, d.icon_file);
  if (!file_exists(icon) || !read_icon_file(icon)) return false;
  after_load();
  context_.first_address = d.b1;
  context_.second_address = d.b2;
  return true;
}

// ---- Opening ----

void Trovik_image_form::open_for_devices(int32_t a, int32_t b) {
  // The lower address always becomes the first beacon, so (7, 3) and (3, 7) open alike. A single
  // beacon comes with kNoPairAddress, which has to sort above the real address to end up second.
  context_.first_address = std::min(a, b);
  context_.second_address = std::max(a, b);
  const bool pair = context_.second_address != kNoPairAddress;
  if (!pair)
    setWindowTitle(QString::fromStdString("Icon for beacon n" + std::to_string(context_.first_address)));
  else
    setWindowTitle(QString::fromStdString("Icon for paired beacons " + address_text(context_.first_address) + "/" +
                                          address_text(context_.second_address)));
  place_beacon1_button->setText(QString::fromStdString("Place beacon " + address_text(context_.first_address)));
  place_beacon2_button->setText(QString::fromStdString("Place beacon " + address_text(context_.second_address)));
  place_beacon2_button->setVisible(pair);
  placing_ = 0;
  // Opening is not an edit. With the flag clear, Save writes the device files without asking for
  // an icon name.
  changed_ = false;
  if (!context_.image_file_name.empty()) {
    // The picture is read again from the icons folder by the name kept in context_. If that fails,
    // the window opens all the same.
    const std::string picture = file_in_folder(links_.icons_folder(), context_.image_file_name);
    if (!picture.empty() && load_file(picture, false)) changed_ = false;
  }
  store_.edited = &context_;
  update_buttons();
  show();
  links_.redraw_map();
}

void Trovik_image_form::hideEvent(QHideEvent* event) {
  // Hiding covers closing as well. The pointer is dropped before the redraw, so the map is drawn
  // without the working copy.
  if (store_.edited == &context_) store_.edited = nullptr;
  links_.redraw_map();
  QWidget::hideEvent(event);
}

// ---- Preview ----

void Trovik_image_form::draw_preview() {
  if (!context_.has_bitmap() || !has_transform_) return;
  context_.transparency = uint8_t(transparency_wrap->value());
  const double zoom = preview_zoom();
  const QImage& picture = context_.bitmap();
  // Rounded and kept at 1 or more: 101 pixels at 50 % give 51, and 20 pixels at 1 % would give 0,
  // which makes a null image.
  const int w = std::max(1, int(std::lround(picture.width() * zoom)));
  const int h = std::max(1, int(std::lround(picture.height() * zoom)));
  // The image is reused while the scale stays the same, as during an anchor's move, where only its
  // contents change.
  if (context_.scale != scale_wrap->value() || preview_.isNull()) {
    context_.scale = scale_wrap->value();
    preview_ = QImage(w, h, QImage::Format_RGB32);
    update_buttons();
  }
  // The image has no alpha of its own, so the map's background colour shows through the picture's
  // transparent parts. The fill also wipes the anchors of the previous drawing.
  preview_.fill(QColor::fromRgb(links_.map_background()));
  {
    // The block ends this painter before draw_anchor opens its own on the same image: a QImage
    // takes one active painter at a time.
    QPainter p(&preview_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, picture.width() * zoom, picture.height() * zoom), picture);
  }
  // A negative coordinate means the anchor is not placed. Anchors are in picture pixels, so one at
  // 40 is drawn at 60 when the scale is 150 %.
  if (context_.anchor1_x >= 0 && context_.anchor1_y >= 0 && context_.first_address != kNoPairAddress)
    draw_anchor(preview_, context_.anchor1_x * zoom, context_.anchor1_y * zoom, context_.first_address);
  if (context_.anchor2_x >= 0 && context_.anchor2_y >= 0 && context_.second_address != kNoPairAddress)
    draw_anchor(preview_, context_.anchor2_x * zoom, context_.anchor2_y * zoom, context_.second_address);
  rovik_image->setPixmap(QPixmap::fromImage(preview_));
  rovik_image->resize(preview_.size());
  panel_mainResize();
  links_.redraw_map();
}

void Trovik_image_form::draw_anchor(QImage& target, double x, double y, int32_t address) {
  QPainter p(&target);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgb(kAnchorBlue));
  p.drawEllipse(QPointF(x, y), kAnchorRadius, kAnchorRadius);
  QFont f = p.font();
  f.setPixelSize(kAnchorFontPx);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(x - kAnchorRadius, y - kAnchorRadius, 2 * kAnchorRadius, 2 * kAnchorRadius), Qt::AlignCenter,
             QString::number(address));
}

void Trovik_image_form::panel_mainResize() {
  // Centres the picture, and pins one larger than the panel to the top left: in a 700 wide panel a
  // 300 wide picture starts at 200, a 900 wide one at 0 instead of -100.
  rovik_image->move(std::max(0, (panel_main->width() - rovik_image->width()) / 2),
                    std::max(0, (panel_main->height() - rovik_image->height()) / 2));
}

void Trovik_image_form::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  panel_mainResize();
}

void Trovik_image_form::edits_changed() {
  changed_ = true;
  draw_preview();
}

void Trovik_image_form::update_buttons() {
  const bool preview = has_preview();
  remove_image_button->setEnabled(preview);
  place_beacon1_button->setEnabled(preview && placing_ == 0);
  place_beacon2_button->setEnabled(preview && placing_ == 0);
}

// ---- Anchors ----

void Trovik_image_form::set_placing(int mode) {
  // Leaving a placing mode counts as a change, whether or not the anchor moved. Mode 1 moves the
  // first beacon's anchor, 2 the second's, 0 none.
  if (placing_ != 0 && mode == 0) changed_ = true;
  placing_ = mode;
  update_buttons();
}

void Trovik_image_form::place_beacon1_buttonClick() {
  if (has_preview()) set_placing(1);
}

void Trovik_image_form::place_beacon2_buttonClick() {
  if (has_preview()) set_placing(2);
}

void Trovik_image_form::rovik_imageMouseDown(int x, int y) {
  // There are two ways to move an anchor. After a "Place beacon" button it follows the pointer and
  // this press drops it. Otherwise a press on a circle picks it up and the release drops it.
  if (placing_ != 0) {
    set_placing(0);
    return;
  }
  const double zoom = preview_zoom();
  // Measured in preview pixels: at zoom 2 an anchor at (40, 20) has its centre at (80, 40), and a
  // press at (90, 45) is about 11 away and hits. Where the circles overlap, the first beacon's
  // anchor wins.
  auto near = [&](int32_t ax, int32_t ay) {
    return ax >= 0 && ay >= 0 && std::hypot(x - ax * zoom, y - ay * zoom) < kAnchorRadius;
  };
  if (near(context_.anchor1_x, context_.anchor1_y))
    set_placing(1);
  else if (near(context_.anchor2_x, context_.anchor2_y))
    set_placing(2);
}

void Trovik_image_form::rovik_imageMouseMove(int x, int y) {
  if (placing_ == 0) return;
  const double zoom = preview_zoom();
  // Converts back to picture pixels, so the anchor keeps its place in the picture when the scale
  // changes: 75 in the preview at 150 % is stored as 50.
  const int32_t ax = int32_t(std::lround(x / zoom)), ay = int32_t(std::lround(y / zoom));
  if (placing_ == 1)
    context_.anchor1_x = ax, context_.anchor1_y = ay;
  else
    context_.anchor2_x = ax, context_.anchor2_y = ay;
  draw_preview();
}

void Trovik_image_form::rovik_imageMouseUp(int, int) {
  if (placing_ != 0) set_placing(0);
}

bool Trovik_image_form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_main && event->type() == QEvent::Resize) panel_mainResize();
  if (watched == rovik_image) {
    // The cast lets only mouse events through. Their position is relative to the label, which has
    // the preview's size, so no offset for the centring is needed.
    const auto* m = dynamic_cast<QMouseEvent*>(event);
    if (m) {
      const QPoint at = m->position().toPoint();
      switch (event->type()) {
        case QEvent::MouseButtonPress: rovik_imageMouseDown(at.x(), at.y()); return true;
        case QEvent::MouseMove: rovik_imageMouseMove(at.x(), at.y()); return true;
        case QEvent::MouseButtonRelease: rovik_imageMouseUp(at.x(), at.y()); return true;
        default: break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Buttons ----

void Trovik_image_form::load_image_buttonClick() {
  if (open_folder_.empty()) open_folder_ = links_.icons_folder();
  const std::optional<std::string> chosen = links_.choose_picture(open_folder_);
  if (!chosen || chosen->empty()) return;
  // Remembered before loading, so the next dialog opens in this folder even when the chosen file
  // fails to load.
  open_folder_ = std::filesystem::path(*chosen).parent_path().string() + "/";
  // A plain picture no longer belongs to the earlier icon file. This must precede load_file, which
  // sets the name again when an icon file was chosen.
  context_.icon_file_name.clear();
  load_file(*chosen, true);
}

// Clears only the working copy. The device files and the store's entries go when Save finds no
// picture.
void Trovik_image_form::remove_image_buttonClick() {
  context_.icon_file_name.clear();
  context_.image_file_name.clear();
  context_.clear_bitmap();
  preview_ = QImage();
  has_transform_ = false;
  rovik_image->clear();
  changed_ = true;
  placing_ = 0;
  update_buttons();
  links_.redraw_map();
}

void Trovik_image_form::save_buttonClick() { save(); }

void Trovik_image_form::save_and_close_buttonClick() {
  save();
  close();
}

void Trovik_image_form::close_buttonClick() { close(); }

// ---- Saving ----

void Trovik_image_form::save() {
  // The name is asked only for a picture with changes. The writing below does not wait for the
  // answer: the devices are served at once, and again after the icon file has been written.
  if (has_preview() && changed_) {
    // The input box has no prompt line of its own: the prompt is its title.
    Tinputbox_adv_form& box = input_box();
    box.ask_text("Enter icon name", QString::fromStdString(std::filesystem::path(context_.icon_file_name).stem().string()),
                 [this] {
                   // A cancelled box or a failed icon write stops here and leaves the device files
                   // as the code below wrote them.
                   if (!input_box_ || !input_box_->confirmed) return;
                   if (!write_icon_file(input_box_->text().trimmed().toStdString())) return;
                   // The device files written before the name was known carry the old one:
                   // written again, they name the icon file just saved.
                   for (int32_t a : {context_.first_address, context_.second_address}) {
                     write_device_icon_file(a);
                     apply_to_device(a);
                   }
                 });
  }
  for (int32_t a : {context_.first_address, context_.second_address}) write_device_icon_file(a);
  for (int32_t a : {context_.first_address, context_.second_address}) apply_to_device(a);
  changed_ = false;
  links_.redraw_map();
}

bool Trovik_image_form::write_icon_file(const std::string& name) {
  const std::string file = name + ".mif";
  const std::string path = file_in_folder(links_.icons_folder(), file);
  // An empty name is tested by itself, since with the extension added it would still look like a
  // file name. An empty path means the name cannot be used inside the icons folder.
  if (name.empty() || path.empty()) {
    error("Not a file name for the icon: " + name);
    return false;
  }
  // Filled by position, so the order here must follow the record's fields: picture, scale,
  // transparency, then both anchors.
  const rovik_icon_record r{context_.image_file_name,
                            context_.scale,
                            context_.transparency,
                            context_.anchor1_x,
                            context_.anchor1_y,
                            context_.anchor2_x,
                            context_.anchor2_y};
  std::string why;
  if (!write_rovik_icon_file(path, r, why)) {
    error(why);
    return false;
  }
  // Set only after a successful write, so device files written next do not name an icon file that
  // failed to be written.
  context_.icon_file_name = file;
  return true;
}

void Trovik_image_form::write_device_icon_file(int32_t address) {
  // Callers pass both addresses without a test, so the missing partner of a single beacon is left
  // out here.
  if (address < 0 || address == kNoPairAddress) return;
  const std::string path = links_.icons_folder() + std::to_string(address) + ".ini";
  std::error_code ec;
  if (!has_preview()) {
    // Without a picture the device's file is deleted. A file that was not there is no error, and
    // other failures are ignored through ec.
    std::filesystem::remove(path, ec);
    return;
  }
  std::string why;
  // Both beacons of a pair get the same three values, so read_device_icon_file restores the whole
  // pair from either address.
  if (!write_rovik_device_file(path, {context_.icon_file_name, context_.first_address, context_.second_address}, why))
    error(why);
}

void Trovik_image_form::apply_to_device(int32_t address) {
  if (address == kNoPairAddress || !links_.device_exists(address)) return;
  // The store follows the working copy in both directions: with a picture the device's entry is
  // filled from context_, without one it is removed.
  if (context_.has_bitmap())
    assign_image_context(&context_, &store_.ensure(address));
  else
    store_.remove(address);
}

}  // namespace vz
