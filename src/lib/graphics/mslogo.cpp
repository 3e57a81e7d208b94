// qvGfxMsLogo: choosing the filter, loading it, calling its entry points, the unit of the
// picture, and rendering the metafile into a bitmap.
#include "lib/graphics/mslogo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/graphics/logo_loader.h"
#include "port/paths.h"
#include "port/shared_library.h"

namespace {

struct FilterEntry {
  const char16_t* extension;
  const char* library;
};

// Searched in this order.
constexpr FilterEntry kFilters[] = {
    {u"bmp", "bmpflt32"}, {u"cdr", "cdrflt32"}, {u"cgm", "cgmflt32"}, {u"drw", "drwflt32"}, {u"dxf", "dxfflt32"},
    {u"eps", "epsflt32"}, {u"gem", "gemflt32"}, {u"gif", "gifflt32"}, {u"hgl", "hglflt32"}, {u"jpg", "jpgflt32"},
    {u"pcx", "pcxflt32"}, {u"pic", "picflt32"}, {u"tif", "tifflt32"}, {u"wmf", "wmfflt32"}, {u"wpg", "wpgflt32"},
};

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
  for (const FilterEntry& e : kFilters)
    if (format.CompareNoCase(qvString(e.extension)) == 0) return e.library;
  return nullptr;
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
  const char* base = GfxFilterLibraryFor(format);
  if (base == nullptr) return Throw(qvFormat(qvGfxMsg::kNoFilter, format));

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
  const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
  qvUnitSpan unit(qvUnitSpan::UnitInch, 240);
  if (useMetafileUnits_ && picture.unitsPerInch > 0)
    unit = qvUnitSpan(1.0 / picture.unitsPerInch, qvUnitSpan::UnitInch);
  else if (!(wantResolution_ > zero))
    unit = !(wantWidth_ > zero) || !(wantHeight_ > zero) ? qvUnitSpan(qvUnitSpan::UnitInch, 240) : wantWidth_ / metaW_;
  else
    unit = wantResolution_;
  Setup(static_cast<unsigned>(std::max(metaW_, 0)), static_cast<unsigned>(std::max(metaH_, 0)), unit);

  if (memoryContext != nullptr) {
    *memoryContext = memory.dc;
    memory.dc = 0;
  }
  return picture.metafile;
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

  const HBITMAP bitmap = CreateCompatibleBitmap(reference, metaW_, metaH_);
  if (bitmap == 0) return 0;
  // White first: the metafile draws over it.
  BITMAP info{};
  if (GetObjectA(bitmap, sizeof info, &info) != 0) {
    std::vector<uint8_t> bits(static_cast<std::size_t>(info.bmWidthBytes) * static_cast<std::size_t>(info.bmHeight));
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    std::fill(bits.begin(), bits.end(), uint8_t{0xFF});
    SetBitmapBits(bitmap, static_cast<DWORD>(bits.size()), bits.data());
  }
  const HGDIOBJ old = SelectObject(memory, bitmap);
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
