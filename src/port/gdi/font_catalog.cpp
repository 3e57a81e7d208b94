/*
 * Lists the scalable fonts that fontconfig finds through a fonts.conf in the share directories,
 * matches them to logical fonts and opens them with FreeType when first needed. Get builds the
 * catalog under a lock; Load fills faces_, sorts it and sizes loaded_ to match, so one face number
 * indexes both. Match turns a LogFont into such a number, Loaded opens the face behind it, and
 * Instance combines the two into a FontInstance that scales design units to pixels. An instance
 * keeps a plain pointer to its LoadedFace, so it must not outlive the catalog.
 */
#include "port/gdi/font_catalog.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "port/gdi/gdi_libraries.h"
#include "port/iconv.h"
#include "port/install_layout.h"
#include "port/paths.h"
#include "port/registry.h"

namespace port::gdi {

namespace {

// The sizes are compared first because std::equal reads as many bytes of b as a has. Folding goes
// byte by byte, so multi-byte UTF-8 letters are not folded as characters.
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The characters a font must have to count as covering a character set: for the 8-bit
// code pages every printable character of the page, for the double-byte ones a few of
// their most used characters.
struct CharsetProbe {
  uint8_t charset;
  // Empty when no converter opened for the code page; Load skips such a probe, since a test over
  // no characters would succeed for every font.
  std::vector<char32_t> chars;
};

// Converts each byte on its own and keeps those that give one character to draw; a byte the page
// leaves undefined is dropped.
std::vector<char32_t> PrintableOfCodePage(int codePage) {
  std::vector<char32_t> out;
  std::optional<Iconv> cv = Iconv::Open("UTF-32LE", IconvNameForCodePage(codePage));
  if (!cv) return out;
  for (int b = 0x20; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    std::optional<std::string> u = cv->Convert(std::string_view(&byte, 1));
    if (!u || u->size() != 4) continue;
    // Little-endian: AC 20 00 00 becomes 0x20AC. The fourth byte is left out because code points
    // end at 0x10FFFF.
    const char32_t c = static_cast<unsigned char>((*u)[0]) | static_cast<unsigned char>((*u)[1]) << 8 |
                       static_cast<char32_t>(static_cast<unsigned char>((*u)[2])) << 16;
    // Controls and combining marks are not drawn as characters of their own.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x300 && c < 0x370)) continue;
    out.push_back(c);
  }
  return out;
}

const std::vector<CharsetProbe>& CharsetProbes() {
  // Built once, on the first call. The order matters: a face's charsets follow it, and the first
  // one is what a FontInstance reports when the caller asked for the default character set.
  static const std::vector<CharsetProbe> probes = [] {
    std::vector<CharsetProbe> p;
    for (uint8_t cs : {kAnsiCharset, kEastEuropeCharset, kRussianCharset, kGreekCharset, kTurkishCharset,
                       kHebrewCharset, kArabicCharset, kBalticCharset, kVietnameseCharset, kThaiCharset})
      p.push_back({cs, PrintableOfCodePage(CodePageOfCharset(cs))});
    p.push_back({kShiftJisCharset, {0x3042, 0x30A2, 0x4E00, 0x65E5, 0xFF21}});
    // U+56FD here and U+570B in the Big5 list are the simplified and traditional forms of one
    // character, which helps to tell the two kinds of font apart.
    p.push_back({kGb2312Charset, {0x4E00, 0x4E2D, 0x56FD, 0x3001}});
    p.push_back({kHangulCharset, {0xAC00, 0xD55C, 0x3131}});
    p.push_back({kBig5Charset, {0x4E00, 0x4E2D, 0x570B, 0x3001}});
    // Symbol fonts put their characters in the private-use page from U+F020.
    p.push_back({kSymbolCharset, {0xF020, 0xF041, 0xF061}});
    return p;
  }();
  return probes;
}

// Fixed pitch decides before the name does. "Sans" overrules the serif words, so "Noto Serif" is
// roman but "Microsoft Sans Serif" is swiss.
uint8_t FamilyOfName(std::string_view name, bool fixed) {
  if (fixed) return kFamilyModern;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* serif : {"serif", "roman", "times", "bookman", "schoolbook", "palatino", "c059", "p052"})
    if (lower.find(serif) != std::string::npos && lower.find("sans") == std::string::npos) return kFamilyRoman;
  return kFamilySwiss;
}

// RAII for the fontconfig objects of one listing.
struct FcListing {
  FcConfig* config = nullptr;
  FcPattern* pattern = nullptr;
  FcObjectSet* objects = nullptr;
  FcFontSet* fonts = nullptr;
  // Runs on each return from Load, so members not yet created are still null and skipped. The
  // strings and character sets read from the patterns die with fonts; Load copies what it keeps.
  ~FcListing() {
    if (fonts != nullptr) Fontconfig().fontSetDestroy(fonts);
    if (objects != nullptr) Fontconfig().objectSetDestroy(objects);
    if (pattern != nullptr) Fontconfig().patternDestroy(pattern);
    if (config != nullptr) Fontconfig().configDestroy(config);
  }
};

}  // namespace

// Advance width in design units, fetched once per glyph; -1 in the table means not asked yet, and
// a glyph beyond the table has width 0.
int32_t LoadedFace::AdvanceUnits(uint32_t glyph) {
  if (glyph >= advances.size()) return 0;
  if (advances[glyph] < 0) {
    // Set before loading, so a glyph that fails to load keeps 0 and is not tried again.
    advances[glyph] = 0;
    if (FreeType().loadGlyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
      advances[glyph] = static_cast<int32_t>(ft->glyph->advance.x);
  }
  return advances[glyph];
}

FontInstance::FontInstance(int face, LoadedFace& loaded, const FontFaceInfo& info, double emPixels, double xScale,
                           const LogFont& lf)
    : face_(face), loaded_(&loaded), em_(emPixels), xScale_(xScale), lf_(lf) {
  // Pixels per design unit. With em 16 and 2048 units, an ascent of 1854 gives 14.48, so 14, and a
  // descent of 434 gives 3.39, so 3; the height is then 17 and the internal leading 1.
  const double s = em_ / loaded.unitsPerEm;
  tm_.ascent = static_cast<int32_t>(std::lround(loaded.winAscent * s));
  tm_.descent = static_cast<int32_t>(std::lround(loaded.winDescent * s));
  tm_.height = tm_.ascent + tm_.descent;
  tm_.internalLeading = std::max<int32_t>(0, tm_.height - static_cast<int32_t>(std::lround(em_)));
  // lineGapTotal is the full line distance, so the ascent and descent come off it; a negative
  // rest, from a tall ascent and descent, counts as 0.
  tm_.externalLeading = std::max<int32_t>(
      0, static_cast<int32_t>(std::lround((loaded.lineGapTotal - loaded.winAscent - loaded.winDescent) * s)));
  // Only the widths take xScale_; the vertical metrics stay as the em size gives them.
  tm_.aveCharWidth = static_cast<int32_t>(std::lround(loaded.avgWidth * s * xScale_));
  tm_.maxCharWidth = static_cast<int32_t>(std::lround(loaded.maxAdvance * s * xScale_));
  tm_.weight = info.weight;
  tm_.italic = info.italic ? 1 : 0;
  tm_.underlined = lf.underline;
  tm_.struckOut = lf.strikeOut;
  tm_.digitizedAspectX = tm_.digitizedAspectY = 300;
  tm_.firstChar = 0x20;
  tm_.lastChar = 0xFFFC;
  tm_.defaultChar = 0x1F;
  tm_.breakChar = 0x20;
  // The low bit set means variable pitch in text metrics; 0x04 a TrueType, 0x02 an
  // outline font.
  tm_.pitchAndFamily = static_cast<uint8_t>((info.fixedPitch ? 0 : 1) | 0x02 | 0x04 | info.family);
  tm_.charSet = lf.charSet != kDefaultCharset ? lf.charSet
                                              : (info.charsets.empty() ? static_cast<uint8_t>(kAnsiCharset) : info.charsets.front());
}

// FreeType answers 0, the missing-glyph index, for a character the face lacks, and Advance then
// measures that glyph.
uint32_t FontInstance::GlyphIndex(char32_t c) const { return FreeType().getCharIndex(loaded_->ft, c); }

// Rounds each character to whole pixels by itself: 1139 units at em 16 of 2048 are 8.9, so 9. A
// sum of advances can therefore differ from the rounded width of the whole text.
int32_t FontInstance::Advance(char32_t c) const {
  const int32_t units = loaded_->AdvanceUnits(GlyphIndex(c));
  return static_cast<int32_t>(std::lround(units * em_ / loaded_->unitsPerEm * xScale_));
}

namespace {

// A path of the layout without its leading "../" steps, and how many there were.
std::filesystem::path Below(std::string_view rel, int& ups) {
  ups = 0;
  while (rel.substr(0, 3) == "../") rel.remove_prefix(3), ++ups;
  return std::filesystem::path(rel);
}

}  // namespace

// The order is the priority, as ConfigPath takes the first directory that has the file; the places
// derived from the library come last.
std::vector<std::string> FontCatalog::ShareCandidates() {
  std::vector<std::string> dirs = ShareDirectories();
  // Where the library holding this code is, for a program elsewhere that loads it: the
  // installed layout's data directory beside its library directory, and a build tree's
  // share/ beside its lib/.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&FontCatalog::ShareCandidates), &info) != 0 && info.dli_fname != nullptr) {
    std::error_code ec;
    // Resolves symbolic links, so the search starts from the library's real directory.
    const std::filesystem::path lib = std::filesystem::weakly_canonical(info.dli_fname, ec).parent_path();
    if (!ec && !lib.empty()) {
      int libUps = 0, dataUps = 0;
      const std::filesystem::path libRel = Below(layout::kLibFromBin, libUps);
      const std::filesystem::path dataRel = Below(layout::kDataFromBin, dataUps);
      std::filesystem::path prefix = lib;
      // One step up for each component below the prefix: with a layout path of "../lib/app", a
      // library in /opt/x/lib/app leads to /opt/x.
      for (auto it = libRel.begin(); it != libRel.end(); ++it) prefix = prefix.parent_path();
      const std::string candidates[] = {(prefix / dataRel).lexically_normal().string(),
                                        (lib.parent_path() / "share").lexically_normal().string()};
      for (const std::string& d : candidates)
        if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    }
  }
  return dirs;
}

// Returns an empty string when no directory has the file. The error code overload makes an
// unreadable directory count as a miss instead of throwing.
std::string FontCatalog::ConfigPath() {
  for (const std::string& dir : ShareCandidates()) {
    std::string path = dir + "/fonts/fonts.conf";
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

// Both outcomes last for the life of the process: a failed load is remembered in loadError and
// given to later callers without another try. The lock is held through loading, so concurrent
// first callers wait for one result. error is written only when null is returned.
FontCatalog* FontCatalog::Get(GdiError& error) {
  static std::mutex mutex;
  static FontCatalog* catalog = nullptr;
  static GdiError loadError;
  std::lock_guard<std::mutex> lock(mutex);
  if (catalog == nullptr && loadError.code == 0) {
    auto* c = new FontCatalog;
    if (c->Load(loadError)) {
      catalog = c;
    } else {
      delete c;
      // A nonzero code is what marks the load as tried, so a failure must not leave it 0.
      if (loadError.code == 0) loadError.code = kErrNoFont;
    }
  }
  if (catalog == nullptr) error = loadError;
  return catalog;
}

FontCatalog::~FontCatalog() {
  for (auto& l : loaded_) {
    if (!l) continue;
    // The cairo face goes before the FreeType face it was made from, and the FreeType library
    // after all its faces.
    if (l->cairo != nullptr) Cairo().fontFaceDestroy(l->cairo);
    if (l->ft != nullptr) FreeType().doneFace(l->ft);
  }
  if (ft_ != nullptr) FreeType().doneFreetype(ft_);
}

bool FontCatalog::Load(GdiError& error) {
  const std::string path = ConfigPath();
  if (path.empty()) {
    std::string looked;
    for (const std::string& dir : ShareCandidates()) looked += (looked.empty() ? "" : ", ") + dir;
    error = {kErrNoFont, "no fonts/fonts.conf in the share directories (" + looked + ")"};
    return false;
  }
  // Must precede the calls through Fontconfig() and FreeType() below.
  if (!LoadFonts(error)) return false;
  FcListing l;
  l.config = Fontconfig().configCreate();
  // The scanned fonts are kept in a cache directory of ours first (a service account
  // has no home for the one the file names); one that another user could have made or
  // could write is not used.
  const std::string cache = StateDir() + "/fontconfig";
  std::error_code ec;
  // The result is not tested here; the lstat below decides whether the directory can be used.
  std::filesystem::create_directories(cache, ec);
  struct stat st {};
  // lstat does not follow links, so a symbolic link fails the directory test. Mode 0755 passes,
  // 0775 does not.
  if (::lstat(cache.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
    std::string snippet = "<fontconfig><cachedir>";
    // The path becomes XML text, where a bare < or & would break the parse.
    for (char c : cache) {
      if (c == '<') snippet += "&lt;";
      else if (c == '&') snippet += "&amp;";
      else snippet.push_back(c);
    }
    snippet += "</cachedir></fontconfig>";
    // Parsed ahead of fonts.conf so that this cache directory is listed before those named there.
    // A failure is ignored and leaves the file's own directories.
    if (l.config != nullptr)
      Fontconfig().configParseAndLoadFromMemory(l.config, reinterpret_cast<const FcChar8*>(snippet.c_str()), FcFalse);
  }
  if (l.config == nullptr || !Fontconfig().configParseAndLoad(l.config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) ||
      !Fontconfig().configBuildFonts(l.config)) {
    error = {kErrNoFont, "fontconfig cannot load " + path};
    return false;
  }
  l.pattern = Fontconfig().patternCreate();
  Fontconfig().patternAddBool(l.pattern, FC_SCALABLE, FcTrue);
  // The listed patterns carry only these properties, so one read in the loop below must be named
  // here too. The cast gives the variable argument list a true null pointer as its end.
  l.objects = Fontconfig().objectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_CHARSET,
                               static_cast<char*>(nullptr));
  l.fonts = Fontconfig().fontList(l.config, l.pattern, l.objects);
  if (l.fonts == nullptr) {
    error = {kErrNoFont, "fontconfig lists no fonts"};
    return false;
  }
  for (int i = 0; i < l.fonts->nfont; ++i) {
    FcPattern* p = l.fonts->fonts[i];
    FontFaceInfo f;
    FcChar8* s = nullptr;
    // A face can have several family names, for instance in different languages. Match accepts any
    // of them, while sorting and the family class use the first.
    for (int n = 0; Fontconfig().patternGetString(p, FC_FAMILY, n, &s) == FcResultMatch; ++n)
      f.families.emplace_back(reinterpret_cast<const char*>(s));
    if (f.families.empty() || Fontconfig().patternGetString(p, FC_FILE, 0, &s) != FcResultMatch) continue;
    f.file = reinterpret_cast<const char*>(s);
    if (Fontconfig().patternGetString(p, FC_STYLE, 0, &s) == FcResultMatch) f.style = reinterpret_cast<const char*>(s);
    int v = 0;
    if (Fontconfig().patternGetInteger(p, FC_INDEX, 0, &v) == FcResultMatch) f.index = v;
    // Weights shrink to two values, so a semibold face counts as normal both in the sort and in
    // Match.
    if (Fontconfig().patternGetInteger(p, FC_WEIGHT, 0, &v) == FcResultMatch) f.weight = v >= FC_WEIGHT_BOLD ? kWeightBold : kWeightNormal;
    // Oblique counts as italic.
    if (Fontconfig().patternGetInteger(p, FC_SLANT, 0, &v) == FcResultMatch) f.italic = v != FC_SLANT_ROMAN;
    if (Fontconfig().patternGetInteger(p, FC_SPACING, 0, &v) == FcResultMatch) f.fixedPitch = v >= FC_MONO;
    f.family = FamilyOfName(f.families.front(), f.fixedPitch);
    FcCharSet* cs = nullptr;
    if (Fontconfig().patternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch) {
      for (const CharsetProbe& probe : CharsetProbes()) {
        if (probe.chars.empty()) continue;
        if (std::all_of(probe.chars.begin(), probe.chars.end(), [&](char32_t c) { return Fontconfig().charSetHasChar(cs, c); }))
          f.charsets.push_back(probe.charset);
      }
    }
    faces_.push_back(std::move(f));
  }
  // A stable order: by family, then bold and italic faces after the regular one.
  std::sort(faces_.begin(), faces_.end(), [](const FontFaceInfo& a, const FontFaceInfo& b) {
    // Each key counts only when the ones before it are equal; the file name settles the order of
    // faces that otherwise look the same.
    if (a.families.front() != b.families.front()) return a.families.front() < b.families.front();
    if (a.weight != b.weight) return a.weight < b.weight;
    if (a.italic != b.italic) return !a.italic;
    if (a.style != b.style) return a.style < b.style;
    return a.file < b.file;
  });
  // From here on a face number is a position in faces_, so the list must not be reordered or
  // shortened any more.
  loaded_.resize(faces_.size());
  if (FreeType().initFreetype(&ft_) != 0) {
    error = {kErrNoFont, "FreeType cannot start"};
    return false;
  }
  // Stops at the first hit, which the sort makes the lightest, upright face of the family.
  for (std::size_t i = 0; i < faces_.size() && defaultFace_ < 0; ++i)
    if (faces_[i].families.front() == "Liberation Sans") defaultFace_ = static_cast<int>(i);
  // With no fonts at all the default stays negative, Load still succeeds, and Match answers an
  // empty name with -1.
  if (defaultFace_ < 0 && !faces_.empty()) defaultFace_ = 0;
  return true;
}

// Returns -1 when no face has the name and the character set asked for; no other family is tried.
int FontCatalog::Match(const LogFont& lf) const {
  const bool wantBold = lf.weight > 550;
  const bool wantItalic = lf.italic != 0;
  std::string_view name = lf.faceName;
  // Holds the text that name views, so it has to live until the loop is done.
  std::string defaultName;
  if (name.empty()) {
    if (defaultFace_ < 0) return -1;
    defaultName = faces_[static_cast<std::size_t>(defaultFace_)].families.front();
    name = defaultName;
  }
  int best = -1;
  int bestScore = 0;
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    const FontFaceInfo& f = faces_[i];
    if (std::none_of(f.families.begin(), f.families.end(), [&](const std::string& n) { return SameNoCase(n, name); }))
      continue;
    if (lf.charSet != kDefaultCharset &&
        std::find(f.charsets.begin(), f.charsets.end(), lf.charSet) == f.charsets.end())
      continue;
    // Weight outranks slant: for a bold upright request a bold italic face scores 3 and a regular
    // upright one 2. The final 1 lifts any face that passed the filters above the starting score
    // of 0, and on a tie the earlier face stays.
    const int score = ((f.weight > 550) == wantBold ? 2 : 0) + (f.italic == wantItalic ? 1 : 0) + 1;
    if (score > bestScore) {
      best = static_cast<int>(i);
      bestScore = score;
    }
  }
  return best;
}

// The pointer belongs to the catalog. The slot is filled only at the end, so a face that failed to
// open is tried again on the next call.
LoadedFace* FontCatalog::Loaded(int face, GdiError& error) {
  if (face < 0 || static_cast<std::size_t>(face) >= faces_.size()) {
    error = {kErrNoFont, "no such font"};
    return nullptr;
  }
  std::unique_ptr<LoadedFace>& slot = loaded_[static_cast<std::size_t>(face)];
  if (slot) return slot.get();
  const FontFaceInfo& info = faces_[static_cast<std::size_t>(face)];
  auto l = std::make_unique<LoadedFace>();
  if (const FT_Error e = FreeType().newFace(ft_, info.file.c_str(), info.index, &l->ft); e != 0) {
    error = {static_cast<int>(e), "FreeType cannot load " + info.file};
    return nullptr;
  }
  FT_Face ft = l->ft;
  // Used as a divisor in the scaling, so it must not be 0.
  l->unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
  const auto* os2 = static_cast<const TT_OS2*>(FreeType().getSfntTable(ft, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FreeType().getSfntTable(ft, FT_SFNT_HHEA));
  // FreeType marks an absent OS/2 table with version 0xFFFF; that, or an ascent and descent of 0,
  // leads to the face's general metrics.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    l->winAscent = os2->usWinAscent;
    l->winDescent = os2->usWinDescent;
    l->avgWidth = os2->xAvgCharWidth;
  } else {
    l->winAscent = ft->ascender;
    // FreeType's descender is negative below the baseline, while winDescent counts downwards as
    // positive.
    l->winDescent = -ft->descender;
  }
  // Descender is negative as well, so subtracting adds it: 1854, -434 and a gap of 67 make 2355.
  l->lineGapTotal = hhea != nullptr ? hhea->Ascender - hhea->Descender + hhea->Line_Gap : ft->height;
  l->maxAdvance = ft->max_advance_width;
  // Has to come before the AdvanceUnits call below, which would find an empty table and return 0.
  l->advances.assign(static_cast<std::size_t>(ft->num_glyphs), -1);
  if (l->avgWidth <= 0) l->avgWidth = l->AdvanceUnits(FreeType().getCharIndex(ft, 'x'));
  l->cairo = Cairo().ftFontFaceCreateForFtFace(ft, FT_LOAD_NO_HINTING);
  slot = std::move(l);
  return slot.get();
}

int FontCatalog::UnitsPerEm(int face, GdiError& error) {
  LoadedFace* l = Loaded(face, error);
  return l == nullptr ? 0 : l->unitsPerEm;
}

// Turns a height of ascent plus descent into an em size: a cell of 17 with 2048 units per em and
// 2288 from top to bottom gives 15.2. If the face cannot be loaded, the cell comes back unchanged
// and error is set.
double FontCatalog::CellToEm(int face, double cell, GdiError& error) {
  LoadedFace* l = Loaded(face, error);
  if (l == nullptr) return cell;
  const int units = l->winAscent + l->winDescent;
  return units > 0 ? cell * l->unitsPerEm / units : cell;
}

std::shared_ptr<FontInstance> FontCatalog::Instance(int face, const LogFont& lf, double height, double width, int dpi,
                                                    GdiError& error) {
  LoadedFace* l = Loaded(face, error);
  if (l == nullptr) return nullptr;
  // A negative height is the em size itself, a positive one the cell height, and 0 means 12
  // points, which is 16 pixels at 96 dpi.
  double em = height < 0 ? -height : height > 0 ? CellToEm(face, height, error) : 12.0 * dpi / 72.0;
  // A million pixels is past any page; the bound keeps every metric a 32-bit number.
  em = std::clamp(em, 1e-3, 1e6);
  // Stretches the face until its average width is the one asked for: width 10 against a natural 8
  // gives 1.25. Width 0 keeps the natural proportions, and its sign is ignored.
  double xScale = 1.0;
  if (width != 0 && l->avgWidth > 0)
    xScale = std::clamp(std::abs(width) / (l->avgWidth * em / l->unitsPerEm), 1e-3, 1e3);
  return std::make_shared<FontInstance>(face, *l, faces_[static_cast<std::size_t>(face)], em, xScale, lf);
}

}  // namespace port::gdi
