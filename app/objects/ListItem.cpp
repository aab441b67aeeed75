#include "app/objects/ListItem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/art/Artwork.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIList.h"
#include "platform/Log.h"

namespace kelmora {

namespace {

// The title, in reference pixels: its text size, the room it gets beyond that size, and its
// offset to the left of the highlight's edge.
constexpr double kTitleSize = 31;
constexpr double kTitleExtraHeight = 5;
constexpr double kTitleX = -4;

// The square a thumbnail is centred in: the thumbnail size of the picture files, 240 x factor
// (not rounded, as the files' own scale is not).
double thumbnailSide() {
  return Device::thumbSide();
}

// The "picture missing" drawing for the thumbnail square, drawn once for each size and
// shared by every row that shows it.
platform::PixelBufferPtr missingPicture(int side) {
  static std::map<int, platform::PixelBufferPtr> drawn;
  platform::PixelBufferPtr& pixels = drawn[side];
  if (!pixels) pixels = art::drawMissingPicture(side, side);
  return pixels;
}

}  // namespace

ListItem::ListItem(ItemRecord item, ListItemOwner& owner) : _item(std::move(item)), _owner(owner) {
  itemImage = _item.image;
  setName("item_" + _item.id);

  back = Assets::getTexture("ITEM_BACK");
  back->setName("back");
  back->setAlpha(0);
  addChild(back);

  _holder = std::make_shared<platform::Container>();
  _holder->setName("thumbnail");
  addChild(_holder);

  _title = makeTitle(width());
  addChild(_title);
}

ListItem::~ListItem() {
  _load.cancel();
}

std::shared_ptr<platform::TextField> ListItem::makeTitle(double width) const {
  const platform::TextFormat f = textFormat(scaled(kTitleSize), art::colour::kText);
  auto title = makeLabel("title", f);
  title->setEllipsize(true);
  // The reference height is shorter than one line of the shipped face, which would cut the
  // name off at its baseline: the box is at least one whole line high.
  title->setSize(width, std::max(scaled(kTitleSize) + kTitleExtraHeight, lineBoxHeight(f)));
  title->setPosition(kTitleX, back->height());
  title->setText(_item.name);
  return title;
}

// --- selection and touches ------------------------------------------------------------------

void ListItem::deactivateItem() {
  setActiv(false);
  back->setAlpha(0);
}

void ListItem::deactivate() {
  // activ is cleared without the status change its property makes: the list calls this only
  // for a row that is not "ACTIV", and the cancelled press then returns it to rest.
  const std::string keep = status;
  setActiv(false);
  status = keep;
  cancelPress();
  back->setAlpha(0);
  _owner.deactivateItem();
}

bool ListItem::releaseIsTap() const {
  return !(parent_class() && parent_class()->listMoving());
}

void ListItem::destroyItem() {
  releaseThumbnail();
  if (_title) removeChild(_title.get());
  _title.reset();
}

// --- the thumbnail --------------------------------------------------------------------------

void ListItem::loadThumbnail() {
  // A missing thumbnail let go of far from the window shows its drawing again when near.
  if (_state == Thumbnail::Missing && !_cached) showMissing();
  if (_state != Thumbnail::None) return;
  const std::filesystem::path file = _owner.thumbnailFile(itemImage);
  if (file.empty()) {
    platform::log::line("A thumbnail has no usable file name: " + itemImage);
    showMissing();
    return;
  }
  _state = Thumbnail::Loading;
  // The cache decodes no larger than the square the thumbnail is shown in, and may answer
  // before this returns.
  _load = _owner.thumbnails().request(
      file, [this](const platform::DecodedImage& image) { thumbnailLoaded(image); });
}

void ListItem::thumbnailLoaded(const platform::DecodedImage& image) {
  if (_state != Thumbnail::Loading) return;
  if (!image.ok()) {
    // The cache has said why, once for the file.
    showMissing();
    return;
  }
  const double side = thumbnailSide();
  _decodedSize = {image.pixels->width(), image.pixels->height()};
  auto thumb = platform::Picture::create(image.pixels);
  thumb->setName("thumbnail");
  // The app writes thumbnails that fit the square; one written at a larger screen factor
  // (another window size on the desktop) is shrunk into it, so that it never covers the
  // neighbouring rows.
  const double longer = std::max(thumb->width(), thumb->height());
  if (longer > side) {
    thumb->setScale(side / longer);
    thumb->setSmoothing(true);
  }
  thumb->setPosition(side / 2 - thumb->width() / 2, side / 2 - thumb->height() / 2);
  _holder->addChild(thumb);
  _state = Thumbnail::Shown;
  cacheAsBitmap();
}

void ListItem::showMissing() {
  _state = Thumbnail::Missing;
  const int side = static_cast<int>(std::round(thumbnailSide()));
  const platform::PixelBufferPtr pixels = missingPicture(side);
  if (!pixels) return;
  auto drawing = platform::Picture::create(pixels);
  drawing->setName("missingPicture");
  _holder->addChild(drawing);
  cacheAsBitmap();
}

void ListItem::cacheAsBitmap() {
  platform::Rect r = _holder->boundsThrough(_holder->transform());
  if (_title) r = r.united(_title->boundsThrough(_title->transform()));
  if (r.isEmpty()) return;
  // Whole pixels of the row's space, so that the bitmap lies on the same grid as the live
  // children it replaces.
  const double ox = std::floor(r.x), oy = std::floor(r.y);
  const int w = static_cast<int>(std::ceil(r.right()) - ox);
  const int h = static_cast<int>(std::ceil(r.bottom()) - oy);
  auto pixels = platform::PixelBuffer::create(w, h, true, 0);
  if (!pixels) return;
  for (const platform::DisplayObject* part :
       {static_cast<const platform::DisplayObject*>(_holder.get()),
        static_cast<const platform::DisplayObject*>(_title.get())}) {
    if (!part) continue;
    platform::Matrix m = part->transform();
    m.translate(-ox, -oy);
    pixels->draw(*part, m, nullptr, std::nullopt, true);
  }
  _cached = platform::Picture::create(pixels);
  _cached->setName("cachedBitmap");
  _cached->setPosition(ox, oy);
  addChild(_cached);
  // The bitmap holds the pixels now: the decoded thumbnail goes, and the title stays only
  // for its text.
  _holder->removeChildren();
  if (_title) _title->setVisible(false);
}

void ListItem::dropPictures() {
  if (_cached) removeChild(_cached.get());
  _cached.reset();
  _holder->removeChildren();
}

void ListItem::releaseThumbnail() {
  _load.cancel();
  dropPictures();
  if (_state != Thumbnail::Missing) _state = Thumbnail::None;
  if (!_title) return;
  // A text field keeps the pixels it last drew for as long as it lives; a fresh one in its
  // place holds none until it is drawn again.
  auto fresh = makeTitle(_title->boxWidth());
  addChildAt(fresh, getChildIndex(_title.get()));
  removeChild(_title.get());
  _title = std::move(fresh);
}

}  // namespace kelmora
