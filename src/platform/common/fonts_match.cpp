// Font lookup with fontconfig: the list of Japanese fixed-pitch faces for the
// font menu, and the substitution that turns any face name (a Windows name
// such as ＭＳ ゴシック included) into an installed Japanese fixed-pitch face.
//
// Japanese fixed-pitch faces have half-width and full-width glyphs, which
// fontconfig calls "dual" spacing; mono and charcell count as well.
#include "platform/common/fonts_match.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

bool coversJapanese(FcPattern* font) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) return false;
  return FcLangSetHasLang(langs, (const FcChar8*)"ja") != FcLangDifferentLang;
}

bool isFixedPitch(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
  return spacing >= FC_DUAL;
}

bool isOutline(FcPattern* font) {
  FcBool outline = FcFalse;
  FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
  return outline == FcTrue;
}

// The name a Japanese user sees: the family named in Japanese, else the first.
std::string displayFamily(FcPattern* font) {
  FcChar8* first = nullptr;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; i++) {
    if (i == 0) first = family;
    FcChar8* lang = nullptr;
    if (FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::string((const char*)lang) == "ja")
      return (const char*)family;
  }
  return first ? (const char*)first : "";
}

FcPattern* japanesePattern() {
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, (const FcChar8*)"ja");
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcLangSetDestroy(langs);
  return pattern;
}

}  // namespace

// fontconfig loses a few bytes while it parses its configuration files,
// once per process; the leak checker of the sanitizer build is told so.
// Quietly: the runner's standard error carries only the engine's messages.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int platformListFonts(std::string* sjisNames, int capacity) {
  FcPattern* pattern = japanesePattern();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_OUTLINE, FC_LANG, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::vector<std::string> names;
  for (int i = 0; fonts && i < fonts->nfont; i++) {
    FcPattern* font = fonts->fonts[i];
    if (!coversJapanese(font) || !isFixedPitch(font) || !isOutline(font)) continue;
    std::string utf8 = displayFamily(font);
    if (utf8.empty() || utf8[0] == '@') continue;
    // A name that does not survive the trip to Shift_JIS and back could not
    // be found again from the menu or the settings file.
    std::string sjis = platformUtf8ToSjis(utf8);
    if (platformSjisToUtf8(sjis) != utf8) continue;
    names.push_back(sjis);
  }
  if (fonts) FcFontSetDestroy(fonts);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  int count = std::min((int)names.size(), std::max(capacity, 0));
  for (int i = 0; i < count; i++) sjisNames[i] = names[i];
  return count;
}

bool matchJapaneseFace(const std::string& utf8Family, bool bold, FaceFile& out) {
  FcPattern* pattern = japanesePattern();
  if (!utf8Family.empty()) FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)utf8Family.c_str());
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  bool found = false;
  for (int i = 0; sorted && i < sorted->nfont && !found; i++) {
    FcPattern* font = sorted->fonts[i];
    FcChar8* file = nullptr;
    if (!coversJapanese(font) || !isFixedPitch(font) || !isOutline(font)) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    int index = 0, weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    out.path = (const char*)file;
    out.index = index;
    out.isBold = weight >= FC_WEIGHT_DEMIBOLD;
    out.family = displayFamily(font);
    found = true;
  }
  if (sorted) FcFontSetDestroy(sorted);
  return found;
}
