#pragma once

#include <memory>

#include "app/art/DiaryArt.h"
#include "app/model/WearStats.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Model;

// The wear diary's statistics, over the whole view from the calendar (statsButton): what was
// spent, how often pieces and outfits were worn, a ring of the wears by category, bars of the
// most worn pieces and of the wears by season, the best and the worst value (cost per wear
// of the priced pieces), and what was never worn or not in 90 days. The figures are
// WearStats's, read anew at each opening; the page is drawn by the app. Escape and the back
// button close it.
class StatsScreen : public platform::Container {
 public:
  static constexpr const char* kTitle = "Statistics";

  StatsScreen(platform::Stage& stage, Model& model);
  ~StatsScreen() override;

  void open();
  void close();
  bool isOpen() const { return _layer.open(); }

  const WearStats& stats() const { return _stats; }
  const art::StatsPage& page() const { return _page; }

 private:
  std::string money(std::int64_t minor, const std::string& currency) const;

  Model& _model;
  PopupLayer _layer;
  WearStats _stats;
  art::StatsPage _page;
  double _top = 0;
  std::shared_ptr<platform::Picture> _picture;
};

}  // namespace kelmora
