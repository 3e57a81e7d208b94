/*
 * Turns three shared libraries into tables of function pointers when they are first asked for, so
 * that nothing here links against them directly. A load goes from LoadCairo or LoadFonts to the
 * library's process-wide GdiLibrary, whose lazy loader is given the matching Bind function to fill
 * the table; the finished table's address is then published in an atomic pointer. Cairo(),
 * Fontconfig() and FreeType() only read that pointer, so a successful load must come before the
 * first call through them. Failures come back as text and leave as a GdiError.
 */
#include "port/gdi/gdi_libraries.h"

#include <atomic>
#include <string>

#include "port/shared_library.h"

namespace port::gdi {

namespace {

// Fills the table one symbol at a time and stops at the first that fails, so a false return can
// leave later members unset and the table must not be used. A function added to CairoApi needs its
// own line here as well. The member's type comes from cairo's headers, but the symbol is plain
// text: the compiler cannot tell when a name belongs to another function, and the call would then
// go through the wrong signature.
bool BindCairo(const SharedLibrary& lib, CairoApi& api, std::string& error) {
  // The FreeType, PDF and PostScript entry points are required along with the drawing ones, so a
  // cairo built without one of those backends does not bind, even for a caller that only draws to
  // an image surface.
  return lib.Bind(api.arc, "cairo_arc", error) &&
         lib.Bind(api.arcNegative, "cairo_arc_negative", error) &&
         lib.Bind(api.clip, "cairo_clip", error) &&
         lib.Bind(api.closePath, "cairo_close_path", error) &&
         lib.Bind(api.create, "cairo_create", error) &&
         lib.Bind(api.destroy, "cairo_destroy", error) &&
         lib.Bind(api.fill, "cairo_fill", error) &&
         lib.Bind(api.fillPreserve, "cairo_fill_preserve", error) &&
         lib.Bind(api.fontFaceDestroy, "cairo_font_face_destroy", error) &&
         lib.Bind(api.fontOptionsCreate, "cairo_font_options_create", error) &&
         lib.Bind(api.fontOptionsDestroy, "cairo_font_options_destroy", error) &&
         lib.Bind(api.fontOptionsSetAntialias, "cairo_font_options_set_antialias", error) &&
         lib.Bind(api.fontOptionsSetHintMetrics, "cairo_font_options_set_hint_metrics", error) &&
         lib.Bind(api.fontOptionsSetHintStyle, "cairo_font_options_set_hint_style", error) &&
         lib.Bind(api.ftFontFaceCreateForFtFace, "cairo_ft_font_face_create_for_ft_face", error) &&
         lib.Bind(api.getSource, "cairo_get_source", error) &&
         lib.Bind(api.imageSurfaceCreate, "cairo_image_surface_create", error) &&
         lib.Bind(api.imageSurfaceGetData, "cairo_image_surface_get_data", error) &&
         lib.Bind(api.imageSurfaceCreateForData, "cairo_image_surface_create_for_data", error) &&
         lib.Bind(api.getTarget, "cairo_get_target", error) &&
         lib.Bind(api.imageSurfaceGetHeight, "cairo_image_surface_get_height", error) &&
         lib.Bind(api.imageSurfaceGetStride, "cairo_image_surface_get_stride", error) &&
         lib.Bind(api.imageSurfaceGetWidth, "cairo_image_surface_get_width", error) &&
         lib.Bind(api.lineTo, "cairo_line_to", error) &&
         lib.Bind(api.matrixInit, "cairo_matrix_init", error) &&
         lib.Bind(api.matrixInitRotate, "cairo_matrix_init_rotate", error) &&
         lib.Bind(api.matrixInitIdentity, "cairo_matrix_init_identity", error) &&
         lib.Bind(api.matrixInitScale, "cairo_matrix_init_scale", error) &&
         lib.Bind(api.matrixInvert, "cairo_matrix_invert", error) &&
         lib.Bind(api.matrixMultiply, "cairo_matrix_multiply", error) &&
         lib.Bind(api.matrixScale, "cairo_matrix_scale", error) &&
         lib.Bind(api.matrixTranslate, "cairo_matrix_translate", error) &&
         lib.Bind(api.moveTo, "cairo_move_to", error) &&
         lib.Bind(api.newPath, "cairo_new_path", error) &&
         lib.Bind(api.newSubPath, "cairo_new_sub_path", error) &&
         lib.Bind(api.paint, "cairo_paint", error) &&
         lib.Bind(api.patternCreateForSurface, "cairo_pattern_create_for_surface", error) &&
         lib.Bind(api.patternDestroy, "cairo_pattern_destroy", error) &&
         lib.Bind(api.patternSetExtend, "cairo_pattern_set_extend", error) &&
         lib.Bind(api.patternSetFilter, "cairo_pattern_set_filter", error) &&
         lib.Bind(api.pdfSurfaceCreateForStream, "cairo_pdf_surface_create_for_stream", error) &&
         lib.Bind(api.pdfSurfaceSetMetadata, "cairo_pdf_surface_set_metadata", error) &&
         lib.Bind(api.pdfSurfaceSetSize, "cairo_pdf_surface_set_size", error) &&
         lib.Bind(api.psSurfaceCreateForStream, "cairo_ps_surface_create_for_stream", error) &&
         lib.Bind(api.psSurfaceSetSize, "cairo_ps_surface_set_size", error) &&
         lib.Bind(api.rectangle, "cairo_rectangle", error) &&
         lib.Bind(api.resetClip, "cairo_reset_clip", error) &&
         lib.Bind(api.restore, "cairo_restore", error) &&
         lib.Bind(api.save, "cairo_save", error) &&
         lib.Bind(api.scale, "cairo_scale", error) &&
         lib.Bind(api.setAntialias, "cairo_set_antialias", error) &&
         lib.Bind(api.setDash, "cairo_set_dash", error) &&
         lib.Bind(api.setFillRule, "cairo_set_fill_rule", error) &&
         lib.Bind(api.setFontFace, "cairo_set_font_face", error) &&
         lib.Bind(api.setFontMatrix, "cairo_set_font_matrix", error) &&
         lib.Bind(api.setFontOptions, "cairo_set_font_options", error) &&
         lib.Bind(api.setLineWidth, "cairo_set_line_width", error) &&
         lib.Bind(api.setMatrix, "cairo_set_matrix", error) &&
         lib.Bind(api.setSource, "cairo_set_source", error) &&
         lib.Bind(api.setSourceRgb, "cairo_set_source_rgb", error) &&
         lib.Bind(api.setSourceSurface, "cairo_set_source_surface", error) &&
         lib.Bind(api.showGlyphs, "cairo_show_glyphs", error) &&
         lib.Bind(api.showPage, "cairo_show_page", error) &&
         lib.Bind(api.status, "cairo_status", error) &&
         lib.Bind(api.statusToString, "cairo_status_to_string", error) &&
         lib.Bind(api.stroke, "cairo_stroke", error) &&
         lib.Bind(api.surfaceDestroy, "cairo_surface_destroy", error) &&
         lib.Bind(api.surfaceFinish, "cairo_surface_finish", error) &&
         lib.Bind(api.surfaceFlush, "cairo_surface_flush", error) &&
         lib.Bind(api.surfaceMarkDirty, "cairo_surface_mark_dirty", error) &&
         lib.Bind(api.surfaceStatus, "cairo_surface_status", error) &&
         lib.Bind(api.translate, "cairo_translate", error);
}

// Follows the same all-or-nothing rule as BindCairo. FcObjectSetBuild takes a variable argument
// list, and its pointer type keeps that, so calls through the table still have to end their list
// with a null pointer.
bool BindFontconfig(const SharedLibrary& lib, FontconfigApi& api, std::string& error) {
  return lib.Bind(api.charSetHasChar, "FcCharSetHasChar", error) &&
         lib.Bind(api.configBuildFonts, "FcConfigBuildFonts", error) &&
         lib.Bind(api.configCreate, "FcConfigCreate", error) &&
         lib.Bind(api.configDestroy, "FcConfigDestroy", error) &&
         lib.Bind(api.configParseAndLoad, "FcConfigParseAndLoad", error) &&
         lib.Bind(api.configParseAndLoadFromMemory, "FcConfigParseAndLoadFromMemory", error) &&
         lib.Bind(api.fontList, "FcFontList", error) &&
         lib.Bind(api.fontSetDestroy, "FcFontSetDestroy", error) &&
         lib.Bind(api.objectSetBuild, "FcObjectSetBuild", error) &&
         lib.Bind(api.objectSetDestroy, "FcObjectSetDestroy", error) &&
         lib.Bind(api.patternAddBool, "FcPatternAddBool", error) &&
         lib.Bind(api.patternCreate, "FcPatternCreate", error) &&
         lib.Bind(api.patternDestroy, "FcPatternDestroy", error) &&
         lib.Bind(api.patternGetCharSet, "FcPatternGetCharSet", error) &&
         lib.Bind(api.patternGetInteger, "FcPatternGetInteger", error) &&
         lib.Bind(api.patternGetString, "FcPatternGetString", error);
}

// The shortest of the three tables, bound in the same way. FT_Get_Sfnt_Table gives an untyped
// pointer, which callers cast to the structure of the table they asked for.
bool BindFreeType(const SharedLibrary& lib, FreeTypeApi& api, std::string& error) {
  return lib.Bind(api.doneFace, "FT_Done_Face", error) &&
         lib.Bind(api.doneFreetype, "FT_Done_FreeType", error) &&
         lib.Bind(api.getCharIndex, "FT_Get_Char_Index", error) &&
         lib.Bind(api.getSfntTable, "FT_Get_Sfnt_Table", error) &&
         lib.Bind(api.initFreetype, "FT_Init_FreeType", error) &&
         lib.Bind(api.loadGlyph, "FT_Load_Glyph", error) &&
         lib.Bind(api.newFace, "FT_New_Face", error);
}
// A library's lazy loader and the table it gave, kept for the process: surfaces and faces
// made through a table may be released at exit.
template <typename Api>
struct GdiLibrary {
  LazyLibrary<Api> lazy;
  // Null until a Load succeeds. It is kept apart from the lazy loader so that the accessors can
  // reach the table without an error argument or another pass through the loader.
  std::atomic<const Api*> loaded{nullptr};

  // Can be called again before each use: a later success stores the table pointer again. On
  // success error is left as it was, so callers must go by the return value and not by error.code.
  bool Load(GdiError& error) {
    std::string text;
    const Api* api = lazy.Get(text);
    if (api == nullptr) {
      // The loader reports plain text, so the code is set here, one for all three libraries; only
      // the name in the text tells which of them failed. The published pointer is not touched on
      // this path.
      error = {kErrNoLibrary, "cannot load " + lazy.name() + ": " + text};
      return false;
    }
    // Release order pairs with the acquire in Loaded(): a thread that sees the pointer also sees
    // the function pointers written into the table before it was stored.
    loaded.store(api, std::memory_order_release);
    return true;
  }
  // Dereferences without a test, so a call before any successful Load is undefined behaviour
  // through a null pointer.
  const Api& Loaded() const { return *loaded.load(std::memory_order_acquire); }
};

// The static pointer is set once, even when several threads arrive together, and the object is
// never deleted. Its destructor therefore cannot run at exit ahead of other static objects that
// still release surfaces or faces through the table.
GdiLibrary<CairoApi>& CairoLibrary() {
  // The inner braces build the lazy member from the library's name and its Bind function; the
  // atomic pointer keeps its null default.
  static auto* library = new GdiLibrary<CairoApi>{{{QV_CAIRO_SONAME}, BindCairo}};
  return *library;
}
GdiLibrary<FontconfigApi>& FontconfigLibrary() {
  static auto* library = new GdiLibrary<FontconfigApi>{{{QV_FONTCONFIG_SONAME}, BindFontconfig}};
  return *library;
}
GdiLibrary<FreeTypeApi>& FreeTypeLibrary() {
  static auto* library = new GdiLibrary<FreeTypeApi>{{{QV_FREETYPE_SONAME}, BindFreeType}};
  return *library;
}

}  // namespace

bool LoadCairo(GdiError& error) { return CairoLibrary().Load(error); }
// Stops at the first library that fails, so error describes that one alone. Those loaded before it
// stay loaded: when fontconfig is absent, LoadFonts returns false but Cairo() can still be used.
bool LoadFonts(GdiError& error) {
  return CairoLibrary().Load(error) && FontconfigLibrary().Load(error) && FreeTypeLibrary().Load(error);
}

// LoadCairo is enough for this accessor; the two below need LoadFonts, since no other function
// here loads their libraries.
const CairoApi& Cairo() { return CairoLibrary().Loaded(); }
const FontconfigApi& Fontconfig() { return FontconfigLibrary().Loaded(); }
const FreeTypeApi& FreeType() { return FreeTypeLibrary().Loaded(); }

}  // namespace port::gdi
