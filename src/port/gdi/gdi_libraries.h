// cairo, fontconfig and FreeType, loaded when the layer first draws a page or reads its
// fonts: most runs of the programs that link the layer never print to such a device, and
// the three bring some twenty libraries of their own. Only their headers are needed to
// build; each library's functions are called through its table below.
//
// LoadCairo / LoadFonts are the doors: a device's first page and the font catalogue pass
// through them, and report a library that cannot be loaded as a GdiError naming it. Past
// a door, Cairo(), Fontconfig() and FreeType() give the loaded tables.
#pragma once

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "port/gdi/gdi_types.h"

namespace port::gdi {

struct CairoApi {
  decltype(&cairo_arc) arc;
  decltype(&cairo_arc_negative) arcNegative;
  decltype(&cairo_clip) clip;
  decltype(&cairo_close_path) closePath;
  decltype(&cairo_create) create;
  decltype(&cairo_destroy) destroy;
  decltype(&cairo_fill) fill;
  decltype(&cairo_fill_preserve) fillPreserve;
  decltype(&cairo_font_face_destroy) fontFaceDestroy;
  decltype(&cairo_font_options_create) fontOptionsCreate;
  decltype(&cairo_font_options_destroy) fontOptionsDestroy;
  decltype(&cairo_font_options_set_antialias) fontOptionsSetAntialias;
  decltype(&cairo_font_options_set_hint_metrics) fontOptionsSetHintMetrics;
  decltype(&cairo_font_options_set_hint_style) fontOptionsSetHintStyle;
  decltype(&cairo_ft_font_face_create_for_ft_face) ftFontFaceCreateForFtFace;
  decltype(&cairo_get_source) getSource;
  decltype(&cairo_image_surface_create) imageSurfaceCreate;
  decltype(&cairo_image_surface_get_data) imageSurfaceGetData;
  decltype(&cairo_image_surface_create_for_data) imageSurfaceCreateForData;
  decltype(&cairo_get_target) getTarget;
  decltype(&cairo_image_surface_get_height) imageSurfaceGetHeight;
  decltype(&cairo_image_surface_get_stride) imageSurfaceGetStride;
  decltype(&cairo_image_surface_get_width) imageSurfaceGetWidth;
  decltype(&cairo_line_to) lineTo;
  decltype(&cairo_matrix_init) matrixInit;
  decltype(&cairo_matrix_init_rotate) matrixInitRotate;
  decltype(&cairo_matrix_init_identity) matrixInitIdentity;
  decltype(&cairo_matrix_init_scale) matrixInitScale;
  decltype(&cairo_matrix_invert) matrixInvert;
  decltype(&cairo_matrix_multiply) matrixMultiply;
  decltype(&cairo_matrix_scale) matrixScale;
  decltype(&cairo_matrix_translate) matrixTranslate;
  decltype(&cairo_move_to) moveTo;
  decltype(&cairo_new_path) newPath;
  decltype(&cairo_new_sub_path) newSubPath;
  decltype(&cairo_paint) paint;
  decltype(&cairo_pattern_create_for_surface) patternCreateForSurface;
  decltype(&cairo_pattern_destroy) patternDestroy;
  decltype(&cairo_pattern_set_extend) patternSetExtend;
  decltype(&cairo_pattern_set_filter) patternSetFilter;
  decltype(&cairo_pdf_surface_create_for_stream) pdfSurfaceCreateForStream;
  decltype(&cairo_pdf_surface_set_metadata) pdfSurfaceSetMetadata;
  decltype(&cairo_pdf_surface_set_size) pdfSurfaceSetSize;
  decltype(&cairo_ps_surface_create_for_stream) psSurfaceCreateForStream;
  decltype(&cairo_ps_surface_set_size) psSurfaceSetSize;
  decltype(&cairo_rectangle) rectangle;
  decltype(&cairo_reset_clip) resetClip;
  decltype(&cairo_restore) restore;
  decltype(&cairo_save) save;
  decltype(&cairo_scale) scale;
  decltype(&cairo_set_antialias) setAntialias;
  decltype(&cairo_set_dash) setDash;
  decltype(&cairo_set_fill_rule) setFillRule;
  decltype(&cairo_set_font_face) setFontFace;
  decltype(&cairo_set_font_matrix) setFontMatrix;
  decltype(&cairo_set_font_options) setFontOptions;
  decltype(&cairo_set_line_width) setLineWidth;
  decltype(&cairo_set_matrix) setMatrix;
  decltype(&cairo_set_source) setSource;
  decltype(&cairo_set_source_rgb) setSourceRgb;
  decltype(&cairo_set_source_surface) setSourceSurface;
  decltype(&cairo_show_glyphs) showGlyphs;
  decltype(&cairo_show_page) showPage;
  decltype(&cairo_status) status;
  decltype(&cairo_status_to_string) statusToString;
  decltype(&cairo_stroke) stroke;
  decltype(&cairo_surface_destroy) surfaceDestroy;
  decltype(&cairo_surface_finish) surfaceFinish;
  decltype(&cairo_surface_flush) surfaceFlush;
  decltype(&cairo_surface_mark_dirty) surfaceMarkDirty;
  decltype(&cairo_surface_status) surfaceStatus;
  decltype(&cairo_translate) translate;
};

struct FontconfigApi {
  decltype(&FcCharSetHasChar) charSetHasChar;
  decltype(&FcConfigBuildFonts) configBuildFonts;
  decltype(&FcConfigCreate) configCreate;
  decltype(&FcConfigDestroy) configDestroy;
  decltype(&FcConfigParseAndLoad) configParseAndLoad;
  decltype(&FcConfigParseAndLoadFromMemory) configParseAndLoadFromMemory;
  decltype(&FcFontList) fontList;
  decltype(&FcFontSetDestroy) fontSetDestroy;
  decltype(&FcObjectSetBuild) objectSetBuild;
  decltype(&FcObjectSetDestroy) objectSetDestroy;
  decltype(&FcPatternAddBool) patternAddBool;
  decltype(&FcPatternCreate) patternCreate;
  decltype(&FcPatternDestroy) patternDestroy;
  decltype(&FcPatternGetCharSet) patternGetCharSet;
  decltype(&FcPatternGetInteger) patternGetInteger;
  decltype(&FcPatternGetString) patternGetString;
};

struct FreeTypeApi {
  decltype(&FT_Done_Face) doneFace;
  decltype(&FT_Done_FreeType) doneFreetype;
  decltype(&FT_Get_Char_Index) getCharIndex;
  decltype(&FT_Get_Sfnt_Table) getSfntTable;
  decltype(&FT_Init_FreeType) initFreetype;
  decltype(&FT_Load_Glyph) loadGlyph;
  decltype(&FT_New_Face) newFace;
};
// True when cairo is loaded; else false with error naming the library.
bool LoadCairo(GdiError& error);
// True when cairo, fontconfig and FreeType are loaded (fonts need all three).
bool LoadFonts(GdiError& error);

// The tables, once their door has let a caller through.
const CairoApi& Cairo();
const FontconfigApi& Fontconfig();
const FreeTypeApi& FreeType();

}  // namespace port::gdi
