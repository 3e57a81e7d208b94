// The objects of a device context: fonts, brushes and pens (and, on memory contexts,
// bitmaps) live in the process's handle table, so an object made through one context can
// be selected into any other. Objects made through a context's own calls end with it; a
// selected object is not deleted.
#include <algorithm>

#include "port/gdi/dc_state.h"

namespace port::gdi {

namespace {

// The logical fonts of the stock font objects.
LogFont StockLogFont(GdiObject h) {
  // The three fixed fonts alone get a face name and pitch here; the others keep whatever LogFont
  // starts with, apart from the weight.
  LogFont lf;
  lf.weight = kWeightNormal;
  if (h == kStockOemFixedFont || h == kStockAnsiFixedFont || h == kStockSystemFixedFont) {
    lf.faceName = "Liberation Mono";
    lf.pitchAndFamily = kFixedPitch | kFamilyModern;
  }
  if (h == kStockSystemFont) lf.weight = kWeightBold;
  return lf;
}

// Anything that is neither font nor pen is filed as a brush, so a new entry kind needs its own
// case here.
HandleKind KindOfEntry(GdiObjectEntry::Kind k) {
  return k == GdiObjectEntry::kFont ? HandleKind::kFont : k == GdiObjectEntry::kPen ? HandleKind::kPen : HandleKind::kBrush;
}

}  // namespace

// The table is built on the first call and never freed, so lookups stay valid even during static
// destruction. A handle without an entry gives null.
std::shared_ptr<const GdiObjectEntry> StockObjectEntry(GdiObject h) {
  static const auto* stock = [] {
    auto* m = new std::map<GdiObject, std::shared_ptr<const GdiObjectEntry>>();
    auto put = [&](GdiObject h, GdiObjectEntry e) { (*m)[h] = std::make_shared<const GdiObjectEntry>(std::move(e)); };
    const std::pair<GdiObject, ColorRef> brushes[] = {
        {kStockWhiteBrush, MakeRgb(255, 255, 255)}, {kStockLtGrayBrush, MakeRgb(192, 192, 192)},
        {kStockGrayBrush, MakeRgb(128, 128, 128)}, {kStockDkGrayBrush, MakeRgb(64, 64, 64)},
        {kStockBlackBrush, MakeRgb(0, 0, 0)}};
    for (auto [h, c] : brushes) put(h, GdiObjectEntry{.kind = GdiObjectEntry::kBrush, .brush = {kBrushSolid, c, 0}});
    put(kStockNullBrush, GdiObjectEntry{.kind = GdiObjectEntry::kBrush, .brush = {kBrushNull, 0, 0}});
    put(kStockWhitePen, GdiObjectEntry{.kind = GdiObjectEntry::kPen, .pen = {kPenSolid, 0, MakeRgb(255, 255, 255)}});
    put(kStockBlackPen, GdiObjectEntry{.kind = GdiObjectEntry::kPen, .pen = {kPenSolid, 0, 0}});
    put(kStockNullPen, GdiObjectEntry{.kind = GdiObjectEntry::kPen, .pen = {kPenNull, 0, 0}});
    // This walks the handle values between two font constants and relies on their being
    // consecutive. The palette lies in that range but is no font, so looking it up gives null.
    for (GdiObject h = kStockOemFixedFont; h <= kStockDefaultGuiFont; ++h)
      if (h != kStockDefaultPalette) put(h, GdiObjectEntry{.kind = GdiObjectEntry::kFont, .font = StockLogFont(h)});
    return m;
  }();
  auto it = stock->find(h);
  return it == stock->end() ? nullptr : it->second;
}

// The top bit marks a stock handle, which is looked up apart from the handle table. Bitmaps give
// null here, which is why SelectObject deals with them before calling this.
std::shared_ptr<const GdiObjectEntry> DeviceContext::Internals::Object(GdiObject h) const {
  if ((h & 0x80000000u) != 0) return StockObjectEntry(h);
  const HandleTable& t = HandleTable::Get();
  const HandleKind k = t.KindOf(h);
  if (k != HandleKind::kFont && k != HandleKind::kBrush && k != HandleKind::kPen) return nullptr;
  return t.Find<const GdiObjectEntry>(h, k);
}

// The table gets its own copy of the entry. When no handle is available, neither the owned list
// nor the sink hears of the object.
GdiObject DeviceContext::Internals::Own(const GdiObjectEntry& e) {
  const GdiObject h = HandleTable::Get().Add(KindOfEntry(e.kind), std::make_shared<GdiObjectEntry>(e));
  if (h == kNoObject) return kNoObject;
  owned.push_back(h);
  sink->CreateObject(h, e);
  return h;
}

// The incoming objects are retained before the current ones are released, so a handle present in
// both is held throughout. The parameter hides the member list of the same name, whose own holds
// are given up in DropSavedFrom.
void DeviceContext::Internals::Adopt(const DcState& saved) {
  HandleTable& t = HandleTable::Get();
  for (GdiObject h : {saved.font, saved.brush, saved.pen}) t.Retain(h);
  for (GdiObject h : {state.font, state.brush, state.pen}) t.Release(h);
  state = saved;
}

void DeviceContext::Internals::DropSavedFrom(std::size_t n) {
  HandleTable& t = HandleTable::Get();
  // Holds must go before the resize, since the handles are read from the entries being cut off.
  // With three saved states and n = 1, entries 1 and 2 are unheld and one remains; n at or past
  // the size changes nothing.
  for (std::size_t i = n; i < saved.size(); ++i)
    for (GdiObject h : {saved[i].font, saved[i].brush, saved[i].pen}) t.Unhold(h);
  if (n < saved.size()) saved.resize(n);
}

// The order matters: saved states and current selections give up their holds first, and the sink
// lets go of the bitmap before its handle is released. Only then are the owned objects dropped,
// when this context no longer holds them itself.
DeviceContext::~DeviceContext() {
  HandleTable& t = HandleTable::Get();
  in_->DropSavedFrom(0);
  for (GdiObject h : {in_->state.font, in_->state.brush, in_->state.pen}) t.Release(h);
  in_->sink->SelectBitmap(nullptr);
  t.Release(in_->bitmap);
  for (GdiObject h : in_->owned) t.Drop(h);
}

GdiObject DeviceContext::CreateFontIndirect(const LogFont& lf) {
  FontCatalog* catalog = FontCatalog::Get(error_);
  if (catalog == nullptr) return kNoObject;
  LogFont f = lf;
  // The cut comes before matching, so a 40-character name is matched, stored and reported by its
  // first 31.
  if (f.faceName.size() > 31) f.faceName.resize(31);
  const int face = catalog->Match(f);
  if (face < 0) {
    Fail(kErrNoFont, "no font " + (f.faceName.empty() ? std::string("(default)") : f.faceName) + " in character set " +
                         std::to_string(f.charSet));
    return kNoObject;
  }
  const GdiObject h = in_->Own(GdiObjectEntry{.kind = GdiObjectEntry::kFont, .font = f, .face = face});
  if (h == kNoObject) Fail(kErrBadState, "object table full");
  return h;
}

GdiObject DeviceContext::CreateBrushIndirect(const LogBrush& lb) {
  // The hatch is checked for hatched brushes only, where 0 to 5 pass; other styles store it as
  // given.
  if (lb.style > kBrushHatched || (lb.style == kBrushHatched && lb.hatch > 5))
    return Fail(kErrInvalidArgument, "brush style"), kNoObject;
  const GdiObject h = in_->Own(GdiObjectEntry{.kind = GdiObjectEntry::kBrush, .brush = {lb.style, lb.color & 0xFFFFFF, lb.hatch}});
  if (h == kNoObject) Fail(kErrBadState, "object table full");
  return h;
}
GdiObject DeviceContext::CreateSolidBrush(ColorRef c) { return CreateBrushIndirect({kBrushSolid, c, 0}); }

// Only the low four style bits are checked and kept, so 0x10002 counts as 2. A negative width such
// as -4 becomes 0, and the colour keeps its low 24 bits.
GdiObject DeviceContext::CreatePenIndirect(const LogPen& lp) {
  if ((lp.style & 0xF) > kPenInsideFrame) return Fail(kErrInvalidArgument, "pen style"), kNoObject;
  const GdiObject h =
      in_->Own(GdiObjectEntry{.kind = GdiObjectEntry::kPen, .pen = {lp.style & 0xF, std::max(0, lp.width), lp.color & 0xFFFFFF}});
  if (h == kNoObject) Fail(kErrBadState, "object table full");
  return h;
}

GdiObject DeviceContext::SelectObject(GdiObject object) {
  HandleTable& t = HandleTable::Get();
  if (t.KindOf(object) == HandleKind::kBitmap) {
    // Into a memory context, and into one context at a time.
    std::shared_ptr<Bitmap> b = t.Find<Bitmap>(object, HandleKind::kBitmap);
    // Without this early return, the selection count below would include this context's own and
    // refuse the bitmap.
    if (object == in_->bitmap) return object;
    if (t.Selections(object) > 0 || !in_->sink->SelectBitmap(b))
      return Fail(kErrInvalidArgument, "bitmap not selectable here"), kNoObject;
    t.Retain(object);
    const GdiObject old = in_->bitmap;
    t.Release(old);
    in_->bitmap = object;
    return old;
  }
  const std::shared_ptr<const GdiObjectEntry> e = in_->Object(object);
  if (e == nullptr) return Fail(kErrInvalidArgument, "no such object"), kNoObject;
  GdiObject* slot = e->kind == GdiObjectEntry::kFont ? &in_->state.font
                    : e->kind == GdiObjectEntry::kPen ? &in_->state.pen
                                                      : &in_->state.brush;
  const GdiObject old = *slot;
  // Retaining first keeps the object held when it is already the selected one.
  t.Retain(object);
  t.Release(old);
  *slot = object;
  in_->sink->SelectObject(object, *e);
  return old;
}

bool DeviceContext::DeleteObject(GdiObject object) {
  if ((object & 0x80000000u) != 0) return true;  // stock objects stay
  HandleTable& t = HandleTable::Get();
  const HandleKind k = t.KindOf(object);
  if (k != HandleKind::kFont && k != HandleKind::kBrush && k != HandleKind::kPen) return Fail(kErrInvalidArgument, "no such object");
  // Removal comes first, so a refusal leaves the font cache, owned list and sink untouched.
  if (!t.Remove(object, k)) return Fail(kErrBadState, "object is selected");
  ObjectDeleted(object);
  return true;
}
// One font can have several cache entries, so the whole cache is scanned. Leaving the owned list
// keeps the destructor from dropping the handle again.
void DeviceContext::ObjectDeleted(GdiObject object) {
  for (auto cache = in_->fontCache.begin(); cache != in_->fontCache.end();)
    cache = std::get<0>(cache->first) == object ? in_->fontCache.erase(cache) : std::next(cache);
  in_->owned.erase(std::remove(in_->owned.begin(), in_->owned.end(), object), in_->owned.end());
  in_->sink->DeleteObject(object);
}
// The destructor will drop this handle like one made by Own, but the sink is not told of it here.
void DeviceContext::AdoptObject(GdiObject h) { in_->owned.push_back(h); }
GdiObject DeviceContext::CurrentFont() const { return in_->state.font; }
GdiObject DeviceContext::CurrentObject(int kind) const {
  return kind == 0 ? in_->state.pen : kind == 1 ? in_->state.brush : kind == 2 ? in_->state.font : in_->bitmap;
}

}  // namespace port::gdi
