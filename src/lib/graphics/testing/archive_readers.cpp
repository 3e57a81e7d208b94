// The archive readers' table: one entry per record a client reads, with a valid sample.
#include "lib/graphics/testing/archive_readers.h"

#include "lib/core/arch_array.h"
#include "lib/core/qvexception.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/charwidth.h"
#include "lib/graphics/colour.h"
#include "lib/graphics/devcmd.h"
#include "lib/graphics/devinfo.h"
#include "lib/graphics/font.h"
#include "lib/graphics/page.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/rect_options.h"
#include "lib/graphics/typeface.h"
#include "lib/graphics/testing/record_stream.h"

namespace {

// Supplies the readers of archive records together with valid bytes for each, and a check to run
// on what was read. The samples are built as ordinary objects and written by Record, so they
// follow the current record layout. A reader makes an object from a stream, either of a class
// fixed by the table or of the class the record names. GfxExerciseRead then takes such an object,
// sends it through another write and read, and uses it if it is a font or a pool.
template <class T>
std::unique_ptr<qvArchObj> ReadDirect(qvStreamFile* f) {
  auto obj = std::make_unique<T>();
  obj->Deserialize(f);
  return obj;
}

// The record itself tells which class to make, and the caller owns the result.
std::unique_ptr<qvArchObj> ReadByType(qvStreamFile* f) { return std::unique_ptr<qvArchObj>(qvArchObj::DeserializeByType(f)); }

// A pool that already holds a font and its typeface: reading replaces them.
std::unique_ptr<qvArchObj> ReadIntoPool(qvStreamFile* f) {
  auto pool = std::make_unique<qvGfxAttrPool>();
  qvGfxTypeface old;
  old.Name(qvString(u"Old"));
  pool->AddAttr(qvGfxFont(pool->DevInfo(), &old, qvUnitSpan(qvUnitSpan::UnitPoint, 9000)));
  pool->Deserialize(f);
  return pool;
}

qvGfxTypeface SampleTypeface(const char16_t* name, int weight, int scaleable) {
  qvGfxTypeface t;
  t.Name(qvString(name));
  t.Weight(weight);
  t.Scaleable(scaleable);
  t.Height(qvUnitSpan(qvUnitSpan::UnitInch, 10000));
  t.Ascent(qvUnitSpan(qvUnitSpan::UnitInch, 8000));
  t.Width(qvUnitSpan(qvUnitSpan::UnitInch, 5000));
  t.Pitch(qvGfxTypeface::PitchVariable);
  // Only characters 32 to 39 get a width of their own, from 3000 + 320 = 3320 to 3390.
  for (uint16_t ch = 32; ch < 40; ++ch) t.CharWidth(ch, qvUnitSpan(qvUnitSpan::UnitInch, 3000 + ch * 10));
  return t;
}

qvGfxAttrPool SamplePool() {
  qvGfxAttrPool pool;
  pool.AddAttr(qvGfxColour(10, 20, 30, 100));
  pool.AddAttr(qvGfxLineAttr());
  pool.AddAttr(qvGfxFillAttr(qvGfxAttr::StyleHatchCross, 50, qvGfxColour(1, 2, 3, 100), qvGfxColour::White()));
  pool.AddAttr(qvGfxTextAttr());
  // Two typefaces that differ in name, weight and scaleability, so the pool's record holds more
  // than one of them.
  const qvGfxTypeface serif = SampleTypeface(u"Serif", 400, 1), sans = SampleTypeface(u"Sans", 700, 0);
  // Built on the pool's own device information, not on a default one as in SampleFontRecord.
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &serif, qvUnitSpan(qvUnitSpan::UnitInch, 10000)));
  pool.AddAttr(qvGfxFont(pool.DevInfo(), &sans, qvUnitSpan(qvUnitSpan::UnitInch, 12000)));
  return pool;
}

std::string Record(const qvArchObj& obj, unsigned long flags) {
  GfxRecordStream out;
  obj.Serialize(&out.s, flags);
  return out.Bytes();
}

std::string SampleTypedPool() { return Record(SamplePool(), 1); }
std::string SamplePoolRecord() { return Record(SamplePool(), 0); }
std::string SampleTypefaceRecord() { return Record(SampleTypeface(u"Serif", 400, 1), 0); }
std::string SampleFontRecord() {
  const qvGfxTypeface t = SampleTypeface(u"Mono", 400, 0);
  return Record(qvGfxFont(qvGfxDevInfo(), &t, qvUnitSpan(qvUnitSpan::UnitInch, 10000)), 0);
}
std::string SamplePageDesc() {
  qvGfxPageDesc d;
  return Record(d, 1);
}
std::string SampleDevInfo() { return Record(qvGfxDevInfo(0x4416, 600, qvGfxDevInfo::DotRound), 0); }
std::string SampleColours() {
  qvArchArray<qvGfxColour> colours;
  colours.Append(qvGfxColour(1, 2, 3, 100));
  colours.Append(qvGfxColour::Gray());
  return Record(colours, 0);
}
std::string SampleCharWidth() {
  qvGfxCharWidth w;
  // Ten characters in a row with different widths, from 60 * 7 = 420 to 69 * 7 = 483, so a width
  // read into the wrong place shows.
  for (uint16_t ch = 60; ch < 70; ++ch) w.Set(ch, qvUnitSpan(qvUnitSpan::UnitInch, ch * 7));
  return Record(w, 0);
}
std::string SampleRectOptions() { return Record(qvGfxRectDrawOptions(), 0); }
std::string SampleCommand() {
  qvGfxDevStartDoc doc;
  return Record(doc, 1);
}

}  // namespace

// Reader and sample must agree on the type id: entries with ReadByType need a sample written with
// flags 1, the others one written with 0.
const GfxArchiveReader kGfxArchiveReaders[] = {
    {"a pool by type", ReadByType, SampleTypedPool},
    {"a pool into a pool holding fonts", ReadIntoPool, SamplePoolRecord},
    {"a typeface", ReadDirect<qvGfxTypeface>, SampleTypefaceRecord},
    {"a font", ReadDirect<qvGfxFont>, SampleFontRecord},
    {"a page description by type", ReadByType, SamplePageDesc},
    {"device information", ReadDirect<qvGfxDevInfo>, SampleDevInfo},
    {"an array of colours", ReadDirect<qvArchArray<qvGfxColour>>, SampleColours},
    {"character widths", ReadDirect<qvGfxCharWidth>, SampleCharWidth},
    {"rectangle options", ReadDirect<qvGfxRectDrawOptions>, SampleRectOptions},
    {"a device command by type", ReadByType, SampleCommand},
};
// Taken from the array, so a new entry needs no change here.
const size_t kGfxArchiveReaderCount = sizeof kGfxArchiveReaders / sizeof kGfxArchiveReaders[0];

// Returns 1 when the object passes and 0 when it does not. The round trip stands outside the try,
// so an exception thrown there goes on to the caller.
int GfxExerciseRead(const qvArchObj& obj) {
  // Written again, read back into a new object of its class, written once more: the two
  // records agree.
  const std::string first = Record(obj, 0);
  std::unique_ptr<qvObj> made(obj.NewInstance());
  // Null if NewInstance gave nothing or an object that cannot be archived; both count as a
  // failure.
  auto* back = dynamic_cast<qvArchObj*>(made.get());
  if (!back) return 0;
  // No type id is needed in the record, as NewInstance has already settled the class.
  GfxRecordStream in(first);
  back->Deserialize(&in.s);
  if (Record(*back, 0) != first) return 0;
  // Used as a client would; what the values cannot give is a numbered message.
  try {
    if (const auto* font = dynamic_cast<const qvGfxFont*>(&obj)) {
      // A font may lack a typeface and is then not measured. The characters include both ends of
      // the 16-bit range, 0 and 0xFFFF, which a width table may not cover.
      if (font->Typeface())
        for (uint16_t ch : {uint16_t{0}, uint16_t{32}, uint16_t{65}, uint16_t{0xFFFF}}) static_cast<void>(font->CharWidth(ch));
    } else if (const auto* pool = dynamic_cast<const qvGfxAttrPool*>(&obj)) {
      // AddRef changes the number of users, so it works on a copy and leaves the object passed in
      // untouched.
      qvGfxAttrPool copy(*pool);
      for (uint32_t i = 0; i < copy.Fonts().Count(); ++i) {
        const qvGfxFont* f = nullptr;
        // The type of f selects the fonts among the pool's attributes, and the call fills f in.
        copy.AddRef(i, f);
        if (f && f->Typeface()) static_cast<void>(f->CharWidth(65));
      }
      qvPtrArray<const qvGfxTypeface*> typefaces;
      copy.EnumTypefaces(typefaces);
    }
  } catch (const qvExFull& e) {
    // An exception without a resource id is a failure; one with an id is an accepted answer.
    // Exceptions of other types are not caught here.
    if (!e.FirstResId()) return 0;
  }
  return 1;
}
