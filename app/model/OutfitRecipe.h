#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/PixelBuffer.h"

namespace kelmora {

// A piece's id, an Items row's ItemId as text ("12").
using ItemId = std::string;

// How one layer of an outfit lies on the try-on canvas: its place (the layer's drag offset),
// its picture's scale, its frame's rotation (degrees) and opacity.
struct LayerPlace {
  double x = 0;
  double y = 0;
  double scaleX = 1;
  double scaleY = 1;
  double rotation = 0;
  double alpha = 1;

  bool operator==(const LayerPlace&) const = default;
};

// One layer of an outfit's recipe, a row of OutfitLayers.
struct RecipeLayer {
  ItemId itemId;  // the piece it came from
  // LayerImage: the layer's own picture in the recipe's folder (PNG), kept when the layer's
  // pixels were edited on the canvas; empty for a layer that is the piece as it is.
  std::string picture;
  LayerPlace place;
  // Read with the recipe: the piece's picture file in the user's items folder, empty when the
  // piece is no longer in the wardrobe.
  std::string pieceImage;

  bool operator==(const RecipeLayer&) const = default;
};

// What an outfit is made of, beside its flattened picture: the photo the pieces lie over and
// the layers from the bottom up. Its files live in ".kelmora/recipes/" + user + "/" + folder.
struct OutfitRecipe {
  std::string folder;  // FavRecipe
  // FavPhoto: the photo's file (JPEG, at the size the canvas showed it) in the folder; empty
  // when the canvas had no photo.
  std::string photo;
  double photoRotation = 0;  // FavPhotoRotation, degrees
  std::vector<RecipeLayer> layers;

  bool operator==(const OutfitRecipe&) const = default;
};

// The folder of the recipe of the outfit whose picture is `outfitFile` (a plain file name):
// its name without the extension, which is as free in the recipes folder as the picture's name
// is in the favourites folder.
inline std::string recipeFolderOf(const std::string& outfitFile) {
  const std::string stem = std::filesystem::path(outfitFile).stem().string();
  return stem.empty() || stem == "." || stem == ".." ? outfitFile + ".recipe" : stem;
}

// A recipe as the try-on canvas hands it to a save: the pixels of the photo and of each edited
// layer, which the save writes as the recipe's files. A layer without pixels keeps only its
// piece.
struct RecipeDraft {
  platform::PixelBufferPtr photo;
  double photoRotation = 0;
  struct Layer {
    ItemId itemId;
    LayerPlace place;
    platform::PixelBufferPtr edited;
  };
  std::vector<Layer> layers;
};

}  // namespace kelmora
