#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelmora::art {

// The drawing function that makes a picture.
enum class Family {
  Backdrop,        // full-view backgrounds, scrims and the items sheet's shadow
  Bar,             // headers, footers and the tool bar's back
  Divider,         // section headers of the home list
  Row,             // list rows
  Panel,           // popup panels
  Field,           // input boxes, frames and highlights
  Face,            // text-less button faces whose labels the app adds
  LabelledButton,  // buttons that carry their own text
  HeaderIcon,      // icon buttons of the headers
  CaptionIcon,     // icon buttons with a caption (footers and the tool bar)
  Tab,             // the share popup's channel tabs
  RoundIcon,       // the resize tool's lock
  Knob,            // slider handles
  Pointer,         // the share popup's marker of the form on display
  TakePhoto,       // the add-item screen's big photo button
  Wordmark,        // the app's name with its mark
  Title,           // the start screen's illustrations
  HelpPage,        // the help screen's pages
  HelpHint,        // the hint above the help pages
};

// Which look within a family.
enum class Variant {
  None,
  // Backdrop
  Back,
  Canvas,
  ScrimDeep,
  ScrimSoft,
  SheetShadow,
  // Bar
  HeaderProfile,
  HeaderPlain,
  Footer,
  ToolBar,
  // Divider
  Categories,
  Favourites,
  // Row
  CategoryRow,
  FilterRow,
  // Panel
  Card,
  CardAccent,
  FilterPick,
  FilterItems,
  Share,
  // Field
  Input,
  Message,
  ProfileInput,
  PhotoFrame,
  Selection,
  // Face
  Wide,
  Soft,
  Pill,
  // LabelledButton
  Primary,
  Outline,
  Dark,
  SheetRow,
  SheetCancel,
  HeaderText,
  Chip,
  OutlineSmall,
  // Knob
  Horizontal,
  Vertical,
};

// Released or pressed: the two faces of a button pair.
enum class Face { Up, Down };

// One picture of the registry: its name, how it is drawn and its size in reference pixels.
struct AssetSpec {
  std::string_view name;
  Family family;
  int width;
  int height;
  Face face = Face::Up;
  Variant variant = Variant::None;
  char32_t glyph = 0;
  std::string_view caption = {};
  int index = 0;  // the scene of a title picture, the page of a help page
  // Title pictures: the start screen's measures per reference pixel on the screen the
  // picture is drawn for; 0 for the width's share of the 640-pixel reference view, which is
  // the factor of every device whose set the table names.
  double factor = 0;
};

// Every picture of the registry, in the registry's order.
const std::vector<AssetSpec>& assetTable();
// The entry for `name`, or null.
const AssetSpec* findAsset(std::string_view name);

}  // namespace kelmora::art
