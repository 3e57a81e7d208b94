// The archive forms of strings, encoded binary data, file ids and objects by type, checked
// byte by byte and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "lib/core/encodings.h"
#include "lib/core/qvobj.h"
#include "lib/platform/stream_adapter.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/tests/raised_ids.h"

namespace {

// A stream over a byte store in memory, read and written in binary.
struct ArchiveStream {
  qvMemoryStreamAdapter store;
  qvStreamFile s;
  ArchiveStream() {
    s.Attach(qvStreamVariant(qvStreamAdapter(&store)), qvString(u""),
             qvFileMode(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent));
  }
  explicit ArchiveStream(const std::string& bytes) : ArchiveStream() {
    s.Write(static_cast<const void*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    s.Position(qvFilePosition(0, qvFilePosition::kStart));
  }
  std::string Hex() {
    s.Position(qvFilePosition(0, qvFilePosition::kStart));
    std::string out;
    unsigned char c;
    char b[4];
    while (s.Read(&c)) {
      std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", c);
      out += b;
    }
    s.Position(qvFilePosition(0, qvFilePosition::kStart));
    return out;
  }
};

class Counter : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 0x7E10;
  explicit Counter(int32_t v = 0) : value(v) {}
  qvObj* NewInstance() const override { return new Counter(); }
  uint16_t Type() const override { return kTypeId; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override {
    f->BeginSerialize();
    qvArchObj::Serialize(f, flags);
    RecordVersion(f, 1);
    f->WriteNum(value);
    f->EndSerialize();
  }
  void Deserialize(qvStreamFile* f) override {
    f->BeginDeserialize();
    CheckVersion(f, 1);
    f->ReadNum(&value);
    f->EndDeserialize();
  }
  int32_t value;
};

TEST(QvArchiveForms, StringRecords) {
  struct Case {
    qvString text;
    std::string bytes;
    qvString back;
  };
  const Case cases[] = {
      {.text = qvString(u""), .bytes = "02 00 00", .back = qvString(u"")},
      {.text = qvString(u"Ab"), .bytes = "04 00 02 41 62", .back = qvString(u"Ab")},
      {.text = qvString(u"\u20AC"), .bytes = "04 00 01 C1 2C", .back = qvString(u"\u20AC")},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ArchiveStream a;
    cases[i].text.Serialize(&a.s, 0);
    EXPECT_EQ(a.Hex(), cases[i].bytes) << "case " << i;
    qvString back(u"old");
    back.Deserialize(&a.s);
    EXPECT_TRUE(back == cases[i].back) << "case " << i;
  }
  // A 0 unit is dropped.
  ArchiveStream zero(std::string("\x05\x00\x03\x61\x00\x62", 6));
  qvString ab;
  ab.Deserialize(&zero.s);
  EXPECT_TRUE(ab == qvString(u"ab"));
  // 65536 does not fit a unit.
  ArchiveStream wide(std::string("\x05\x00\x01\x84\x80\x00", 6));
  qvString s;
  EXPECT_EQ(RaisedIds([&] { s.Deserialize(&wide.s); }), std::vector<int>{16650});
  // A count far beyond the data ends at the data's end, without reserving for the count.
  ArchiveStream huge(std::string("\x07\x00\x8F\xFF\xFF\xFF\x7F\x41", 8));
  EXPECT_EQ(RaisedIds([&] { s.Deserialize(&huge.s); }), std::vector<int>{16651});
}

TEST(QvArchiveForms, EncodedStrings) {
  qvEncodedString e;
  e.SetBinary("\x01\x02", 2);
  ArchiveStream a;
  e.Serialize(&a.s, 0);
  // The text "0102" and a line feed as a string record, then the size.
  EXPECT_EQ(a.Hex(), "09 07 00 05 30 31 30 32 0A 02");
  qvEncodedString back;
  back.Deserialize(&a.s);
  EXPECT_EQ(back.BinarySize(), 2);
  char out[2] = {};
  int32_t got = 0;
  back.GetBinary(2, out, &got);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(std::string(out, 2), "\x01\x02");
}

TEST(QvArchiveForms, FileIds) {
  ArchiveStream a;
  qvFileId(qvString(u"a.b")).Serialize(&a.s, 0);
  EXPECT_EQ(a.Hex(), "09 01 07 01 05 00 03 61 2E 62");
  qvFileId back;
  back.Deserialize(&a.s);
  EXPECT_TRUE(static_cast<qvString>(back) == qvString(u"a.b"));
}

TEST(QvArchiveForms, ObjectsByType) {
  qvRegistryMgr holder;
  const Counter prototype;
  qvObj::Register(&prototype);

  ArchiveStream a;
  Counter(5).Serialize(&a.s, 1);
  Counter(-65).Serialize(&a.s, 1);
  // Type id 7E10 in front of the version.
  EXPECT_EQ(a.Hex(), "04 10 7E 01 05 05 10 7E 01 81 40");
  std::unique_ptr<qvArchObj> first(qvArchObj::DeserializeByType(&a.s));
  std::unique_ptr<qvArchObj> second(qvArchObj::DeserializeByType(&a.s));
  EXPECT_EQ(dynamic_cast<Counter&>(*first).value, 5);
  EXPECT_EQ(dynamic_cast<Counter&>(*second).value, -65);

  // A newer writer's extra field is passed over: the reader lands on the next record.
  ArchiveStream longer(std::string("\x05\x10\x7E\x01\x07\x63\x04\x10\x7E\x01\x08", 11));
  std::unique_ptr<qvArchObj> skipped(qvArchObj::DeserializeByType(&longer.s));
  std::unique_ptr<qvArchObj> next(qvArchObj::DeserializeByType(&longer.s));
  EXPECT_EQ(dynamic_cast<Counter&>(*skipped).value, 7);
  EXPECT_EQ(dynamic_cast<Counter&>(*next).value, 8);

  ArchiveStream unknown(std::string("\x04\x11\x7E\x01\x05", 5));
  EXPECT_EQ(RaisedIds([&] { delete qvArchObj::DeserializeByType(&unknown.s); }), std::vector<int>{16509});
}

}  // namespace
