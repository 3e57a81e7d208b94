// qvGfxMsLogo: a picture read by the graphics import filter its format names (the type
// text, else the file's extension), which turns the file into a metafile (filter_abi.h).
// The picture keeps the metafile's frame and the size of one of its units; drivers load
// it again to play the metafile or to render it into a bitmap.
//
// Filters by format (without regard to case; the drawing formats cdr, cgm, drw, dxf, gem,
// hgl, pic and wpg have no filter installed, so loading one raises 17581):
//   bmp cdr cgm drw dxf eps gem gif hgl jpg pcx pic tif wmf wpg
// each as libXXXflt32.so, from the program's directory, then its ../lib, then the
// installation's lib/.
//
// The unit of one picture unit: the filter's units per inch with the use-metafile-units
// flag; else the wanted resolution; else the wanted width over the frame's width when
// width and height are given; else, for a drawing whose filter gives its units per inch
// (a placeable metafile's Inch, EPS rendered at the reference's resolution), that unit,
// so the picture has the size its maker gave it; else 1/300 inch (raster pictures).
//
// Errors (the first of each picture is raised, later loads give null): 17580 with the
// format, no filter for it; 17581 with the library and the loader's text; 17582 an entry
// point missing; 17584 with the filter's result (kFilterNameTooLong, our own, for a file
// name of more than 129 bytes, which is never shortened: that would open another file);
// 17889 a bitmap rendering that would pass 2^28 pixels.
//
// The record is qvGfxLogo's.
#pragma once

#include <cstdint>

#include "lib/core/qvformat.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"
#include "lib/graphics/filter_abi.h"
#include "lib/graphics/logo.h"
#include "lib/platform/fileid.h"

class qvGfxMsLogo : public qvGfxLogo {
 public:
  qvGfxMsLogo(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height, const qvUnitSpan* resolution,
              int useMetafileUnits, const qvString* type);
  qvGfxMsLogo(const qvGfxMsLogo& o);
  qvGfxMsLogo& operator=(const qvGfxMsLogo& o);
  // The metafile handle is not deleted: it belongs to whoever loaded it.
  ~qvGfxMsLogo() override = default;

  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return qvGfxType::kMsLogo; }
  int IsBuilt() const override { return 0; }

  int MetaX() const { return picture_.left; }
  int MetaY() const { return picture_.top; }
  int MetaW() const { return metaW_; }
  int MetaH() const { return metaH_; }
  const qvFileId& File() const { return file_; }

  // Loads the file through its filter into a metafile (the caller owns it), measures the
  // picture and sets its size and unit; memoryContext, when given, receives the filter's
  // memory context (the caller deletes it). Null after an error already raised.
  HMETAFILE LoadMetaFile(HDC reference, HDC* memoryContext);
  // Loads the file and renders it into a white bitmap compatible with the reference, of
  // the picture's size (frame times unit) at the reference's resolution, the frame
  // played onto all of it (the caller owns it); with a null reference only measures and
  // gives null. A bitmap past the decoders' 2^28 pixels raises 17889.
  HBITMAP LoadBitmapA(HDC reference);

 private:
  // Raises f unless this picture raised an error already; null.
  uint32_t Throw(const qvFormat& f);

  qvFileId file_;
  qvString type_;
  int useMetafileUnits_ = 0;
  qvUnitSpan wantWidth_;
  qvUnitSpan wantHeight_;
  qvUnitSpan wantResolution_;
  QvFilterPicture picture_{};
  int metaW_ = 0;
  int metaH_ = 0;
  int errorReported_ = 0;
};

// The filter library's base name for a format text ("bmpflt32" ...), or null when the
// table has none.
const char* GfxFilterLibraryFor(const qvString& format);

// The device pixels of units picture units of the given size at perInch pixels an inch,
// rounded; 0 for none, and a count past every picture size for sizes past 10^15.
int64_t GfxPictureDevicePixels(long units, const qvUnitSpan& unit, double perInch);
