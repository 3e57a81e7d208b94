// Archive records on a stream: lengths in front of nested contents, fix-ups that store a
// later position, skipping unread fields, and the position record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "lib/platform/stream_file.h"

namespace fs = std::filesystem;

namespace {

struct RecordScratch {
  fs::path path;
  RecordScratch() {
    char tmpl[] = "/tmp/qvrecord-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~RecordScratch() { fs::remove_all(path); }
  qvString Name() const { return qvString((path / "r").c_str()); }
  std::string Bytes() const {
    std::ifstream in(path / "r", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Put(const std::string& bytes) const { std::ofstream(path / "r", std::ios::binary) << bytes; }
};

std::string RecordHex(const std::string& s, size_t max = 64) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < s.size() && i < max; ++i) {
    std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", static_cast<unsigned char>(s[i]));
    out += b;
  }
  return out;
}

std::string Written(const RecordScratch& dir, const std::function<void(qvStreamFile&)>& write) {
  qvStreamFile s;
  s.Open(dir.Name(), qvFileMode::WriteBinary());
  write(s);
  s.Close();
  return RecordHex(dir.Bytes());
}

TEST(QvStreamRecords, Writing) {
  RecordScratch dir;
  struct Case {
    const char* what;
    std::function<void(qvStreamFile&)> write;
    const char* bytes;
  } cases[] = {
      {"empty", [](qvStreamFile& s) { s.BeginSerialize(), s.EndSerialize(); }, "00"},
      {"nested",
       [](qvStreamFile& s) {
         s.BeginSerialize();
         s << 'A';
         s.BeginSerialize();
         s << 'B' << 'C';
         s.EndSerialize();
         s.EndSerialize();
       },
       "04 41 02 42 43"},
      {"200 bytes",
       [](qvStreamFile& s) {
         s.BeginSerialize();
         for (int i = 0; i < 200; ++i) s << static_cast<unsigned char>(i);
         s.EndSerialize();
       },
       nullptr},
      {"position", [](qvStreamFile& s) { qvFilePosition(0x12345678, qvFilePosition::kEnd).FileSave(&s, 0); },
       "09 01 78 56 34 12 02 00 00 00"},
      {"bytes before the record",
       [](qvStreamFile& s) {
         s << 'x';
         s.BeginSerialize();
         s.WriteNum(uint32_t{1});
         s.EndSerialize();
         s << 'y';
       },
       "78 01 01 79"},
      // The fix-up stores the absolute position of the value, written in a nested record
      // after 'p' (1 byte) and the outer record's length (1 byte): 1 + 1 + 10 + 1 + 1 = 14.
      {"fix-up",
       [](qvStreamFile& s) {
         s << 'p';
         s.BeginSerialize();
         void* f = s.Fixup();
         s.AddFixup(f);
         qvFilePosition().FileSave(&s, 0);
         s.BeginSerialize();
         s << 'v';
         s.FixupValue(f);
         s << 'w';
         s.EndSerialize();
         s.EndSerialize();
       },
       "70 0D 09 01 0E 00 00 00 00 00 00 00 02 76 77"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string got = Written(dir, cases[i].write);
    if (cases[i].bytes) {
      EXPECT_EQ(got, cases[i].bytes) << cases[i].what;
    } else {
      EXPECT_EQ(got.substr(0, 8), "81 48 00") << cases[i].what;
    }
  }

  // Nothing of an open record reaches the file, not even on Flush.
  qvStreamFile s;
  s.Open(dir.Name(), qvFileMode::WriteBinary());
  s.BeginSerialize();
  s << 'z';
  s.Flush();
  EXPECT_EQ(dir.Bytes(), "");
  EXPECT_EQ(s.BuffUsed(), 1u);
  s.EndSerialize();
  s.Flush();
  EXPECT_EQ(RecordHex(dir.Bytes()), "01 7A");
  s.Close();
}

TEST(QvStreamRecords, Reading) {
  RecordScratch dir;
  // A record of three fields read only in part, then the byte after it.
  dir.Put(std::string("\x03\x01\x02\x03\x09\x01\x78\x56\x34\x12\x02\x00\x00\x00Z", 15));
  qvStreamFile s;
  s.Open(dir.Name(), qvFileMode::ReadBinary());
  s.BeginDeserialize();
  unsigned char first = 0;
  s.ReadNum(&first);
  s.EndDeserialize();
  EXPECT_EQ(first, 1);
  qvFilePosition p;
  p.Deserialize(&s);
  EXPECT_EQ(p, qvFilePosition(0x12345678, qvFilePosition::kEnd));
  char z = 0;
  s >> z;
  EXPECT_EQ(z, 'Z');

  // Skip counts: a header read by someone else, and record reading off.
  s.Position(qvFilePosition(0, qvFilePosition::kStart));
  s.BeginDeserialize();
  s.PushInCount(1);
  s.BeginDeserialize();  // absorbed
  s.ReadNum(&first);
  s.EndDeserialize();  // absorbed
  EXPECT_EQ(s.Position(), qvFilePosition(2, qvFilePosition::kStart));
  s.EndDeserialize();
  EXPECT_EQ(s.Position(), qvFilePosition(4, qvFilePosition::kStart));
  s.DisableInBuffering();
  s.BeginDeserialize();
  s.EndDeserialize();
  EXPECT_EQ(s.Position(), qvFilePosition(4, qvFilePosition::kStart));
  s.Close();

  // Headers nested past 1,000 levels are refused.
  dir.Put(std::string(1200, '\x05'));
  qvStreamFile deep;
  deep.Open(dir.Name(), qvFileMode::ReadBinary());
  int id = 0;
  try {
    for (int i = 0; i < 1200; ++i) deep.BeginDeserialize();
  } catch (const qvExFull& e) {
    id = e.FirstResId();
  }
  EXPECT_EQ(id, 16649);
}

}  // namespace
