#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/Main.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/text/Fonts.h"
#include "tests/support/TempDir.h"

namespace testing_support {

// The whole app on a headless stage, with a documents folder of its own. The install folder
// is the build's (it holds assets/ with the template database and the fonts) unless a test
// gives another.
class AppHarness {
 public:
  static std::filesystem::path buildInstallDir() {
    return std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
  }

  explicit AppHarness(int width = 640, int height = 960,
                      std::filesystem::path installDir = buildInstallDir(),
                      std::string platformId = "LNX", int screenWidth = 0, int screenHeight = 0)
      : host(width, height) {
    platform::registerAppFonts(std::filesystem::path(KELMORA_ASSETS_DIR) / "fonts");
    kelmora::AppEnvironment env;
    env.documentsDir = docs.path();
    env.installDir = std::move(installDir);
    env.platformId = std::move(platformId);
    env.screenWidth = screenWidth;
    env.screenHeight = screenHeight;
    env.quit = [this] { ++quitRequests; };
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
  }

  // Start timer (two seconds), the navigator's delay and slide, the quality restore after
  // it, and a little margin.
  void startUp() { host.advance(2000 + 300 + 300 + 210 + 190); }
  void advance(double ms) { host.advance(ms); }

  TempDir docs;
  platform::HeadlessHost host;
  std::shared_ptr<kelmora::Main> main;
  int quitRequests = 0;
};

}  // namespace testing_support
