// qvArchArray<T> and qvAssoc<K, V>: the record an array of spans writes, read back; a count
// beyond the record refused before anything is allocated; a grow step read is bounded.
#include <gtest/gtest.h>

#include "lib/core/arch_array.h"
#include "lib/core/assoc.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvunitspan.h"
#include "lib/core/tests/record_bytes.h"

namespace {

using U_ = qvUnitSpan;

TEST(ArchArray, RecordOfSpansReadsBack) {
  RecordFile file;
  qvArchArray<U_> spans;
  spans.SetGrowBy(8);
  spans.Append(U_(U_::UnitPoint, 64));
  spans.Append(U_(U_::UnitInch, -1));
  // Its length, version 0, count 2, grow step 8, then each span's own record (the first:
  // length 4, version 1, unit 19, value 64).
  const std::string bytes = file.Written([&](qvStreamFile& s) { spans.Serialize(&s, 0); });
  EXPECT_EQ(bytes.substr(1, 3), std::string("\x00\x02\x08", 3));
  EXPECT_EQ(bytes.substr(4, 5), std::string("\x04\x01\x13\x81\x00", 5));
  const std::string typed = file.Written([&](qvStreamFile& s) { spans.Serialize(&s, 1); });
  EXPECT_EQ(typed.substr(1, 2), std::string("\x6E\x40", 2)) << "type id 0x406E";
  qvArchArray<U_> back;
  back.Append(U_(U_::UnitInch, 5));
  file.Read(bytes, [&](qvStreamFile& s) { back.Deserialize(&s); });
  ASSERT_EQ(back.Count(), 2u);
  EXPECT_EQ(back[0].Value(), 64);
  EXPECT_EQ(back[1].Units(), U_::UnitInch);
  EXPECT_EQ(back.GrowBy(), 8u);
  const qvArchArray<U_> copy(spans);
  EXPECT_EQ(copy.Count(), 2u);
  EXPECT_EQ(copy.Type(), 0x406E);
}

TEST(ArchArray, HostileCountsAndSteps) {
  RecordFile file;
  // Records written number by number: version 0, count, grow step.
  auto record = [&](uint32_t count, uint32_t step) {
    return file.Written([&](qvStreamFile& s) {
      s.BeginSerialize();
      s.WriteNum(uint32_t{0});
      s.WriteNum(count);
      s.WriteNum(step);
      s.EndSerialize();
    });
  };
  struct Case {
    const char* what;
    std::string bytes;
    uint16_t message;
  } cases[] = {
      {"a count beyond the record", record(0x7FFFFFFF, 1), 16670},
      {"one entry and no room for it", record(1, 1), 16670},
      {"a huge grow step", record(0, 0xFFFFFFFF), 0},
  };
  for (const Case& c : cases) {
    qvArchArray<U_> back;
    uint16_t raised = 0;
    try {
      file.Read(c.bytes, [&](qvStreamFile& s) { back.Deserialize(&s); });
    } catch (const qvExFull& e) {
      raised = e.FirstResId();
    }
    EXPECT_EQ(raised, c.message) << c.what;
    if (!c.message) {
      EXPECT_LE(back.GrowBy(), qvArchArray<U_>::kMaxReadGrowBy) << c.what;
    }
  }
}

TEST(Assoc, KeyAndValueByValue) {
  qvAssoc<int, U_> a(3, U_(U_::UnitPoint, 7));
  qvAssoc<int, U_> b = a;
  EXPECT_TRUE(a == b);
  b.Value().Value(8);
  EXPECT_TRUE(a != b);
  b.Key(4);
  EXPECT_EQ(b.Key(), 4);
  EXPECT_EQ(a.Value().Value(), 7);
}

}  // namespace
