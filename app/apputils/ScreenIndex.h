#pragma once

namespace kelmora {

// The navigator's screens by index: the order in which Main registers them.
enum class ScreenIndex {
  Start = 0,
  MainMenu = 1,
  Tryon = 2,
  AddNewItem = 3,
  FavoriteDisplay = 4,
  Profile = 5,
  Settings = 6,
  About = 7,
  Help = 8,
};

constexpr int toInt(ScreenIndex screen) {
  return static_cast<int>(screen);
}

// The navigator and "TransComplete" report screens as plain indices.
constexpr bool operator==(int index, ScreenIndex screen) {
  return index == toInt(screen);
}

}  // namespace kelmora
