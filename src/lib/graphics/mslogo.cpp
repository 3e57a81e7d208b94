// qvGfxMsLogo: choosing the filter, loading it, calling its entry points, the unit of the
// picture, and rendering the metafile into a bitmap.
#include "lib/graphics/mslogo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/image_limits.h"
#include "lib/core/qvexception.h"
#include "lib/graphics/gfx_ids.h"
#include "lib/graphics/logo_loader.h"
#include "port/paths.h"
#include "port/shared_library.h"

namespace {

struct FilterEntry {
  const char16_t* extension;
  const char* library;
  // The frame is in the drawing's own units, whose size the filter's units per inch give
  // (drawings, and EPS rendered at the reference's resolution); raster filters give
  // pixels, and the resolution a raster file names is often a maker's default (72 dpi of
  // a phone photo), so their pixels stay 1/300 inch unless the caller asks otherwise.
  bool drawingUnits;
};

// Searched in this order.
constexpr FilterEntry kFilters[] = {
    {u"bmp", "bmpflt32", false}, {u"cdr", "cdrflt32", true}, {u"cgm", "cgmflt32", true}, {u"drw", "drwflt32", true},
    {u"dxf", "dxfflt32", true},  {u"eps", "epsflt32", true}, {u"gem", "gemflt32", true}, {u"gif", "gifflt32", false},
    {u"hgl", "hglflt32", true},  {u"jpg", "jpgflt32", false}, {u"pcx", "pcxflt32", false}, {u"pic", "picflt32", true},
    {u"tif", "tifflt32", false}, {u"wmf", "wmfflt32", true}, {u"wpg", "wpgflt32", true},
};

const FilterEntry* FilterFor(const qvString& format) {
  for (const FilterEntry& e : kFilters)
    if (format.CompareNoCase(qvString(e.extension)) == 0) return &e;
  return nullptr;
}

// One of unitsPerInch's units as a span, in the unit family that holds it most nearly:
// 1/1440 inch is 50 in 1/72,000 inch, 1/2540 inch (hundredths of a millimetre) 250 in
// the millimetre family's 1/635,000 inch; other divisions in micro-inches.
qvUnitSpan PictureUnit(int unitsPerInch) {
  const qvUnitSpan::UnitCode codes[] = {qvUnitSpan::UnitInch, qvUnitSpan::UnitMillimetre, qvUnitSpan::UnitInchMicro};
  qvUnitSpan::UnitCode best = codes[0];
  double bestError = 2;
  for (qvUnitSpan::UnitCode code : codes) {
    const double counts = qvUnitSpan::UnitsPerInch(code) / unitsPerInch;
    const double error = counts < 0.5 ? 2 : std::abs(std::round(counts) - counts) / counts;
    if (error < bestError) best = code, bestError = error;
  }
  return qvUnitSpan(best, static_cast<int32_t>(std::lround(qvUnitSpan::UnitsPerInch(best) / unitsPerInch)));
}

// Where a filter library may be: the plug-in directories (the program's, the installed
// private library directory, its ../lib, the installation's lib/).
std::vector<std::string> FilterPaths(const std::string& file) {
  std::vector<std::string> paths;
  for (const std::string& dir : port::PluginDirectories()) paths.push_back(dir + "/" + file);
  return paths;
}

// Releases what one load made, whatever its outcome.
struct DcHolder {
  HDC dc = 0;
  ~DcHolder() {
    if (dc != 0) DeleteDC(dc);
  }
};

}  // namespace

const char* GfxFilterLibraryFor(const qvString& format) {
  const FilterEntry* e = FilterFor(format);
  return e != nullptr ? e->library : nullptr;
}

qvGfxMsLogo::qvGfxMsLogo(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height,
                         const qvUnitSpan* resolution, int useMetafileUnits, const qvString* type)
    : file_(file),
      useMetafileUnits_(useMetafileUnits),
      wantWidth_(qvUnitSpan::UnitInch, 0),
      wantHeight_(qvUnitSpan::UnitInch, 0),
      wantResolution_(qvUnitSpan::UnitInch, 0) {
  if (width != nullptr) wantWidth_ = *width;
  if (height != nullptr) wantHeight_ = *height;
  if (resolution != nullptr) wantResolution_ = *resolution;
  if (type != nullptr) type_ = *type;
}

qvGfxMsLogo::qvGfxMsLogo(const qvGfxMsLogo& o) : qvGfxLogo(o) { *this = o; }

qvGfxMsLogo& qvGfxMsLogo::operator=(const qvGfxMsLogo& o) {
  if (this == &o) return *this;
  qvGfxLogo::operator=(o);
  file_ = o.file_;
  type_ = o.type_;
  useMetafileUnits_ = o.useMetafileUnits_;
  wantWidth_ = o.wantWidth_, wantHeight_ = o.wantHeight_, wantResolution_ = o.wantResolution_;
  picture_ = o.picture_;
  metaW_ = o.metaW_, metaH_ = o.metaH_;
  errorReported_ = o.errorReported_;
  return *this;
}

uint32_t qvGfxMsLogo::Throw(const qvFormat& f) {
  if (errorReported_) return 0;
  errorReported_ = 1;
  QvExThrow(f);
}

HMETAFILE qvGfxMsLogo::LoadMetaFile(HDC reference, HDC* memoryContext) {
  if (memoryContext != nullptr) *memoryContext = 0;
  const qvString format = type_.Length() != 0 ? type_ : file_.Extension();
  const FilterEntry* filter = FilterFor(format);
  if (filter == nullptr) return Throw(qvFormat(qvGfxMsg::kNoFilter, format));
  const char* base = filter->library;

  // The library goes when the load ends.
  const std::string file = std::string("lib") + base + ".so";
  port::SharedLibrary library;
  std::string error;
  if (!library.Open(FilterPaths(file), error)) {
    qvFormat f(qvGfxMsg::kFilterLoad);
    f << file.c_str() << error.c_str();  // the loader's own words
    return Throw(f);
  }
  QvGetFilterInfoFn info = nullptr;
  QvImportGrFn import = nullptr;
  if (!library.Bind(info, "GetFilterInfo", error)) return Throw(qvFormat(qvGfxMsg::kFilterEntry));
  void* preferences = nullptr;
  info(0, nullptr, &preferences, nullptr);

  DcHolder memory;
  memory.dc = CreateCompatibleDC(reference);
  if (memory.dc == 0) return Throw(qvFormat(qvGfxMsg::kFilterFailed, int{kFilterDrawing}));
  SetMapMode(memory.dc, MM_TEXT);

  // The descriptor: the name and its zero within 130 bytes, never shortened.
  uint8_t descriptor[kFilterFileSpecSize] = {};
  const qvString user = file_.UserName();
  const char* name = static_cast<const char*>(user);
  const std::size_t length = std::strlen(name);
  if (length + 1 > kFilterNameRoom) return Throw(qvFormat(qvGfxMsg::kFilterFailed, int{kFilterNameTooLong}));
  std::memcpy(descriptor + kFilterNameOffset, name, length + 1);

  if (!library.Bind(import, "ImportGr", error)) return Throw(qvFormat(qvGfxMsg::kFilterEntry));
  QvFilterPicture picture{};
  const int outcome = import(memory.dc, descriptor, &picture, preferences) & 0xFFFF;
  if (outcome != 0) {
    if (picture.metafile != 0) DeleteMetaFile(picture.metafile);
    return Throw(qvFormat(qvGfxMsg::kFilterFailed, outcome));
  }

  picture_ = picture;
  metaW_ = picture.right - picture.left;
  metaH_ = picture.bottom - picture.top;
  // The unit: the filter's when asked for; else the wanted resolution; else the wanted
  // width over the frame's; else a drawing's own unit, a pixel's 1/300 inch.
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0), pixel(qvUnitSpan::UnitInch, 240);
  const bool ownUnits = picture.unitsPerInch > 0 && (useMetafileUnits_ || filter->drawingUnits);
  qvUnitSpan unit = pixel;
  if (useMetafileUnits_ && ownUnits)
    unit = PictureUnit(picture.unitsPerInch);
  else if (wantResolution_ > zero)
    unit = wantResolution_;
  else if (wantWidth_ > zero && wantHeight_ > zero && metaW_ > 0)
    unit = wantWidth_ / metaW_;
  else if (ownUnits)
    unit = PictureUnit(picture.unitsPerInch);
  Setup(static_cast<unsigned>(std::max(metaW_, 0)), static_cast<unsigned>(std::max(metaH_, 0)), unit);

  if (memoryContext != nullptr) {
    *memoryContext = memory.dc;
    memory.dc = 0;
  }
  return picture.metafile;
}

int64_t GfxPictureDevicePixels(long units, const qvUnitSpan& unit, double perInch) {
  const double inches = static_cast<double>(units) * unit.Value() / unit.UnitsPerInch();
  const double pixels = std::round(inches * perInch);
  // Past any picture's size, and so past every limit.
  return pixels < 0 ? 0 : pixels > 1e15 ? int64_t{1} << 50 : static_cast<int64_t>(pixels);
}

HBITMAP qvGfxMsLogo::LoadBitmapA(HDC reference) {
  HDC memory = 0;
  const HMETAFILE metafile = LoadMetaFile(reference, &memory);
  if (metafile == 0) return 0;
  struct Release {
    HMETAFILE metafile;
    HDC memory;
    ~Release() {
      DeleteMetaFile(metafile);
      DeleteDC(memory);
    }
  } release{metafile, memory};
  if (reference == 0) return 0;

  // The picture's size at the reference's resolution; nothing for a picture of no size.
  const int64_t width = GfxPictureDevicePixels(metaW_, Resolution(), GetDeviceCaps(reference, LOGPIXELSX));
  const int64_t height = GfxPictureDevicePixels(metaH_, Resolution(), GetDeviceCaps(reference, LOGPIXELSY));
  if (width < 1 || height < 1) return 0;
  if (!ImageSizeAcceptable(width, height)) return Throw(qvFormat(qvGfxMsg::kLogoTooLarge));
  const HBITMAP bitmap = CreateCompatibleBitmap(reference, static_cast<int>(width), static_cast<int>(height));
  if (bitmap == 0) return 0;
  // White first, then the frame played onto the whole bitmap.
  const HGDIOBJ old = SelectObject(memory, bitmap);
  PatBlt(memory, 0, 0, static_cast<int>(width), static_cast<int>(height), WHITENESS);
  SetMapMode(memory, MM_ANISOTROPIC);
  SetWindowOrgEx(memory, MetaX(), MetaY(), nullptr);
  SetWindowExtEx(memory, metaW_, metaH_, nullptr);
  SetViewportOrgEx(memory, 0, 0, nullptr);
  SetViewportExtEx(memory, static_cast<int>(width), static_cast<int>(height), nullptr);
  PlayMetaFile(memory, metafile);
  SelectObject(memory, old);
  return bitmap;
}

qvGfxLogo* qvGfxMsLogoLoader::Load(const qvFileId& file, const qvUnitSpan* width, const qvUnitSpan* height,
                                   const qvUnitSpan* resolution, int useMetafileUnits, const qvString* type) {
  auto logo = std::make_unique<qvGfxMsLogo>(file, width, height, resolution, useMetafileUnits, type);
  logo->LoadBitmapA(0);
  return logo.release();
}
