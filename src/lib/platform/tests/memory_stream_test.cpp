// Streams in memory: the two byte stores, the memory stream files, and attaching streams
// to handles and taking them off again.
#include "lib/platform/memory_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/platform/stream_impl.h"
#include "lib/platform/tests/raised_ids.h"

namespace fs = std::filesystem;

namespace {

using Pos = qvFilePosition;

// Reads from the start and leaves the position after the bytes read, so a write that follows
// appends. It returns 4096 bytes at most; the largest store passed in holds 4001.
std::string StoreBytes(qvStreamAdapterBase& a) {
  a.SetPosition(Pos(0, Pos::kStart));
  std::string out(4096, '\0');
  out.resize(a.ReadData(out.data(), static_cast<uint32_t>(out.size())));
  return out;
}

// Offsets are signed, and targets outside the data are pulled to its nearest end: 10 past the end
// of five bytes gives 5, and -2 from the end gives 3. The order of the rows matters, as the last
// one starts from the 2 that the row before it left.
TEST(QvStreamAdapters, FixedPositionsClampToTheData) {
  char text[] = "hello";
  struct Case {
    Pos to;
    uint32_t position;
  };
  const Case cases[] = {
      {.to = Pos(10, Pos::kEnd), .position = 5},   {.to = Pos(-3, Pos::kStart), .position = 0},
      {.to = Pos(-2, Pos::kEnd), .position = 3},   {.to = Pos(2, Pos::kStart), .position = 2},
      {.to = Pos(-9, Pos::kCurrent), .position = 0},
  };
  qvFixedMemoryStreamAdapter a(text, 5);
  for (size_t i = 0; i < std::size(cases); ++i) {
    a.SetPosition(cases[i].to);
    EXPECT_EQ(a.Position(), Pos(static_cast<int32_t>(cases[i].position), Pos::kStart)) << "case " << i;
  }
  a.SetPosition(Pos(3, Pos::kStart));
  char got[8] = {};
  // Eight bytes are asked for at position 3 of 5, so two arrive and the end is reached.
  EXPECT_EQ(a.ReadData(got, 8), 2u);
  EXPECT_EQ(std::string(got, 2), "lo");
  EXPECT_TRUE(a.AtEof());
}

// The block grows to the next multiple of the grow step and the cell follows it; a block
// the adapter did not get through a cell stays the caller's (ASan would report a free of
// the stack buffer here).
TEST(QvStreamAdapters, FixedGrowthPublishesTheBlock) {
  // The cell and its block come from malloc because the adapter may replace the block. 3000 bytes
  // with a step of 1024 need three steps, hence 3072.
  char** cell = static_cast<char**>(std::malloc(sizeof(char*)));
  *cell = static_cast<char*>(std::malloc(1024));
  {
    qvFixedMemoryStreamAdapter a(cell, 1024, 1024, 0);
    const std::string bytes(3000, 'x');
    a.WriteData(bytes.data(), 3000);
    EXPECT_EQ(a.Capacity(), 3072u);
    EXPECT_EQ(a.Size(), 3000u);
    EXPECT_EQ(*cell, a.Data());
  }
  // The adapter is gone but the block isn't, so the test frees it, through the cell, as the first
  // pointer may be stale.
  std::free(*cell);
  std::free(cell);

  char stack[4] = {'a', 'b', 'c', 'd'};
  qvFixedMemoryStreamAdapter own(stack, 4);
  own.SetPosition(Pos(0, Pos::kEnd));
  own.WriteData("efgh", 4);
  // The clone has bytes of its own. StoreBytes leaves it at its end, so "ij" makes it ten bytes
  // long while own keeps eight.
  std::unique_ptr<qvStreamAdapterBase> clone(own.Clone());
  EXPECT_EQ(StoreBytes(*clone), "abcdefgh");
  clone->WriteData("ij", 2);
  EXPECT_EQ(StoreBytes(own), "abcdefgh");
  EXPECT_EQ(std::string(stack, 4), "abcd");
}

TEST(QvStreamAdapters, MemoryGrowthAndSize) {
  qvMemoryStreamAdapter a;
  EXPECT_EQ(a.Capacity(), 4000u);
  const std::string fill(3999, 'z');
  a.WriteData(fill.data(), 3999);
  // 3999 + 2 is one byte more than the first 4000, which is enough to take the capacity to 8000.
  a.WriteData("12", 2);
  EXPECT_EQ(a.Capacity(), 8000u);
  EXPECT_EQ(a.Size(), 4001u);

  qvMemoryStreamAdapter b;
  b.WriteData("abcdef", 6);
  b.SetPosition(Pos(5, Pos::kStart));
  // The position was 5 and can't stay beyond the new end, so it moves back to 2. The next change
  // counts from there: 2 + 2 gives a size of 4.
  b.ChangeSize(Pos(2, Pos::kStart));
  EXPECT_EQ(b.Size(), 2u);
  EXPECT_EQ(b.Position(), Pos(2, Pos::kStart));
  // Growing again shows zeros, never the bytes cut off.
  b.ChangeSize(Pos(2, Pos::kCurrent));
  EXPECT_EQ(StoreBytes(b), std::string("ab\0\0", 4));
  EXPECT_EQ(RaisedIds([&] { b.ChangeSize(Pos(-1, Pos::kStart)); }), std::vector<int>{16653});

  qvMemoryStreamAdapter copy(b);
  copy = a;
  EXPECT_EQ(copy.Size(), 4001u);
  EXPECT_EQ(StoreBytes(copy).substr(3999), "12");
  // Assigning the object to itself must keep its block and bytes.
  qvMemoryStreamAdapter& self = copy;
  copy = self;
  EXPECT_EQ(copy.Capacity(), 8000u);
}

TEST(QvMemoryStreamFile, WrittenAndReadBack) {
  qvMemoryStreamFile m;
  // The second argument of 1 ends the text with a newline, 0 doesn't. The length counts both
  // newlines, while toString leaves off the last.
  m.Write(qvString(u"a"), 1);
  m.Write(qvString(u"b"), 1);
  EXPECT_EQ(std::string(static_cast<const char*>(m), m.Length()), "a\nb\n");
  EXPECT_TRUE(m.toString() == qvString(u"a\nb"));
  // The position is kept, so writing goes on at the end.
  m.Write(qvString(u"c"), 0);
  EXPECT_EQ(m.Length(), 5u);

  qvMemoryStreamFile big;
  const std::string bytes(3000, 'q');
  // The cast picks the overload that writes raw bytes with a count.
  big.Write(static_cast<const void*>(bytes.data()), 3000u);
  EXPECT_EQ(big.Length(), 3000u);
  EXPECT_EQ(std::string(static_cast<const char*>(big), 3000), bytes);
}

TEST(QvFixedMemoryStreamFile, ReadsTextAndRefusesWrites) {
  qvFixedMemoryStreamFile f("one\r\ntwo\n");
  qvString line;
  f.Read(line);
  EXPECT_TRUE(line == qvString(u"one"));
  f.Read(line);
  EXPECT_TRUE(line == qvString(u"two"));
  // The write itself raises nothing here; the refusal comes out at Flush.
  f.Write(static_cast<const void*>("x"), 1u);
  EXPECT_EQ(RaisedIds([&] { f.Flush(); }), (std::vector<int>{16647}));

  char tmpl[] = "/tmp/qvmemfile-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  std::ofstream(dir / "lines.txt", std::ios::binary) << "first\nsecond";
  {
    // A qvString names a file to load, whereas the literal above was the content itself. The block
    // ends the stream before its directory is removed.
    qvFixedMemoryStreamFile fromFile(qvString((dir / "lines.txt").c_str()));
    qvString text;
    fromFile.ReadFile(text, 0);
    EXPECT_TRUE(text == qvString(u"first\nsecond"));
  }
  fs::remove_all(dir);
}

TEST(QvStreamFile, AttachAndDetach) {
  std::FILE* f = std::tmpfile();
  qvStreamFile s;
  s.Attach(qvStreamVariant(qvStreamStdio(f)), qvString(u"scratch"), qvFileMode::WriteBinary());
  EXPECT_TRUE(s.OpenFileName() == qvString(u"scratch"));
  s << uint32_t{0x01020304};
  // Detach hands back the same FILE, still open, and closes only the stream's side. The number was
  // written low byte first, so 0x04 leads.
  qvStreamVariant back = s.Detach();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_TRUE(s.OpenFileName().IsEmpty());
  ASSERT_EQ(back.HandleType(), qvStreamVariant::kStdio);
  EXPECT_EQ(dynamic_cast<const qvStreamStdio*>(back.Handle())->File(), f);
  // The file is still open and holds the bytes.
  std::rewind(f);
  unsigned char got[4] = {};
  EXPECT_EQ(std::fread(got, 1, 4, f), 4u);
  EXPECT_EQ(got[0], 0x04);
  std::fclose(f);

  qvMemoryStreamAdapter store;
  store.WriteData("xyz", 3);
  qvStreamFile m;
  m.Attach(qvStreamVariant(qvStreamAdapter(&store)), qvString(u""), qvFileMode::ReadBinary());
  char three[3] = {};
  EXPECT_EQ(m.Read(three, 3u), 0u);  // the stream reads its own clone, positioned where the store was
  m.Position(Pos(0, Pos::kStart));
  EXPECT_EQ(m.Read(three, 3u), 3u);
  // A stream in memory has no handle to give back.
  EXPECT_EQ(m.Detach().HandleType(), qvStreamVariant::kNone);

  // A kind that no stream implementation serves: Attach refuses it, and the factory returns null
  // for the same number.
  struct OtherKind : qvStreamHandle {
    int HandleType() const override { return 3; }
    qvStreamHandle* NewHandle() const override { return new OtherKind(); }
  };
  EXPECT_EQ(RaisedIds([&] { m.Attach(qvStreamVariant(OtherKind()), qvString(u""), qvFileMode::ReadBinary()); }),
            std::vector<int>{16656});
  EXPECT_EQ(std::unique_ptr<qvStreamFileImpl>(NewStreamFileImplForKind(3)), nullptr);
}

}  // namespace
