// The fonts of the device-context layer: every scalable font that our own fontconfig
// configuration (share/fonts/fonts.conf) finds, with its family names, style and the
// Windows character sets whose code pages it covers; faces loaded through FreeType once
// and shared with cairo, so that what is measured is what is drawn.
//
// Metrics follow the Windows rules for TrueType faces: the cell is winAscent + winDescent
// of the OS/2 table (hhea's ascender and descender without one), a negative logical
// height is the em, a positive one the cell; widths are the unhinted advances rounded to
// whole device pixels.
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port/gdi/gdi_types.h"

namespace port::gdi {

struct FontFaceInfo {
  std::string file;
  int index = 0;
  std::vector<std::string> families;  // first the font's own name, then the names given it
  std::string style;
  int weight = kWeightNormal;  // 400 or 700 (bold from fontconfig's 200 up)
  bool italic = false;
  bool fixedPitch = false;
  uint8_t family = kFamilySwiss;  // kFamilyRoman, kFamilySwiss or kFamilyModern
  std::vector<uint8_t> charsets;  // covered, most usual first
};

// One loaded face: the FreeType face, its cairo face and its advances in font units.
struct LoadedFace {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
  int unitsPerEm = 2048;
  int winAscent = 0, winDescent = 0, lineGapTotal = 0, avgWidth = 0, maxAdvance = 0;
  std::vector<int32_t> advances;  // per glyph; -1 not yet asked
  int32_t AdvanceUnits(uint32_t glyph);
};

// A face at a size: what a selected logical font measures and draws with. Sizes are
// device pixels.
class FontInstance {
 public:
  FontInstance(int face, LoadedFace& loaded, const FontFaceInfo& info, double emPixels, double xScale,
               const LogFont& lf);
  int face() const { return face_; }
  const LogFont& logFont() const { return lf_; }
  double emPixels() const { return em_; }
  double xScale() const { return xScale_; }
  const TextMetrics& metrics() const { return tm_; }
  // The advance of a character, whole device pixels.
  int32_t Advance(char32_t c) const;
  uint32_t GlyphIndex(char32_t c) const;
  cairo_font_face_t* cairoFace() const { return loaded_->cairo; }

 private:
  int face_;
  LoadedFace* loaded_;
  double em_;
  double xScale_;
  LogFont lf_;
  TextMetrics tm_;
};

class FontCatalog {
 public:
  // The process's catalogue, loaded on first use; nullptr with error when fontconfig
  // cannot load our configuration or FreeType cannot start.
  static FontCatalog* Get(GdiError& error);
  // The configuration file used (share/fonts/fonts.conf of the first share directory
  // holding one).
  static std::string ConfigPath();
  // The directories looked in, in order: the program's (port/paths.h), then those of the
  // library holding this code.
  static std::vector<std::string> ShareCandidates();

  const std::vector<FontFaceInfo>& faces() const { return faces_; }
  // The face for a logical font: one whose family names include the face name (without
  // regard to case; an empty name takes the default face, Liberation Sans), that covers
  // the character set unless it is the default set, nearest in weight and slant. -1 when
  // none.
  int Match(const LogFont& lf) const;
  // An instance at a height and width in device pixels (signs as in LogFont: a negative
  // height the em, a positive one the cell, 0 twelve points at dpi; a width of 0 the
  // face's own proportions). nullptr with error when the face cannot be loaded.
  std::shared_ptr<FontInstance> Instance(int face, const LogFont& lf, double height, double width, int dpi,
                                         GdiError& error);
  // The face's design grid, units per em; 0 when it cannot be loaded.
  int UnitsPerEm(int face, GdiError& error);
  // The em of a face whose cell is cell pixels.
  double CellToEm(int face, double cell, GdiError& error);
  ~FontCatalog();

 private:
  FontCatalog() = default;
  bool Load(GdiError& error);
  LoadedFace* Loaded(int face, GdiError& error);
  std::vector<FontFaceInfo> faces_;
  std::vector<std::unique_ptr<LoadedFace>> loaded_;
  FT_Library ft_ = nullptr;
  int defaultFace_ = -1;
};

}  // namespace port::gdi
