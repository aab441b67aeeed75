#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/apputils/Liveness.h"
#include "app/apputils/PhotoImport.h"
#include "app/model/Records.h"
#include "app/model/SaveOutcome.h"
#include "app/objects/Item.h"
#include "platform/display/Container.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Main;
class UIButton;
class UIList;
class UIListItem;
enum class PickKind;

// The items sheet's import of many photos at once, and the grid they are reviewed in before
// any of them is saved. It covers the sheet while it shows (it takes every touch meant for
// the sheet).
//
//   start(files)       the grid opens empty, with the progress band at its foot ("n of N",
//                      the bar, Cancel); each photo's tile arrives as its cut is ready
//   importCancel       the import stops (workers joined, pictures let go of), the grid
//                      closes, nothing is saved
//   the last photo     the progress band goes; the grid stays for the review
//
// A tile (`tile_N`, N from 0 in the order picked) shows the cut-out, the piece's proposed
// name (the file name cleaned, cleanPieceName()) and a line for what is wrong: the reason a
// photo cannot be read (such a tile is never selected nor saved), "Already in your wardrobe"
// for a duplicate (it arrives unselected), or after a Save the fields still missing. Other
// tiles arrive selected. A tap on a tile selects or unselects it; `selectAll` selects every
// tile that can be saved, or, when all are, none.
//
// The grid holds a small preview of each cut-out only; a save makes the piece's pictures
// again from its file (the same decode and cut), so that a review of fifty photos holds
// kilobytes, not a view-sized picture each.
//
// `reviewType`, `reviewOccasion` and `reviewSeason` open the add-item screen's pick list
// for their kind; the entry picked is set on every selected tile. `reviewSave` saves, one
// after the other through Model::saveItem (each piece whole or not at all, its original
// beside it), every tile with type, occasion and season set, and takes each saved tile out
// of the grid; the others stay with their missing fields marked. The grid closes when no
// tile is left but unreadable ones; `reviewClose` closes it at any time (what is not saved
// is dropped).
class ImportReview : public platform::Container, public SaveOutcome {
 public:
  explicit ImportReview(Main& main);
  ~ImportReview() override;

  // Opens the grid and imports `files` into the active category.
  void start(const std::vector<std::filesystem::path>& files);
  // Stops the import (if running) and closes the grid, saving nothing more.
  void close();
  bool showing() const { return visible(); }
  bool importing() const { return _import.running(); }
  const PhotoImport& import() const { return _import; }

  struct Tile {
    PhotoImport::Result result;
    std::string name;
    bool selected = false;
    bool saved = false;
    // A Save found it incomplete: its missing fields are told until it is complete.
    bool marked = false;
    // The last save of it failed, and why.
    std::string failure;
    std::optional<ChoiceRecord> type, occasion, season;
    std::shared_ptr<UIListItem> view;
    std::shared_ptr<platform::TextField> status;
    std::shared_ptr<platform::Shape> frame;
    bool readable() const { return result.error.empty(); }
    bool complete() const { return type && occasion && season; }
  };
  const std::vector<Tile>& tiles() const { return _tiles; }
  // The progress band's text, "n of N".
  std::string progressText() const;

  // A file's stem as a piece's name: separators ('_', '-', '.', runs of blanks) become one
  // blank, the ends trimmed, the first letter capitalised; a camera's bare counter
  // ("IMG_0042", "DSC01234", digits only) gives "Piece" and the number given.
  static std::string cleanPieceName(const std::string& stem, int number);

  // Model's answers to each save.
  void saveProgress(int percent) override;
  void saveDone() override;
  void saveFailed(const std::string& text) override;

 private:
  void build();
  void onResult(PhotoImport::Result result);
  void onImportDone();
  void onTileTap(size_t index);
  void selectAll();
  void openPick(PickKind kind);
  void save();
  void saveNext();
  void refreshTile(Tile& tile);
  void refreshHeader();
  void layoutProgress();
  std::shared_ptr<UIButton> labelButton(const std::string& name, const std::string& label);

  Main& _main;
  PhotoImport _import;
  // Makes a tile's pictures again from its file for its save.
  PhotoImport _remake;
  // The review's place on the stage's stack of modal layers, while it shows.
  platform::ModalHandle _modal;
  std::vector<Tile> _tiles;
  std::shared_ptr<UIList> _grid;
  std::shared_ptr<platform::TextField> _title;
  std::shared_ptr<platform::TextField> _count;
  std::shared_ptr<platform::Container> _progress;
  std::shared_ptr<platform::Shape> _bar;
  std::shared_ptr<platform::TextField> _progressText;
  std::shared_ptr<UIButton> _save;
  // The tile being saved, while saves run.
  std::optional<size_t> _saving;
  // The save's item: Model keeps a reference while it writes.
  Item _item;
  double _barWidth = 0;
  Liveness _alive;
};

}  // namespace kelmora
