// qvGfxPgSize: the paper table, finding a code from dimensions, and the size record.
#include <cmath>
#include <iterator>

#include "lib/graphics/page.h"
#include "lib/core/qvexception.h"
#include "lib/graphics/devobj_record.h"

namespace {

// One paper: its code and its dimensions in the unit the table gives them in (unit 3
// inches, unit 1 centimetres). Executive is 7.5 inches wide, Envelope #12 4.5 inches, C5
// 17.5 cm wide and C6 17.5 cm high: archived pages and FindSize depend on these values.
struct PaperEntry {
  qvGfxPgSize::PageSize code;
  double width, height;
  qvUnitSpan::UnitCode unit;
};

constexpr qvUnitSpan::UnitCode kIn = qvUnitSpan::UnitInch;
constexpr qvUnitSpan::UnitCode kCm = qvUnitSpan::UnitCentimetre;

// Each code has one row, so the order of rows makes no difference to a lookup. SizeUnset repeats
// the Letter dimensions, so an unset page still measures 8.5 by 11 inches under a code of its own.
// SizeCustom has no row.
const PaperEntry kPapers[] = {
    {qvGfxPgSize::SizeStatement, 5.5, 8.5, kIn},      {qvGfxPgSize::SizeExecutive, 7.5, 10.5, kIn},
    {qvGfxPgSize::SizeLetter, 8.5, 11, kIn},          {qvGfxPgSize::SizeFolio, 8.5, 13, kIn},
    {qvGfxPgSize::SizeLegal, 8.5, 14, kIn},           {qvGfxPgSize::Size10x14, 10, 14, kIn},
    {qvGfxPgSize::SizeTabloid, 11, 17, kIn},          {qvGfxPgSize::SizeLedger, 17, 11, kIn},
    {qvGfxPgSize::SizeA3, 29.7, 42, kCm},             {qvGfxPgSize::SizeA4, 21, 29.7, kCm},
    {qvGfxPgSize::SizeA5, 14.8, 21, kCm},             {qvGfxPgSize::SizeB4, 25, 35.4, kCm},
    {qvGfxPgSize::SizeB5, 18.2, 25.7, kCm},           {qvGfxPgSize::SizeQuarto, 21.5, 27.5, kCm},
    {qvGfxPgSize::SizeCSheet, 17, 22, kIn},           {qvGfxPgSize::SizeDSheet, 22, 34, kIn},
    {qvGfxPgSize::SizeESheet, 34, 44, kIn},           {qvGfxPgSize::SizeEnv9, 3.875, 8.875, kIn},
    {qvGfxPgSize::SizeEnv10, 4.125, 9.5, kIn},        {qvGfxPgSize::SizeEnv11, 4.5, 10.375, kIn},
    {qvGfxPgSize::SizeEnv12, 4.5, 11, kIn},           {qvGfxPgSize::SizeEnv14, 5, 11.5, kIn},
    {qvGfxPgSize::SizeEnvB4, 25, 35.3, kCm},          {qvGfxPgSize::SizeEnvB5, 17.6, 25, kCm},
    {qvGfxPgSize::SizeEnvB6, 17.6, 12.5, kCm},        {qvGfxPgSize::SizeEnvC3, 32.4, 45.8, kCm},
    {qvGfxPgSize::SizeEnvC4, 22.9, 32.4, kCm},        {qvGfxPgSize::SizeEnvC5, 17.5, 22.9, kCm},
    {qvGfxPgSize::SizeEnvC6, 11.4, 17.5, kCm},        {qvGfxPgSize::SizeEnvC65, 11.4, 22.9, kCm},
    {qvGfxPgSize::SizeEnvDL, 11, 22, kCm},            {qvGfxPgSize::SizeEnvItaly, 11, 23, kCm},
    {qvGfxPgSize::SizeEnvMonarch, 3.875, 7.5, kIn},   {qvGfxPgSize::SizeEnvPersonal, 3.625, 6.5, kIn},
    {qvGfxPgSize::SizeFanfoldUS, 14.875, 11, kIn},    {qvGfxPgSize::SizeFanfoldGerman, 8.5, 12, kIn},
    {qvGfxPgSize::SizeFanfoldGermanLegal, 8.5, 13, kIn}, {qvGfxPgSize::SizeUnset, 8.5, 11, kIn},
};

// Gives a pointer into the static table, so callers do not own it; null means the code has no row.
const PaperEntry* FindPaper(uint32_t code) {
  for (const PaperEntry& p : kPapers)
    if (p.code == code) return &p;
  return nullptr;
}

// The order FindSize tries the codes in: the inch papers, then the metric ones.
constexpr uint32_t kSearchRanges[][2] = {{380, 387}, {394, 401}, {412, 416}, {388, 393}, {402, 411}};

}  // namespace

// The lookup and the throw come before any assignment, so a code without a row, SizeCustom for
// one, leaves the earlier size untouched.
void qvGfxPgSize::Size(PageSize code) {
  const PaperEntry* p = FindPaper(code);
  if (!p) QvExThrow(qvGfxMsg::kPaperNoSize);
  width_ = qvUnitSpan(p->width, p->unit);
  height_ = qvUnitSpan(p->height, p->unit);
  code_ = code;
}

// The code is derived from the dimensions, so the three fields agree: 21 by 29.7 cm gives SizeA4,
// and dimensions close to no paper give SizeCustom.
void qvGfxPgSize::Size(const qvUnitSpan& width, const qvUnitSpan& height) {
  width_ = width;
  height_ = height;
  code_ = FindSize(width, height);
}

// Width and height are not tried swapped: 17 by 11 inches is Ledger, while 11 by 17 is Tabloid.
// The first match wins, so for 8.5 by 13 inches, which fits both Folio and the German legal
// fanfold, the order of kSearchRanges settles the answer.
qvGfxPgSize::PageSize qvGfxPgSize::FindSize(const qvUnitSpan& width, const qvUnitSpan& height) {
  const qvUnitSpan tolerance(0.05, qvUnitSpan::UnitInchMicro);
  for (const auto& range : kSearchRanges) {
    for (uint32_t code = range[0]; code <= range[1]; ++code) {
      // p is used without a null test, so each code within kSearchRanges, both ends included, must
      // have a row in kPapers.
      const PaperEntry* p = FindPaper(code);
      qvUnitSpan dw = qvUnitSpan(p->width, p->unit) - width, dh = qvUnitSpan(p->height, p->unit) - height;
      // Abs accepts a deviation in either direction; the strict comparison leaves out one of
      // exactly the tolerance.
      if (dw.Abs() < tolerance && dh.Abs() < tolerance) return p->code;
    }
  }
  return SizeCustom;
}

void qvGfxPgSize::Serialize(qvStreamFile* f, unsigned long flags) const {
  GfxDevRecordWrite<qvGfxDevObj>(*this, f, flags, [&] {
    width_.Serialize(f, 0);
    height_.Serialize(f, 0);
    f->WriteNum(static_cast<uint32_t>(code_));
  });
}

// Reads in the order Serialize writes. The code comes from the record and FindSize is not run, so
// an archived page keeps the code it was saved with.
void qvGfxPgSize::Deserialize(qvStreamFile* f) {
  GfxDevRecordRead<qvGfxDevObj>(*this, f, [&] {
    GfxReadSpan(width_, f);
    GfxReadSpan(height_, f);
    uint32_t code = SizeUnset;
    f->ReadNum(&code);
    code_ = static_cast<PageSize>(code);
  });
}
