/*
 * Measures the popups at ten screen sizes: where panels, titles, buttons and lists stand, and
 * whether their texts fit. The fixture starts the whole app at the size given by the test
 * parameter and loads the three choice lists, because the row checks need real entries. Each test
 * then takes one popup and compares rectangles that the shared helpers have brought into the
 * panel's or the view's space. Most expected positions are base numbers multiplied by the screen
 * factor, so a change to the layout's numbers has to be repeated here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/popup/DeletePopup.h"
#include "app/popup/FilterAdd.h"
#include "app/popup/FilterChange.h"
#include "platform/display/Geometry.h"
#include "platform/text/TextField.h"
#include "tests/app/popup/WardrobeFixture.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"

using namespace kelmora;
using popup_testing::WardrobeFixture;
using testing_support::findIn;

namespace {

// The popups on the phone and tablet screen sizes, and on a large window of the default
// rule: every control lies inside its panel, the controls follow each other from the title
// down to the footer without overlapping, every label and every entry's name fits its face,
// and every control stands on whole pixels.
struct Size {
  int width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Size. A
// failing case then prints its parameter as 480x800 instead of raw bytes.
void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

struct PopupLayout : ::testing::TestWithParam<Size> {
  // GetParam() already works in a member initialiser, since GoogleTest sets the parameter before
  // it constructs the fixture.
  testing_support::AppHarness app{GetParam().width, GetParam().height};

  void SetUp() override {
    app.startUp();
    Model& model = *app.main->model;
    model.loadTypes();
    model.loadOccasion();
    model.loadSeason();
    ASSERT_FALSE(model.types_arr.empty());
    ASSERT_FALSE(model.occasion_arr.empty());
    ASSERT_FALSE(model.season_arr.empty());
  }

  double factor() const { return Model::getscreenFactor(); }
  // The order Type, Occasion, Season matters: the pick list test pairs these by index with its own
  // array of kinds. The pointers lead into the model and are good only while the app lives.
  std::vector<const ChoiceRecords*> everyKind() const {
    const Model& model = *app.main->model;
    return {&model.types_arr, &model.occasion_arr, &model.season_arr};
  }

  static platform::Rect in(const platform::DisplayObject& part,
                           const platform::DisplayObject& space) {
    return part.getBounds(&space);
  }
  // A button's face (its up picture; a label box may reach beyond it), in `space`.
  static platform::Rect faceIn(const UIButton& button, const platform::DisplayObject& space) {
    // Both origins are taken to global coordinates and subtracted: a button at (120, 700) in a
    // panel at (100, 40) gives (20, 660). The texture's size is added unscaled, so this holds only
    // while neither the button nor the space is scaled.
    const platform::Point at = button.localToGlobal({0, 0});
    const platform::Point origin = space.localToGlobal({0, 0});
    return {at.x - origin.x, at.y - origin.y, button.upTexture()->width(),
            button.upTexture()->height()};
  }
  // Looks at the part's position in its parent only. A button therefore stands on whole screen
  // pixels only if its panel does too, which is why the panel is checked as well.
  static void expectWhole(const platform::DisplayObject& part, const std::string& what) {
    EXPECT_EQ(part.x(), std::round(part.x())) << what;
    EXPECT_EQ(part.y(), std::round(part.y())) << what;
  }
  // Touching edges count as inside.
  static void expectInside(const platform::Rect& inner, const platform::Rect& outer,
                           const std::string& what) {
    EXPECT_GE(inner.left(), outer.left()) << what;
    EXPECT_GE(inner.top(), outer.top()) << what;
    EXPECT_LE(inner.right(), outer.right()) << what;
    EXPECT_LE(inner.bottom(), outer.bottom()) << what;
  }
  // A button's label is one line that fits the button's face.
  static void expectLabelFits(const UIButton& button) {
    const platform::TextField& text = *button.textField();
    EXPECT_LE(text.textWidth(), button.upTexture()->width()) << text.text();
    EXPECT_LE(text.textHeight(), button.upTexture()->height()) << text.text();
  }
  // Every row's name fits inside the row, clear of its padding on both sides.
  static void expectRowsFit(const UIList& list) {
    // Without this an empty list would pass, as the loop would have nothing to check. A failure
    // leaves only this helper, not the calling test.
    ASSERT_GT(list.count(), 0);
    for (const platform::DisplayObjectPtr& obj : list.listItems_arr()) {
      const auto& row = dynamic_cast<const UIListItem&>(*obj);
      const platform::TextField& text = *row.textField();
      // With a padding of 10, a row 300 wide leaves 280 for the name.
      EXPECT_LE(text.textWidth() + 2 * row.fontPadding, row.upTexture()->width()) << row.name();
      EXPECT_LE(text.textHeight(), row.upTexture()->height()) << row.name();
    }
  }

  // The panel within the view, and the Cancel and Done buttons in its footer below `above`.
  void expectPanelAndFooter(const platform::Container& panel, const UIButton& cancel,
                            const UIButton& done, double above) {
    const platform::Rect view{0, 0, static_cast<double>(Model::viewWidth()),
                              static_cast<double>(Model::viewHeight())};
    expectInside(in(panel, *app.main), view, "panel");
    expectWhole(panel, "panel");
    // The first child is taken as the panel's face, and the footer is measured against it. Putting
    // another child before it would shift the expected positions.
    const platform::Rect face = in(*panel.children().front(), panel);
    const double side = std::round(20 * factor());
    for (const UIButton* b : {&cancel, &done}) {
      expectWhole(*b, b->name());
      expectLabelFits(*b);
      expectInside(faceIn(*b, panel), face, b->name());
      // Callers pass the bottom edge of the list's window, so a footer button may touch the list
      // but not cover it.
      EXPECT_GE(b->y(), above) << b->name();
    }
    EXPECT_EQ(cancel.x(), side);
    // Mirrors the left margin: in a face 500 wide with a margin of 30 and a button 150 wide, Done
    // starts at 320.
    EXPECT_EQ(done.x(), std::round(face.width - side - done.upTexture()->width()));
    EXPECT_EQ(done.y(), cancel.y());
  }
};

TEST_P(PopupLayout, TheFilterPanelStacksTitleKindsListAndFooter) {
  FilterChange& popup = *app.main->filterChange;
  const platform::Container& panel = *popup.panel();
  const double f = factor();
  const platform::Rect face = in(*panel.children().front(), panel);

  const platform::DisplayObject* title = findIn(panel, "filterTitle");
  ASSERT_NE(title, nullptr);
  // This offset is not scaled, while the kind row's 85 is. A small factor brings the two closer
  // together, hence the check below that the row starts under the title.
  EXPECT_EQ(title->y(), 15);
  EXPECT_EQ(title->width(), std::round(304 * f));
  // Whole-pixel placing can miss the centre by half a pixel: a title 305 wide in a face of 600
  // would need x = 147.5.
  EXPECT_NEAR(title->x() + title->width() / 2, face.width / 2, 0.5);

  // The kind buttons in one row under the title: Type and Occasion at the sides, Season
  // halfway between them.
  const UIButton& type = *popup.typeButton();
  const UIButton& season = *popup.seasonButton();
  const UIButton& occasion = *popup.occasionButton();
  const double faceW = type.upTexture()->width();
  for (const UIButton* b : {&type, &season, &occasion}) {
    expectWhole(*b, b->name());
    expectLabelFits(*b);
    EXPECT_EQ(b->y(), std::round(85 * f)) << b->name();
    EXPECT_GE(b->y(), title->y() + title->height()) << b->name();
  }
  EXPECT_EQ(type.x(), std::round(20 * f));
  EXPECT_EQ(occasion.x(), std::round(face.width - std::round(20 * f) - faceW));
  // The two gaps may differ by one when the space between the side buttons is odd: with Type at 0
  // and Occasion at 301, Season at 151 leaves gaps of 151 and 150.
  EXPECT_NEAR((season.x() - type.x()) - (occasion.x() - season.x()), 0, 1);
  EXPECT_LE(type.x() + faceW, season.x());
  EXPECT_LE(season.x() + faceW, occasion.x());

  // The list's window below the kind row.
  const UIList& list = *popup.filterList();
  EXPECT_EQ(list.x(), 1);
  EXPECT_DOUBLE_EQ(list.y(), 160 * f);
  EXPECT_DOUBLE_EQ(list.windowRect().width, face.width - 1);
  // The 265 is the 160 above the window plus 105 kept free below it for the footer, all scaled. At
  // a factor of 1.25 the list starts at 200 and ends 131.25 above the face's bottom.
  EXPECT_DOUBLE_EQ(list.windowRect().height, face.height - 265 * f);
  EXPECT_GE(list.y(), type.y() + type.upTexture()->height());

  expectPanelAndFooter(panel, *popup.cancelButton(), *popup.doneButton(),
                       list.y() + list.windowRect().height);
  for (const ChoiceRecords* rows : everyKind()) {
    // The list is refilled in place for each kind, so the reference taken above goes on showing
    // the current rows.
    popup.createList(*rows, {});
    expectRowsFit(list);
  }
  popup.hideItem();
}

TEST_P(PopupLayout, ThePickListPanelStacksTitleListAndFooter) {
  FilterAdd& popup = *app.main->filterAdd;
  const platform::Container& panel = *popup.panel();
  const double f = factor();
  const platform::Rect face = in(*panel.children().front(), panel);
  // This panel has no row of kind buttons, which is why its list can start at 90 instead of 160.
  EXPECT_EQ(findIn(panel, "typeButton"), nullptr);

  const platform::DisplayObject* title = findIn(panel, "filterTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->y(), 15);
  const UIList& list = *popup.filterList();
  EXPECT_EQ(list.x(), 1);
  EXPECT_DOUBLE_EQ(list.y(), 90 * f);
  EXPECT_DOUBLE_EQ(list.windowRect().width, face.width - 1);
  // Again 105 is left below the window (195 less 90), so the footer band is as high as in the
  // filter panel.
  EXPECT_DOUBLE_EQ(list.windowRect().height, face.height - 195 * f);
  EXPECT_GE(list.y(), title->y() + title->height());

  expectPanelAndFooter(panel, *popup.cancelButton(), *popup.doneButton(),
                       list.y() + list.windowRect().height);
  const std::vector<const ChoiceRecords*> rows = everyKind();
  // Must keep the order of everyKind(), or a kind would be paired with another kind's rows.
  const PickKind kinds[] = {PickKind::Type, PickKind::Occasion, PickKind::Season};
  for (size_t i = 0; i < rows.size(); ++i) {
    popup.createList(kinds[i], *rows[i], {});
    expectRowsFit(list);
  }
  popup.hideItem();
}

TEST_P(PopupLayout, TheDeleteButtonsFrameTheViewsCentre) {
  DeletePopup& popup = *app.main->deleteItem;
  const double cx = Model::viewWidth() / 2.0, cy = Model::viewHeight() / 2.0;
  const platform::Rect del = faceIn(*popup.deleteButton(), *app.main);
  const platform::Rect cancel = faceIn(*popup.cancelButton(), *app.main);
  // The gap of 10 on either side of the centre is not scaled: in a view 960 high, Delete ends at
  // 470 and Cancel starts at 490.
  EXPECT_NEAR(del.bottom(), cy - 10, 0.5);
  EXPECT_NEAR(cancel.top(), cy + 10, 0.5);
  for (const UIButton* b : {popup.deleteButton().get(), popup.cancelButton().get()}) {
    const platform::Rect r = faceIn(*b, *app.main);
    EXPECT_NEAR(r.left() + r.width / 2, cx, 1) << b->name();
    expectLabelFits(*b);
  }
  // The backdrop covers the whole view.
  const platform::DisplayObject* back = findIn(popup, "deleteBack");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width(), Model::viewWidth());
  EXPECT_EQ(back->height(), Model::viewHeight());
}

INSTANTIATE_TEST_SUITE_P(Profiles, PopupLayout,
                         ::testing::Values(Size{480, 800}, Size{600, 976}, Size{600, 1024},
                                           Size{640, 960}, Size{640, 1136}, Size{720, 1280},
                                           Size{768, 1024}, Size{768, 1280}, Size{800, 1280},
                                           Size{1080, 1920}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and wants each one unique, so no size may be listed twice.
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
