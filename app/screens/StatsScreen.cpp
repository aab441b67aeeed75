/*
 * Turns the wear diary into one drawn page shown in a popup layer. open() reads the model's items
 * and records afresh, has WearStats work out the figures, puts them into words and rows for the
 * page, and draws that into the picture under the header. The helpers shorten names and write
 * amounts, so the drawing code gets finished text. The constructor must have run its header step
 * first, because the page's height is what the header leaves of the view.
 */
#include "app/screens/StatsScreen.h"

#include <cmath>

#include "app/Model.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/TitledHeader.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/model/Price.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {

// The names a line lists after its count, cut so that the line fits.
std::string listed(const std::vector<WearStats::Piece>& pieces) {
  // The limit of 40 is tested before the separator is added: after 35 characters a name of 6 makes
  // 41, so the list ends in ", ..." there, while a name of 5 still goes in.
  std::string out;
  for (const WearStats::Piece& p : pieces) {
    if (out.size() + p.name.size() > 40) return out + ", ...";
    out += (out.empty() ? "" : ", ") + p.name;
  }
  return out;
}

std::string cut(const std::string& name) {
  // 18 characters stay whole; 19 become the first 17 plus three dots.
  return name.size() > 18 ? name.substr(0, 17) + "..." : name;
}

}  // namespace

StatsScreen::StatsScreen(platform::Stage& stage, Model& model)
    : _model(model), _layer(stage, *this, PopupLayer::escapeCloses([this] { close(); })) {
  setName("statsScreen");
  setVisible(false);
  addChild(fullViewPicture("BACK", "statsBackdrop"));
  TitledHeader header = makeTitledHeader("statsHeader", kTitle, "statsBack");
  header.back->addEventListener(TapEvent::TAP, [this](platform::Event&) { close(); });
  // open() takes this height off the view's, so the page ends at the bottom edge.
  _top = header.height;
  _picture = std::make_shared<platform::Picture>(nullptr, true);
  _picture->setName("statsPage");
  _picture->setY(_top);
  addChild(_picture);
  addChild(header.bar);
}

StatsScreen::~StatsScreen() = default;

std::string StatsScreen::money(std::int64_t minor, const std::string& currency) const {
  PriceFormat format = _model.priceFormat();
  const std::string text = writePrice(minor, format);
  return currency.empty() ? text : text + " " + currency;
}

void StatsScreen::open() {
  // A table the model has no value for counts as empty, so the page still opens, with what is
  // there.
  _stats = WearStats::of(
      _model.allItems().value_or(ItemRecords{}), _model.allWorn().value_or(WearRecords{}),
      _model.categories().value_or(CategoryRecords{}), _model.season_arr, _model.today());
  art::StatsPage page;
  // The tile has room for one sum: the first currency's total, or a zero in the model's own
  // currency when nothing was spent.
  page.tiles.push_back({_stats.spent.empty()
                            ? money(0, _model.priceFormat().currency)
                            : money(_stats.spent[0].spent, _stats.spent[0].currency),
                        "Spent"});
  page.tiles.push_back({std::to_string(_stats.pieceWears), "Pieces worn"});
  page.tiles.push_back({std::to_string(_stats.outfitWears), "Outfits worn"});
  page.tiles.push_back({std::to_string(_stats.daysWorn), "Days recorded"});
  for (const WearStats::Share& s : _stats.byCategory) page.byCategory.emplace_back(s.name, s.wears);
  for (const WearStats::Piece& p : _stats.mostWorn)
    page.mostWorn.emplace_back(cut(p.name), p.wears);
  for (const WearStats::Share& s : _stats.bySeason) page.bySeason.emplace_back(s.name, s.wears);
  // This one test guards both front() calls, so WearStats must not leave worstValue empty while
  // bestValue has an entry.
  if (!_stats.bestValue.empty()) {
    const WearStats::Value& best = _stats.bestValue.front();
    page.bestValue =
        "Best value: " + cut(best.name) + ", " + money(best.costPerWear, best.currency) + " a wear";
    const WearStats::Value& worst = _stats.worstValue.front();
    page.worstValue = "Worst value: " + cut(worst.name) + ", " +
                      money(worst.costPerWear, worst.currency) + " a wear";
  }
  // The count covers the whole list even where listed() stops early; with nothing to name, the
  // colon goes too.
  page.neverWorn = std::to_string(_stats.neverWorn.size()) + " never worn" +
                   (_stats.neverWorn.empty() ? "" : ": " + listed(_stats.neverWorn));
  page.notLately = std::to_string(_stats.notLately.size()) + " not worn in 90 days" +
                   (_stats.notLately.empty() ? "" : ": " + listed(_stats.notLately));
  // Built in a fresh local and moved in whole, so no row of an earlier opening stays behind.
  _page = std::move(page);
  const int width = static_cast<int>(Device::viewWidth());
  const int height = static_cast<int>(Device::viewHeight() - _top);
  _picture->setBuffer(art::drawStatsPage(_page, width, height, Device::screenFactor()));
  _layer.show();
}

void StatsScreen::close() {
  _layer.hide();
}

}  // namespace kelmora
