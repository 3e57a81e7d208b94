// Hostile archive input: every reader of the library (testing/archive_readers.h) refuses a
// truncated or damaged record with a numbered message and never crashes; records forged to
// the pool's layout with counts beyond the record or indices beyond the typefaces are
// refused with their messages; an object read writes a record that reads back the same.
//
// With QV_GRAPHICS_FUZZ_SEEDS set to a directory, the samples are written there as the
// fuzz target's seeds (the reader's number as the first byte).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lib/core/arch_array.h"
#include "lib/graphics/attr.h"
#include "lib/graphics/colour.h"
#include "lib/graphics/devinfo.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/graphics/testing/archive_readers.h"

namespace {

// 0: read; otherwise the message id raised.
uint16_t ReadOutcome(const GfxArchiveReader& reader, const std::string& bytes, std::unique_ptr<qvArchObj>* out) {
  GfxRecordStream in(bytes);
  try {
    std::unique_ptr<qvArchObj> obj = reader.read(&in.s);
    if (out) *out = std::move(obj);
    return 0;
  } catch (const qvExFull& e) {
    return e.FirstResId() ? e.FirstResId() : 1;
  }
}

TEST(Archive, EverySampleReadsBackAndWritesTheSameRecord) {
  for (size_t i = 0; i < kGfxArchiveReaderCount; ++i) {
    const GfxArchiveReader& r = kGfxArchiveReaders[i];
    std::unique_ptr<qvArchObj> obj;
    ASSERT_EQ(ReadOutcome(r, r.sample(), &obj), 0) << r.name;
    ASSERT_TRUE(obj) << r.name;
    EXPECT_EQ(GfxExerciseRead(*obj), 1) << r.name;
  }
  if (const char* dir = std::getenv("QV_GRAPHICS_FUZZ_SEEDS")) {
    for (size_t i = 0; i < kGfxArchiveReaderCount; ++i) {
      std::ofstream seed(std::string(dir) + "/sample-" + std::to_string(i), std::ios::binary);
      seed << static_cast<char>(i) << kGfxArchiveReaders[i].sample();
    }
  }
}

TEST(Archive, EveryTruncationIsRefusedWithANumberedMessage) {
  for (size_t i = 0; i < kGfxArchiveReaderCount; ++i) {
    const GfxArchiveReader& r = kGfxArchiveReaders[i];
    const std::string full = r.sample();
    for (size_t n = 0; n < full.size(); ++n) {
      std::unique_ptr<qvArchObj> obj;
      const uint16_t outcome = ReadOutcome(r, full.substr(0, n), &obj);
      // A record read by type from no bytes at all is no object; anything else is refused.
      if (outcome == 0) {
        EXPECT_TRUE(n == 0 && !obj) << r.name << " cut to " << n << " bytes";
      }
    }
  }
}

TEST(Archive, DamagedBytesAreReadOrRefusedNeverACrash) {
  for (size_t i = 0; i < kGfxArchiveReaderCount; ++i) {
    const GfxArchiveReader& r = kGfxArchiveReaders[i];
    const std::string full = r.sample();
    for (size_t at = 0; at < full.size(); ++at) {
      for (unsigned char value : {0x00, 0x80, 0xFF}) {
        std::string bytes = full;
        bytes[at] = static_cast<char>(value);
        std::unique_ptr<qvArchObj> obj;
        if (ReadOutcome(r, bytes, &obj) == 0 && obj) {
          EXPECT_EQ(GfxExerciseRead(*obj), 1) << r.name << " at " << at;
        }
      }
    }
  }
}

// A pool record written field by field to its layout (pool.h): version, device
// description, five empty subpools, then the fonts as given.
std::string ForgedPool(const std::function<void(qvStreamFile*)>& fonts, int typefaces) {
  GfxRecordStream out;
  qvStreamFile* f = &out.s;
  f->BeginSerialize();
  f->WriteNum(uint32_t{0});
  qvGfxDevInfo().Serialize(f, 0);
  qvGfxSubpool<qvGfxColour>().Serialize(f, 0);
  qvGfxSubpool<qvGfxLineAttr>().Serialize(f, 0);
  qvGfxSubpool<qvGfxFillAttr>().Serialize(f, 0);
  qvGfxSubpool<qvGfxTextAttr>().Serialize(f, 0);
  if (typefaces) {
    qvGfxAttrPool holder;
    qvGfxTypeface t;
    t.Name(qvString(u"Only"));
    holder.AddAttr(qvGfxFont(holder.DevInfo(), &t, In3(1000)));
    holder.Typefaces().Serialize(f, 0);
  } else {
    qvGfxSubpool<qvGfxTypeface>().Serialize(f, 0);
  }
  fonts(f);
  f->EndSerialize();
  return out.Bytes();
}

TEST(Archive, ForgedPoolRecords) {
  struct Case {
    const char* what;
    int typefaces;
    std::function<void(qvStreamFile*)> fonts;
    uint16_t message;
  } cases[] = {
      {"no fonts", 0, [](qvStreamFile* f) { f->WriteNum(uint32_t{0}); }, 0},
      {"one font of the one typeface", 1,
       [](qvStreamFile* f) {
         f->WriteNum(uint32_t{1});
         f->WriteNum(uint32_t{0});
         In3(12000).Serialize(f, 0);
       },
       0},
      {"a typeface index beyond the typefaces", 1,
       [](qvStreamFile* f) {
         f->WriteNum(uint32_t{1});
         f->WriteNum(uint32_t{1});
         In3(12000).Serialize(f, 0);
       },
       17729},
      {"a font without any typeface", 0,
       [](qvStreamFile* f) {
         f->WriteNum(uint32_t{1});
         f->WriteNum(uint32_t{0});
         In3(12000).Serialize(f, 0);
       },
       17729},
      // Refused before anything is made for them.
      {"more fonts than the record holds", 1, [](qvStreamFile* f) { f->WriteNum(uint32_t{0xFFFFFFF0u}); }, 16670},
  };
  for (const Case& c : cases) {
    qvGfxAttrPool pool;
    EXPECT_EQ(GfxRaised([&] { GfxReadRecord(pool, ForgedPool(c.fonts, c.typefaces)); }), c.message) << c.what;
    if (!c.message) {
      EXPECT_EQ(pool.Fonts().Count(), c.typefaces ? 1u : 0u) << c.what;
    }
  }
}

TEST(Archive, ASpanOfAnUnknownUnitIsRefusedWhereItIsRead) {
  const qvUnitSpan odd(static_cast<qvUnitSpan::UnitCode>(99), 5);
  qvGfxLineAttr line;
  line.Width(odd);
  qvGfxLineAttr lineBack;
  EXPECT_EQ(GfxRaised([&] { GfxReadRecord(lineBack, GfxRecord(line, 0)); }), 17107);
  qvGfxTypeface face;
  face.Ascent(odd);
  qvGfxTypeface faceBack;
  EXPECT_EQ(GfxRaised([&] { GfxReadRecord(faceBack, GfxRecord(face, 0)); }), 17107);
}

TEST(Archive, CountsBeyondTheRecordAreRefused) {
  // A colour subpool, an array of colours and a width table claiming far more items than
  // their records could hold.
  auto forged = [](std::initializer_list<uint32_t> numbers) {
    GfxRecordStream out;
    out.s.BeginSerialize();
    for (uint32_t n : numbers) out.s.WriteNum(n);
    out.s.EndSerialize();
    return out.Bytes();
  };
  qvGfxSubpool<qvGfxColour> colours;
  EXPECT_EQ(GfxRaised([&] { GfxReadRecord(colours, forged({0, 0x7FFFFFFF})); }), 16670) << "version, count";
  qvArchArray<qvGfxColour> many;
  EXPECT_EQ(GfxRaised([&] { GfxReadRecord(many, forged({0, 0x7FFFFFFF, 16})); }), 16670) << "version, count, step";
  EXPECT_EQ(GfxRaised([&] { GfxReadRecord(many, forged({0, 0, 0xFFFFFFFF})); }), 0) << "a huge step is bounded";
  EXPECT_EQ(many.GrowBy(), qvArchArray<qvGfxColour>::kMaxReadGrowBy);
  qvArchArray<qvGfxColour> array;
  array.Append(qvGfxColour::Black());
  std::string bytes = GfxRecord(array, 0);
  qvArchArray<qvGfxColour> back;
  GfxReadRecord(back, bytes);
  ASSERT_EQ(back.Count(), 1u);
  EXPECT_TRUE(back[0].Equivalent(qvGfxColour::Black()));
  EXPECT_EQ(array.Type(), 0x406E);
}

}  // namespace
