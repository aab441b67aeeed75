#include "platform/text/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <array>
#include <string>

#include "platform/Log.h"

namespace platform {

namespace {

constexpr std::array<const char*, 3> kFontFiles = {"OpenSans-Regular.ttf", "OpenSans-Bold.ttf",
                                                   "MaterialIcons-Regular.ttf"};

// The app's face names as fontconfig rules. binding="same" gives the shipped family the
// strength of the requested name, so it wins over the system's default sans faces. The bold
// name also asks for the bold weight, so that it resolves to the bold file whatever weight
// the caller asked for. The icon font is found under its own family name.
constexpr const char* kAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Frutiger-Roman</family>
    <prefer><family>Open Sans</family></prefer>
  </alias>
  <alias binding="same">
    <family>Frutiger-Bold</family>
    <prefer><family>Open Sans</family></prefer>
  </alias>
  <match target="pattern">
    <test name="family"><string>Frutiger-Bold</string></test>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
</fontconfig>
)";

struct TextFonts {
  PangoContext* context = nullptr;
  uint64_t generation = 0;
  bool registered = false;
};

TextFonts& fonts() {
  static TextFonts f;
  return f;
}

// A fresh font map bound to `config` (null: fontconfig's current one) and the context over
// it. The map also becomes the thread's default Pango Cairo font map, so that code drawing
// text through pango_cairo_create_layout() sees the same faces.
void rebuildContext(FcConfig* config) {
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (!map) map = pango_cairo_font_map_new();
  if (config && PANGO_IS_FC_FONT_MAP(map))
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));

  PangoContext* context = pango_font_map_create_context(map);
  g_object_unref(map);  // the context and the default slot hold it
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Unhinted metrics keep advances independent of the pixel grid, so a label measures the
  // same wherever it is drawn and scaled text does not jitter.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_cairo_context_set_resolution(context, 96);

  TextFonts& f = fonts();
  if (f.context) g_object_unref(f.context);  // layouts made from it keep their own reference
  f.context = context;
  ++f.generation;
}

}  // namespace

bool registerAppFonts(const std::filesystem::path& fontsDir) {
  std::string missing;
  for (const char* name : kFontFiles) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fontsDir / name, ec)) missing += std::string(" ") + name;
  }
  if (!missing.empty()) {
    log::line("Fonts: missing in " + fontsDir.string() + ":" + missing);
    return false;
  }
  TextFonts& f = fonts();
  if (f.registered) return true;

  FcConfig* config = FcConfigGetCurrent();
  for (const char* name : kFontFiles) {
    const std::string path = (fontsDir / name).string();
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
      log::line("Fonts: fontconfig rejected " + path);
      return false;
    }
  }
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliases), FcTrue)) {
    log::line("Fonts: fontconfig rejected the face names");
    return false;
  }
  rebuildContext(config);
  f.registered = true;
  return true;
}

bool appFontsRegistered() {
  return fonts().registered;
}

PangoContext* textContext() {
  TextFonts& f = fonts();
  if (!f.context) rebuildContext(nullptr);
  return f.context;
}

uint64_t textFontsGeneration() {
  textContext();
  return fonts().generation;
}

}  // namespace platform
