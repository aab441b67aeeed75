/*
 * Pins down how a picture file's stem becomes a piece's display name, including the numbered
 * fallback and the length cap.
 */
#include "app/screens/ImportReview.h"

#include <gtest/gtest.h>

#include <string>

using kelmora::ImportReview;

TEST(ImportReviewNames, AFilesStemBecomesAPiecesName) {
  struct Case {
    const char* stem;
    const char* name;
  };
  // The 3 passed below yields "Piece 3" when no real word remains; "IMG" is dropped only before
  // bare digits, so "IMG_summer_dress" keeps it.
  for (const Case& c :
       {Case{"blue_linen-shirt", "Blue linen shirt"}, Case{"  red   scarf..2  ", "Red scarf 2"},
        Case{"IMG_0042", "Piece 3"}, Case{"DSC01234", "Piece 3"},
        Case{"20240105_101500", "Piece 3"}, Case{"___", "Piece 3"}, Case{"", "Piece 3"},
        Case{"IMG_summer_dress", "IMG summer dress"}, Case{"über-jacke", "über jacke"}}) {
    SCOPED_TRACE(c.stem);
    EXPECT_EQ(ImportReview::cleanPieceName(c.stem, 3), c.name);
  }
  // Cut to the longest name a piece may have.
  EXPECT_EQ(ImportReview::cleanPieceName(std::string(300, 'a'), 1).size(), 100u);
}
