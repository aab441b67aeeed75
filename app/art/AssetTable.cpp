/*
 * Holds the list that gives each named picture its family, size, face, variant, glyph and words.
 * Artwork.cpp finds a row by name and hands it to the drawing function of its family, which reads
 * the rest. Plain rows fill the fields by position, so their order must follow AssetSpec; title()
 * and help() name the fields because they also set an index. The list is built during static
 * initialisation and does not change afterwards, so pointers to its rows stay valid while the
 * program runs, but it must not be read from another file's static initialiser.
 */
#include "app/art/AssetTable.h"

#include "app/art/StartLayout.h"
#include "app/art/Style.h"

namespace kelmora::art {

namespace {

using F = Family;
using V = Variant;
// U marks the released and D the pressed picture of a button. The two rows of a pair share their
// size, so a button does not jump when touched.
constexpr Face U = Face::Up;
constexpr Face D = Face::Down;

namespace m = measure;

// Sizes shared by several rows of the table.
constexpr int kViewW = m::kViewWidth;
// Rows that fill the view from top to bottom take this height, among them the narrow ITEMS_SHADOW,
// which is only 24 pixels wide.
constexpr int kViewH = m::kViewHeight;
// The wide header icons are the back and filter buttons.
constexpr int kIconW = m::kHeaderIconWide;
// The narrow ones are try-on, add, import and remove.
constexpr int kIconN = m::kHeaderIconNarrow;
// Used for the header bars and for the buttons that stand on them alike, so a button's picture is
// as high as its bar.
constexpr int kHeadH = m::kHeaderHeight;
// WornButton.cpp takes the same measure as its default width, which keeps the worn button in line
// with the back and share buttons.
constexpr int kTryW = m::kTryonHeaderIcon;
// The try-on header has a height of its own; its bar and buttons use this one and not kHeadH.
constexpr int kTryH = m::kTryonHeaderHeight;
// Serves as both width and height, so these footer buttons are square. makeFooterButton() uses the
// same measure for its height.
constexpr int kFootB = m::kFooterButton;
// The bar's back and its buttons share this width, so each button spans the whole bar.
constexpr int kToolW = m::kToolBarWidth;
// The height of one tool button, from which the bar's height below is worked out: n buttons need n
// heights but only n - 1 gaps, so three buttons take three heights and two gaps. The count comes
// from kToolCount and not from the rows, so a new tool needs both its pair of rows and a higher
// count, or the back stays too short.
constexpr int kToolH = m::kToolButtonHeight;
// The tool bar's back reaches a little below its last button.
constexpr int kToolBarH =
    m::kToolBarFirstButton + m::kToolCount * kToolH + (m::kToolCount - 1) * m::kToolBarGap + 16;
// The rows with this width differ in height: 88 for the button faces and 72 for the input box.
constexpr int kWideW = 500;             // the add-item form's boxes and the settings buttons
// Three such rows (take, choose, cancel) belong on the 480 x 380 card IMAGE_PICKER_BACK: together
// they are 288 high, which leaves 92 for margins and gaps, and 40 remain across the width.
constexpr int kRowW = 440, kRowH = 96;  // the photo source popup's rows
// Taken from StartLayout.h, so that the drawn wordmark and the start screen's layout cannot drift
// apart.
constexpr int kMarkW = startLayout::kWordmarkWidth, kMarkH = startLayout::kWordmarkHeight;
// Log in and Register share kLocalW, which makes them equally wide; the Facebook button has a
// width of its own.
constexpr int kFaceW = startLayout::kFacebookWidth, kLocalW = startLayout::kLocalWidth;
// One height for all three start screen buttons, in both faces.
constexpr int kStartH = startLayout::kButtonHeight;
// Three tabs side by side take 3 * 186 = 558 of the share panel's 560 pixels. A wider tab or a
// fourth one would no longer fit.
constexpr int kTabW = 186, kTabH = m::kShareTabBand;
// The rows follow the panel's width: 600 - 2 = 598. Change kFilterW and both the panels and their
// rows change with it.
constexpr int kFilterW = 600, kFilterRowW = kFilterW - 2, kFilterRowH = 80;
// The knobs swap these two: the horizontal one is 76 x 52 and the vertical one 52 x 76.
constexpr int kKnobLong = 76, kKnobShort = 52;

// The words of the buttons that carry their own.
constexpr std::string_view kFacebookWords = "Continue with Facebook";
// Named once because the released and the pressed row both show it; two literals could come to
// differ.
constexpr std::string_view kTakeWords = "Take a Photo";
constexpr std::string_view kChooseWords = "Choose from Library";

// The start screen's illustrations, at the full size of the screen their set is named after.
// The registry draws them again for the screen in use (Artwork.h: drawTitlePicture), so that
// every device, also one that shows another device's set, gets pictures that cover its view.
struct DeviceSize {
  // Keeping the two numbers together means title() cannot be given the width of one device with
  // the height of another.
  int width, height;
};
// The four sizes differ in proportion as well as in scale: 480 / 800 is 0.6 and 720 / 1280 is
// 0.5625. One set stretched to another's screen would be distorted, or cropped.
constexpr DeviceSize kAndroid1{480, 800};
constexpr DeviceSize kAndroid2{600, 1024};
constexpr DeviceSize kAndroid3{720, 1280};
// The sets are numbered 1, 2, 3 and 5. There is no set 4, so a name such as "ANDROID_4_0" is not
// found.
constexpr DeviceSize kAndroid5{800, 1280};

// Makes a title row. `scene` runs from 0 to 2 within each set and equals the last digit of the
// name, so the same scene exists at each of the four sizes. The row keeps a view of `name` and not
// a copy, so pass a string literal or something that lives as long as the table.
AssetSpec title(std::string_view name, DeviceSize size, int scene) {
  return {
      .name = name, .family = F::Title, .width = size.width, .height = size.height, .index = scene};
}

// Makes a help page row, the size of the whole view. `page` equals the number in the name, 0 to
// 10; keep the two in step, since the lookup goes by name while the row carries only the index to
// tell the drawing which page is meant. As in title(), the name must outlive the table.
AssetSpec help(std::string_view name, int page) {
  return {.name = name, .family = F::HelpPage, .width = kViewW, .height = kViewH, .index = page};
}

// clang-format off
const std::vector<AssetSpec> kTable = {
    // Shared by several screens.
    {"BACK", F::Backdrop, kViewW, kViewH, U, V::Back},
    {"BACK_TRANS", F::Backdrop, kViewW, kViewH, U, V::ScrimDeep},
    {"CANVAS", F::Backdrop, kViewW, kViewH, U, V::Canvas},
    {"ITEM_BUTTON_UP", F::HeaderIcon, kIconW, kHeadH, U, V::None, glyph::kBack},
    {"ITEM_BUTTON_DOWN", F::HeaderIcon, kIconW, kHeadH, D, V::None, glyph::kBack},
    {"NEWITEM_HEADER", F::Bar, kViewW, kHeadH, U, V::HeaderPlain},
    {"NEWITEM_UP", F::Face, kWideW, 88, U, V::Wide},
    {"NEWITEM_DOWN", F::Face, kWideW, 88, D, V::Wide},
    {"NEWITEM_NAME", F::Field, kWideW, 72, U, V::Input},
    {"BUTTONSOC_BACK", F::Face, 176, 64, U, V::Soft},
    {"FOOTER", F::Bar, kViewW, m::kFooterHeight, U, V::Footer},
    {"DRAGERH_BUTTON_UP", F::Knob, kKnobLong, kKnobShort, U, V::Horizontal},
    {"DRAGERH_BUTTON_DOWN", F::Knob, kKnobLong, kKnobShort, D, V::Horizontal},
    {"IMAGE_CHOOSE_BACK", F::Backdrop, kViewW, kViewH, U, V::ScrimSoft},
    {"DELETE_BUTTON_UP", F::Face, 320, 84, U, V::Pill},
    {"DELETE_BUTTON_DOWN", F::Face, 320, 84, D, V::Pill},
    {"MESSAGE_BACK", F::Field, 481, 300, U, V::Message},
    // Start screen.
    {"TITLE", F::Wordmark, kMarkW, kMarkH},
    {"FACE_0", F::LabelledButton, kFaceW, kStartH, U, V::Primary, glyph::kFacebook, kFacebookWords},
    {"FACE_1", F::LabelledButton, kFaceW, kStartH, D, V::Primary, glyph::kFacebook, kFacebookWords},
    {"LOGIN_0", F::LabelledButton, kLocalW, kStartH, U, V::Outline, 0, "Log in"},
    {"LOGIN_1", F::LabelledButton, kLocalW, kStartH, D, V::Outline, 0, "Log in"},
    {"REGISTER_0", F::LabelledButton, kLocalW, kStartH, U, V::Dark, 0, "Register"},
    {"REGISTER_1", F::LabelledButton, kLocalW, kStartH, D, V::Dark, 0, "Register"},
    title("ANDROID_1_0", kAndroid1, 0),
    title("ANDROID_1_1", kAndroid1, 1),
    title("ANDROID_1_2", kAndroid1, 2),
    title("ANDROID_2_0", kAndroid2, 0),
    title("ANDROID_2_1", kAndroid2, 1),
    title("ANDROID_2_2", kAndroid2, 2),
    title("ANDROID_3_0", kAndroid3, 0),
    title("ANDROID_3_1", kAndroid3, 1),
    title("ANDROID_3_2", kAndroid3, 2),
    title("ANDROID_5_0", kAndroid5, 0),
    title("ANDROID_5_1", kAndroid5, 1),
    title("ANDROID_5_2", kAndroid5, 2),
    // Login popup.
    {"LOGIN_BACK", F::Panel, 560, 500, U, V::CardAccent},
    {"REGISTER_BACK", F::Panel, 560, 620, U, V::CardAccent},
    // Profile screen.
    {"IMAGEPRO_BACK", F::Field, 150, 150, U, V::PhotoFrame},
    {"PROFILE_INPUT_BACK", F::Field, 440, 56, U, V::ProfileInput},
    {"LOGOUT_UP", F::LabelledButton, 150, kHeadH, U, V::HeaderText, glyph::kLogout, "Log out"},
    {"LOGOUT_DOWN", F::LabelledButton, 150, kHeadH, D, V::HeaderText, glyph::kLogout, "Log out"},
    // Categories view.
    {"HEADER", F::Bar, kViewW, kHeadH, U, V::HeaderProfile},
    {"SETTINGS_0", F::LabelledButton, 180, 64, U, V::Chip, glyph::kSettings, "Settings"},
    {"SETTINGS_1", F::LabelledButton, 180, 64, D, V::Chip, glyph::kSettings, "Settings"},
    {"DIV_CAT", F::Divider, kViewW, 56, U, V::Categories, glyph::kTryOn},
    {"DIV_FAV", F::Divider, kViewW, 56, U, V::Favourites, glyph::kFavourite},
    {"ITEM_CAT", F::Row, kViewW, 96, U, V::CategoryRow},
    // Items view and its rows.
    {"ITEMS_HEADER", F::Bar, kViewW, kHeadH, U, V::HeaderPlain},
    {"ITEMS_SHADOW", F::Backdrop, 24, kViewH, U, V::SheetShadow},
    {"FILTER_BUTTON_UP", F::HeaderIcon, kIconW, kHeadH, U, V::None, glyph::kFilter},
    {"FILTER_BUTTON_DOWN", F::HeaderIcon, kIconW, kHeadH, D, V::None, glyph::kFilter},
    {"TRYON_BUTTON_UP", F::HeaderIcon, kIconN, kHeadH, U, V::None, glyph::kTryOn},
    {"TRYON_BUTTON_DOWN", F::HeaderIcon, kIconN, kHeadH, D, V::None, glyph::kTryOn},
    {"ADD_BUTTON_UP", F::HeaderIcon, kIconN, kHeadH, U, V::None, glyph::kAdd},
    {"ADD_BUTTON_DOWN", F::HeaderIcon, kIconN, kHeadH, D, V::None, glyph::kAdd},
    {"IMPORT_BUTTON_UP", F::HeaderIcon, kIconN, kHeadH, U, V::None, glyph::kLibrary},
    {"IMPORT_BUTTON_DOWN", F::HeaderIcon, kIconN, kHeadH, D, V::None, glyph::kLibrary},
    {"REMOVE_BUTTON_UP", F::HeaderIcon, kIconN, kHeadH, U, V::None, glyph::kRemove},
    {"REMOVE_BUTTON_DOWN", F::HeaderIcon, kIconN, kHeadH, D, V::None, glyph::kRemove},
    {"ITEM_BACK", F::Field, 250, 250, U, V::Selection},
    // Filter popups.
    {"FILTER_SELECTLIST_BACK", F::Panel, kFilterW, 700, U, V::FilterPick},
    {"FILTER_SELECTLIST_BACK2", F::Panel, kFilterW, 760, U, V::FilterItems},
    {"FILTER_ITEM_UP", F::Row, kFilterRowW, kFilterRowH, U, V::FilterRow},
    {"FILTER_ITEM_DOWN", F::Row, kFilterRowW, kFilterRowH, D, V::FilterRow},
    // Image choice and new-item photo popups.
    {"IMAGE_PICKER_BACK", F::Panel, 480, 380, U, V::Card},
    {"TAKE_BUTTON_UP", F::LabelledButton, kRowW, kRowH, U, V::SheetRow,
     glyph::kCamera, kTakeWords},
    {"TAKE_BUTTON_DOWN", F::LabelledButton, kRowW, kRowH, D, V::SheetRow,
     glyph::kCamera, kTakeWords},
    {"CHOOSE_BUTTON_UP", F::LabelledButton, kRowW, kRowH, U, V::SheetRow,
     glyph::kLibrary, kChooseWords},
    {"CHOOSE_BUTTON_DOWN", F::LabelledButton, kRowW, kRowH, D, V::SheetRow,
     glyph::kLibrary, kChooseWords},
    {"CANCEL_BUTTON_UP", F::LabelledButton, kRowW, kRowH, U, V::SheetCancel, 0, "Cancel"},
    {"CANCEL_BUTTON_DOWN", F::LabelledButton, kRowW, kRowH, D, V::SheetCancel, 0, "Cancel"},
    // Add-item screen.
    {"TAKE_PHOTO", F::TakePhoto, 240, 210, U, V::None, glyph::kCamera, "Take a photo"},
    {"RECALC", F::LabelledButton, 240, 64, U, V::OutlineSmall, glyph::kRefresh, "Recalculate"},
    {"ERASENEW_UP", F::CaptionIcon, kFootB, kFootB, U, V::None, glyph::kEraser, "Eraser"},
    {"ERASENEW_DOWN", F::CaptionIcon, kFootB, kFootB, D, V::None, glyph::kEraser, "Eraser"},
    // Try-on screen and favourite viewer.
    {"TRYON_HEADER", F::Bar, kViewW, kTryH, U, V::HeaderPlain},
    {"TRYON_FOOTER", F::Bar, kViewW, m::kTryonFooterHeight, U, V::Footer},
    {"ITEMTRYON_BUTTON_UP", F::HeaderIcon, kTryW, kTryH, U, V::None, glyph::kBack},
    {"ITEMTRYON_BUTTON_DOWN", F::HeaderIcon, kTryW, kTryH, D, V::None, glyph::kBack},
    {"SOCIAL_BUTTON_UP", F::HeaderIcon, kTryW, kTryH, U, V::None, glyph::kShare},
    {"SOCIAL_BUTTON_DOWN", F::HeaderIcon, kTryW, kTryH, D, V::None, glyph::kShare},
    {"CAM_BUTTON_UP", F::CaptionIcon, kFootB, kFootB, U, V::None, glyph::kCamera, "Photo"},
    {"CAM_BUTTON_DOWN", F::CaptionIcon, kFootB, kFootB, D, V::None, glyph::kCamera, "Photo"},
    {"SAVE_BUTTON_UP", F::CaptionIcon, kFootB, kFootB, U, V::None, glyph::kFavourite, "Save"},
    {"SAVE_BUTTON_DOWN", F::CaptionIcon, kFootB, kFootB, D, V::None, glyph::kFavourite, "Save"},
    {"CLEAR_BUTTON_UP", F::CaptionIcon, kFootB, kFootB, U, V::None, glyph::kClear, "Clear"},
    {"CLEAR_BUTTON_DOWN", F::CaptionIcon, kFootB, kFootB, D, V::None, glyph::kClear, "Clear"},
    {"TOOL_BUTTON_UP", F::CaptionIcon, kFootB, kFootB, U, V::None, glyph::kTools, "Tools"},
    {"TOOL_BUTTON_DOWN", F::CaptionIcon, kFootB, kFootB, D, V::None, glyph::kTools, "Tools"},
    // Tool bar.
    {"TOOLS_BACK", F::Bar, kToolW, kToolBarH, U, V::ToolBar},
    {"UNDO_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kUndo, "Undo"},
    {"UNDO_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kUndo, "Undo"},
    {"RESIZE_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kResize, "Resize"},
    {"RESIZE_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kResize, "Resize"},
    {"DISTORT_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kDistort, "Distort"},
    {"DISTORT_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kDistort, "Distort"},
    {"ROTATE_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kRotate, "Rotate"},
    {"ROTATE_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kRotate, "Rotate"},
    {"UP_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kLayerUp, "Raise"},
    {"UP_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kLayerUp, "Raise"},
    {"DOWN_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kLayerDown, "Lower"},
    {"DOWN_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kLayerDown, "Lower"},
    {"ERASE_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kEraser, "Eraser"},
    {"ERASE_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kEraser, "Eraser"},
    {"MAGIC_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kMagicWand, "Wand"},
    {"MAGIC_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kMagicWand, "Wand"},
    {"TRANS_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kOpacity, "Opacity"},
    {"TRANS_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kOpacity, "Opacity"},
    {"TRASH_BUTTON_UP", F::CaptionIcon, kToolW, kToolH, U, V::None, glyph::kTrash, "Delete"},
    {"TRASH_BUTTON_DOWN", F::CaptionIcon, kToolW, kToolH, D, V::None, glyph::kTrash, "Delete"},
    // Resize tool.
    {"DRAGERV_BUTTON_UP", F::Knob, kKnobShort, kKnobLong, U, V::Vertical},
    {"DRAGERV_BUTTON_DOWN", F::Knob, kKnobShort, kKnobLong, D, V::Vertical},
    {"LOCKED_BUTTON_UP", F::RoundIcon, 60, 60, U, V::None, glyph::kLockOpen},
    {"LOCKED_BUTTON_DOWN", F::RoundIcon, 60, 60, D, V::None, glyph::kLock},
    // Save-favourite popup.
    {"SAVEFAV_BACK", F::Panel, 560, 330, U, V::CardAccent},
    // Favourite viewer.
    {"NEXTFAV_UP", F::CaptionIcon, kFootB, kFootB, U, V::None, glyph::kNext, "Next"},
    {"NEXTFAV_DOWN", F::CaptionIcon, kFootB, kFootB, D, V::None, glyph::kNext, "Next"},
    {"PREVFAV_UP", F::CaptionIcon, kFootB, kFootB, U, V::None, glyph::kPrevious, "Previous"},
    {"PREVFAV_DOWN", F::CaptionIcon, kFootB, kFootB, D, V::None, glyph::kPrevious, "Previous"},
    // Share popup.
    {"SOCIAL_BACK", F::Panel, 560, 830, U, V::Share},
    {"FACE_UP", F::Tab, kTabW, kTabH, U, V::None, glyph::kFacebook, "Facebook"},
    {"FACE_DOWN", F::Tab, kTabW, kTabH, D, V::None, glyph::kFacebook, "Facebook"},
    {"TWITT_UP", F::Tab, kTabW, kTabH, U, V::None, glyph::kSpeech, "Twitter"},
    {"TWITT_DOWN", F::Tab, kTabW, kTabH, D, V::None, glyph::kSpeech, "Twitter"},
    {"EMAIL_UP", F::Tab, kTabW, kTabH, U, V::None, glyph::kEmail, "Email"},
    {"EMAIL_DOWN", F::Tab, kTabW, kTabH, D, V::None, glyph::kEmail, "Email"},
    {"ACTIV_POINT", F::Pointer, 36, 18},
    // Help screen.
    {"HELP_ABOUT", F::HelpHint, 520, 150},
    help("HELP_0", 0),
    help("HELP_1", 1),
    help("HELP_2", 2),
    help("HELP_3", 3),
    help("HELP_4", 4),
    help("HELP_5", 5),
    help("HELP_6", 6),
    help("HELP_7", 7),
    help("HELP_8", 8),
    help("HELP_9", 9),
    help("HELP_10", 10),
};
// clang-format on

}  // namespace

// Hands out the table itself, not a copy. The rows' order is visible outside, as assetNames()
// lists the names in it, so moving a row moves its name there too.
const std::vector<AssetSpec>& assetTable() {
  return kTable;
}

// Returns a pointer into the table, which the caller must not delete. Callers that need other
// measures, as drawTitlePicture() does, copy the row first.
const AssetSpec* findAsset(std::string_view name) {
  // The loop variable has to be a reference: with a copy, the address returned below would point
  // at an object that is gone when the function returns.
  for (const AssetSpec& vars : kTable) {
    // The whole name has to match, case included, so "HELP_1" does not find "HELP_10". If two rows
    // had the same name the first would win and the second could not be reached by name.
    if (vars.name == name) return &vars;
  }
  // An unknown or empty name ends here. hasAsset() turns the null into false, and drawAsset()
  // passes it on as a null picture.
  return nullptr;
}

}  // namespace kelmora::art
