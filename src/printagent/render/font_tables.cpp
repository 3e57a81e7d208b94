#include "printagent/render/font_tables.h"

#include "printagent/merge/jobstate.h"
#include "runtime/symset.h"

namespace {
const FontDef* Def(int font) {
  const auto& fonts = Job().regularFonts;
  if (font < 0 || static_cast<std::size_t>(font) >= fonts.size()) return nullptr;
  return &fonts[static_cast<std::size_t>(font)];
}
}  // namespace

int GetFontCharPitch(int font) { return Def(font) ? Def(font)->charWidth : 0; }
int GetFontLinePitch(int font) { return Def(font) ? Def(font)->height : 0; }
int GetFontSymSet(int font) { return Def(font) ? Def(font)->symbolSet : 0; }

int GetFontPointSize(int font) {
  const auto& infos = Job().regularFontInfo;
  if (infos.empty()) return -1;
  if (font < 0 || static_cast<std::size_t>(font) >= infos.size()) return 0;
  return infos[static_cast<std::size_t>(font)].S;
}

bool IsAsianFont(int font) { return Def(font) && SymSetGetFontType(Def(font)->symbolSet) == kFontTypeAsian; }
