#pragma once

#include "platform/display/Container.h"
#include "platform/display/PixelBuffer.h"
#include "app/objects/Item.h"
#include <string>

namespace kelmora {

class Main;

// FIXME: built out with its own feature; for now it is an empty, correctly placed layer.
class AddNewItem : public platform::Container {
 public:
  explicit AddNewItem(Main& main);

  // Called by the items sheet just before it moves on to this screen.
  void resetScreen();
  // Shows the "Removing Background" overlay.
  void showBackRemoving();
  // Takes the upright photo of the new piece.
  void showMedia(const platform::PixelBufferPtr& bitmap);
  // The pick lists' choices.
  void addType(const std::string& id, const std::string& name);
  void addOccasion(const std::string& id, const std::string& name);
  void addSeason(const std::string& id, const std::string& name);
  // Enables the photo button when the description is complete.
  void testItem();

  Item item;

 private:
  Main& _main;
};

}  // namespace kelmora
