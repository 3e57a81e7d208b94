/*
 * Drives VLists through open, put, get, extend, flush, unlink and close, and judges them by return
 * value, last error code, reported text and the bytes on disk. Written records stay in the block
 * cache until a flush, an eviction, a cache reset or a durable close sends them to the file, so
 * the byte checks depend on which of these has happened. Errors go to one shared last-error value,
 * which has to be read before another call fails.
 */
#include "jobdb/vlist.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "jobdb/tests/jobdb_fixture.h"

namespace {

// Adds a view of the file that bypasses the VList under test. Raw reads by path, so it sees what
// was written out and not what is still cached.
class VListTest : public JobdbTest {
 protected:
  // Bytes of the file at offset (zeros past its end).
  std::vector<unsigned char> Raw(const std::string& path, long offset, std::size_t n) {
    std::string all = ReadFile(path);
    std::vector<unsigned char> out(n, 0);
    // Compared as signed longs, so an offset beyond the file leaves every byte zero. The eviction
    // test uses this to tell that a block was not written yet.
    for (std::size_t i = 0; i < n && offset + static_cast<long>(i) < static_cast<long>(all.size()); ++i)
      out[i] = static_cast<unsigned char>(all[static_cast<std::size_t>(offset) + i]);
    return out;
  }
  static std::int32_t Word(const std::vector<unsigned char>& b, std::size_t at) {
    // Low byte first, as in the header: 64 00 00 00 in hex gives 100. The top byte is widened to
    // unsigned because shifting it into the sign bit of an int would not be portable.
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
  }
};

// Where a record lands in the file, checked in the raw bytes after a flush.
TEST_F(VListTest, RecordPlacement) {
  struct Case {
    std::int32_t size;
    // A record of up to 512 bytes shares its block with 512 / size records, rounded down; a larger
    // one takes whole blocks, rounded up, so 513 bytes need two.
    std::int32_t perBlock, blocksPer;
    std::int32_t record;
    // The + 1 skips the header, which has the first 512 bytes to itself. Record 7 at 5 per block
    // is in block 7 / 5 = 1, at slot 7 % 5 = 2, hence byte 200 of that block.
    long offset;  // of the record's first byte in the file
  } cases[] = {
      {100, 5, 1, 7, (1 + 1) * 512 + 200},  // block 1, byte 200; 12 bytes a block unused
      {1405, 1, 3, 2, (6 + 1) * 512},       // block 6: file offset 3584
      {1024, 1, 2, 3, (6 + 1) * 512},       // a B-tree node: two blocks
      {512, 1, 1, 2, (2 + 1) * 512},
      {513, 1, 2, 1, (2 + 1) * 512},
      {4, 128, 1, 130, (1 + 1) * 512 + 8},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string name = Path("place" + std::to_string(i));
    VList* vl = VLOpen(name.c_str(), c.size, kVLCreate, 4);
    ASSERT_NE(vl, nullptr) << "case " << i;
    std::vector<unsigned char> rec(static_cast<std::size_t>(c.size));
    // The values run from 1 to 251 and are never zero, so a missing piece shows. As 251 does not
    // divide 512, swapped blocks of a long record show as well.
    for (std::size_t j = 0; j < rec.size(); ++j) rec[j] = static_cast<unsigned char>(1 + j % 251);
    ASSERT_TRUE(VLPut(vl, c.record, rec.data())) << "case " << i;
    // A put beyond the end grows the list to just past that record, leaving the ones before it
    // unwritten.
    EXPECT_EQ(VLCount(vl), c.record + 1) << "case " << i;
    ASSERT_TRUE(VLFlush(vl)) << "case " << i;
    EXPECT_EQ(Raw(name, c.offset, rec.size()), rec) << "case " << i;
    std::vector<unsigned char> h = Raw(name, 0, 104);
    EXPECT_EQ(std::memcmp(h.data(), "VList version 2.0", 18), 0) << "case " << i;
    EXPECT_EQ(Word(h, 36), c.size) << "case " << i;
    EXPECT_EQ(Word(h, 48), c.record + 1) << "case " << i;
    // The expected count is worked out apart from the library: 8 records at 5 per block round up
    // to 2 blocks, while 3 records of 3 blocks each make 9.
    std::int32_t blocks = c.size <= 512 ? (c.record + 1 + c.perBlock - 1) / c.perBlock : (c.record + 1) * c.blocksPer;
    EXPECT_EQ(Word(h, 52), blocks) << "case " << i;
    EXPECT_EQ(Word(h, 56), c.perBlock) << "case " << i;
    EXPECT_EQ(Word(h, 60), c.blocksPer) << "case " << i;
    // Records never written read as zeros.
    std::vector<unsigned char> back(rec.size(), 0xEE), zero(rec.size(), 0);
    ASSERT_TRUE(VLGet(vl, 0, back.data())) << "case " << i;
    EXPECT_EQ(back, c.record == 0 ? rec : zero) << "case " << i;
    EXPECT_TRUE(VLClose(vl)) << "case " << i;
  }
}

// Reading never grows a list but writing does, and the first record past the end is the boundary
// for both.
TEST_F(VListTest, ReadPastTheEndAndExtend) {
  VList* vl = VLOpen(Path("five").c_str(), 16, kVLCreate, 4);
  ASSERT_NE(vl, nullptr);
  unsigned char rec[16] = {1, 2, 3};
  for (int n = 0; n < 5; ++n) ASSERT_TRUE(VLPut(vl, n, rec));
  Messages();
  EXPECT_FALSE(VLGet(vl, 5, rec));
  EXPECT_EQ(VListLastError(), kVLErrPastEnd);
  EXPECT_EQ(Messages(), std::vector<int>{-400});
  // A negative number is refused as a bad argument before it is compared with the count.
  EXPECT_FALSE(VLGet(vl, -1, rec));
  EXPECT_EQ(VListLastError(), kVLErrBadArgument);
  EXPECT_TRUE(VLPut(vl, 5, rec));
  EXPECT_EQ(VLCount(vl), 6);
  // Extending changes only the counts. At 32 records a block, record 39 is in block 1, which was
  // never written, so it has to read back as zeros.
  EXPECT_TRUE(VLExtend(vl, 40));
  EXPECT_EQ(VLCount(vl), 40);
  unsigned char back[16];
  ASSERT_TRUE(VLGet(vl, 39, back));
  EXPECT_EQ(back[0], 0);
  VLClose(vl);
}

// The list is empty, so record 3 is past its end. The text must name both the file and the record,
// since message -400 serves every failed access.
TEST_F(VListTest, FailureTextNamesFileAndRecord) {
  VList* vl = VLOpen(Path("named").c_str(), 8, kVLCreate, 4);
  ASSERT_NE(vl, nullptr);
  unsigned char rec[8];
  Messages();
  VLGet(vl, 3, rec);
  EXPECT_NE(LogText().find("VLGet failed - Name '" + Path("named") + "' RecNum 3"), std::string::npos) << LogText();
  VLClose(vl);
}

TEST_F(VListTest, ReopenChecksTheFile) {
  {
    VList* vl = VLOpen(Path("kept").c_str(), 100, kVLCreate, 4);
    ASSERT_NE(vl, nullptr);
    unsigned char rec[100];
    std::memset(rec, 'k', sizeof rec);
    ASSERT_TRUE(VLPut(vl, 9, rec));
    ASSERT_TRUE(VLClose(vl));
  }
  // 600 bytes are enough for a whole header, so this file fails on its mark; the next one has the
  // right mark but ends before the header does.
  Write("notvlist", std::string(600, 'x'));
  Write("short", "VList version 2.0");
  // Size 101 also gives 5 records a block and one block a record, so just the stored record size
  // tells it from 100.
  struct Case {
    const char* name;
    std::int32_t size;
    int flags;
    int error;  // 0: opens
  } cases[] = {
      {"kept", 100, 0, 0},
      {"kept", 100, kVLReadOnly, 0},
      {"kept", 101, 0, kVLErrLayout},
      {"kept", 1024, 0, kVLErrLayout},
      {"notvlist", 100, 0, kVLErrNotVList},
      {"short", 100, 0, kVLErrHeaderRead},
      {"missing", 100, 0, kVLErrOpen},
      {"kept", 0, 0, kVLErrBadArgument},
      {"kept", 100, kVLTemporary, kVLErrOpen},  // a temporary file is always made new
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    VList* vl = VLOpen(Path(cases[i].name).c_str(), cases[i].size, cases[i].flags, 4);
    if (cases[i].error == 0) {
      ASSERT_NE(vl, nullptr) << "case " << i;
      EXPECT_EQ(VLCount(vl), 10) << "case " << i;
      unsigned char rec[100];
      ASSERT_TRUE(VLGet(vl, 9, rec)) << "case " << i;
      EXPECT_EQ(rec[99], 'k') << "case " << i;
      VLClose(vl);
    } else {
      EXPECT_EQ(vl, nullptr) << "case " << i;
      EXPECT_EQ(VListLastError(), cases[i].error) << "case " << i;
    }
  }
  // A failed open must leave the disk as it was: no file made, no content changed, and the durable
  // file not removed by the refused temporary open.
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
  EXPECT_EQ(ReadFile(Path("notvlist")), std::string(600, 'x'));
  EXPECT_TRUE(std::filesystem::exists(Path("kept")));
}

TEST_F(VListTest, ReadOnlyRefusesWrites) {
  VList* vl = VLOpen(Path("ro").c_str(), 8, kVLCreate, 4);
  unsigned char rec[8] = {7};
  ASSERT_TRUE(VLPut(vl, 0, rec));
  VLClose(vl);
  vl = VLOpen(Path("ro").c_str(), 8, kVLReadOnly, 4);
  ASSERT_NE(vl, nullptr);
  // The record exists and the number is valid, so the read-only flag alone causes the refusal.
  EXPECT_FALSE(VLPut(vl, 0, rec));
  EXPECT_EQ(VListLastError(), kVLErrReadOnly);
  EXPECT_TRUE(VLGet(vl, 0, rec));
  EXPECT_EQ(rec[0], 7);
  VLClose(vl);
}

TEST_F(VListTest, TemporaryFilesVanishOnClose) {
  VList* named = VLOpen(Path("scratch.tmp").c_str(), 32, kVLTemporary, 4);
  ASSERT_NE(named, nullptr);
  auto made = port::TempFile::Create(dir_.string(), "QVX");
  ASSERT_TRUE(made);
  // Copied before the move below, after which the VList owns the temporary file and its removal.
  std::string madePath = made->path();
  VList* adopted = VLOpenTemp(std::move(*made), 32, 4);
  ASSERT_NE(adopted, nullptr);
  unsigned char rec[32] = {1};
  ASSERT_TRUE(VLPut(named, 3, rec));
  ASSERT_TRUE(VLPut(adopted, 3, rec));
  EXPECT_TRUE(std::filesystem::exists(Path("scratch.tmp")));
  EXPECT_TRUE(std::filesystem::exists(madePath));
  VLClose(named);
  VLClose(adopted);
  EXPECT_FALSE(std::filesystem::exists(Path("scratch.tmp")));
  EXPECT_FALSE(std::filesystem::exists(madePath));
  // The handle is already deleted here. VLValid looks the pointer up among the open handles before
  // touching its memory, so a stale one can still be asked about.
  EXPECT_FALSE(VLValid(named));
  EXPECT_EQ(VLCount(named), -1);
}

// A temporary VList whose name is removed keeps its records to the close, which then
// removes nothing: a file that took the free name meanwhile stays. A durable VList keeps
// its name.
TEST_F(VListTest, UnlinkedNameLeavesTheRecordsAndNothingElse) {
  struct Case {
    const char* how;  // "named": VLOpen temporary, "adopted": VLOpenTemp, "durable"
    bool unlinked;
  } cases[] = {{"named", true}, {"adopted", true}, {"durable", false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string how = cases[i].how;
    std::string path = Path("unlinked" + std::to_string(i));
    VList* vl = nullptr;
    if (how == "adopted") {
      auto made = port::TempFile::Create(dir_.string(), "QVX");
      ASSERT_TRUE(made) << "case " << i;
      path = made->path();
      vl = VLOpenTemp(std::move(*made), 32, 4);
    } else {
      vl = VLOpen(path.c_str(), 32, how == "named" ? kVLTemporary : kVLCreate, 4);
    }
    ASSERT_NE(vl, nullptr) << "case " << i;
    // Only a temporary VList gives up its name; for the durable one the call returns false and the
    // file stays.
    EXPECT_EQ(VLUnlinkName(vl), cases[i].unlinked) << "case " << i;
    EXPECT_EQ(std::filesystem::exists(path), !cases[i].unlinked) << "case " << i;
    unsigned char rec[32] = {9}, back[32] = {};
    ASSERT_TRUE(VLPut(vl, 40, rec)) << "case " << i;
    VLCacheReset();  // the record goes to the file and comes back from it
    ASSERT_TRUE(VLGet(vl, 40, back)) << "case " << i;
    EXPECT_EQ(back[0], 9) << "case " << i;
    // Puts a different file under the freed name, which the close must not take for its own.
    if (cases[i].unlinked) std::ofstream(path) << "another file";
    VLClose(vl);
    EXPECT_TRUE(std::filesystem::exists(path)) << "case " << i;
    std::filesystem::remove(path);
  }
}

// With the default budget 181 blocks fit (181 * 552 <= 100000 < 182 * 552); the 182nd
// evicts the least recent block of the lowest class that holds one, which is written out
// first because it changed.
TEST_F(VListTest, CacheEvictsLowestClassFirst) {
  // Records of 512 bytes make one record equal one block, so each put below adds exactly one block
  // to the cache.
  VList* rows = VLOpen(Path("rows").c_str(), 512, kVLCreate, 4);
  VList* nodes = VLOpen(Path("nodes").c_str(), 512, kVLCreate, 5);
  ASSERT_TRUE(rows && nodes);
  unsigned char rec[512];
  std::memset(rec, 'r', sizeof rec);
  ASSERT_TRUE(VLPut(rows, 0, rec));
  std::memset(rec, 'n', sizeof rec);
  for (int b = 0; b < 180; ++b) ASSERT_TRUE(VLPut(nodes, b, rec));
  // 181 blocks cached, nothing written yet.
  EXPECT_EQ(Raw(Path("rows"), 512, 1)[0], 0);
  ASSERT_TRUE(VLPut(nodes, 180, rec));
  EXPECT_EQ(Raw(Path("rows"), 512, 1)[0], 'r');   // the class-4 block went
  EXPECT_EQ(Raw(Path("nodes"), 512, 1)[0], 0);    // no class-5 block did
  ASSERT_TRUE(VLPut(nodes, 181, rec));
  EXPECT_EQ(Raw(Path("nodes"), 512, 1)[0], 'n');  // now the least recent class-5 one
  // Moved to class 0 for a while, the node blocks are the first to go again.
  ASSERT_TRUE(VLSetPriority(nodes, 0));
  // This block was evicted above, so it has to come back from the file.
  ASSERT_TRUE(VLGet(rows, 0, rec));
  EXPECT_EQ(rec[0], 'r');
  VLClose(rows);
  VLClose(nodes);
}

// A small cache steals and writes back all the time; every record still reads back.
TEST_F(VListTest, SmallCacheKeepsEveryRecord) {
  // A budget too small for one block is raised to the cost of one, since no access could work
  // without a block to load into.
  EXPECT_EQ(VLSetCacheSize(10), kVLBlockCost);
  EXPECT_EQ(VLSetCacheSize(3 * kVLBlockCost), 3 * kVLBlockCost);
  // Each record here spans two blocks, while the other list packs 8 records into one, so a single
  // round already touches three blocks.
  VList* a = VLOpen(Path("a").c_str(), 700, kVLCreate, 4);
  VList* b = VLOpen(Path("b").c_str(), 60, kVLCreate, 5);
  ASSERT_TRUE(a && b);
  std::vector<unsigned char> ra(700), rb(60);
  for (int n = 0; n < 200; ++n) {
    std::memset(ra.data(), n, ra.size());
    std::memset(rb.data(), 255 - n, rb.size());
    ASSERT_TRUE(VLPut(a, n, ra.data()));
    ASSERT_TRUE(VLPut(b, n, rb.data()));
  }
  for (int n = 199; n >= 0; --n) {
    ASSERT_TRUE(VLGet(a, n, ra.data()));
    ASSERT_TRUE(VLGet(b, n, rb.data()));
    // Byte 699 lies in the record's second block, so this also shows that the second piece was
    // stored and fetched.
    EXPECT_EQ(ra[699], n) << n;
    EXPECT_EQ(rb[0], 255 - n) << n;
  }
  VLClose(a);
  VLClose(b);
}

// Lets reads and other records through, so the test can tell a targeted failure from a general
// one.
bool FailWritesOfRecord3(const VList*, bool write, std::int32_t record) { return write && record == 3; }

TEST_F(VListTest, FaultHookFailsAccess) {
  VList* vl = VLOpen(Path("faulty").c_str(), 8, kVLCreate, 4);
  unsigned char rec[8] = {};
  // The hook is process-wide and stays set until replaced, so it has to be cleared before the test
  // ends. It is asked before the list grows, so the failed put adds no record.
  VLSetFaultHook(FailWritesOfRecord3);
  EXPECT_TRUE(VLPut(vl, 2, rec));
  EXPECT_FALSE(VLPut(vl, 3, rec));
  EXPECT_EQ(VListLastError(), kVLErrWrite);
  VLSetFaultHook(nullptr);
  EXPECT_TRUE(VLPut(vl, 3, rec));
  VLClose(vl);
}

}  // namespace
