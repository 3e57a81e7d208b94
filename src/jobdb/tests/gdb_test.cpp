/*
 * Exercises the GDB table layer from keys made out of column values, through opening, adding,
 * updating and reopening tables, to the lines of the trace file. The table tests call Define()
 * before Open(), since Open() hands cols_ over, then add rows, which are numbered from 1. Find()
 * runs a query to its end, so comparing its row numbers checks the index of that column as well as
 * the rows. Where errors matter, Messages() comes before the call under test and Errors() after
 * it, so that the list holds that call's errors. The failure tests share g_failFile and
 * g_failRecord with the fault hooks and take the hook out again before looking at the result.
 */
#include <cmath>
#include <cstring>

#include "jobdb/tests/gdb_fixture.h"

namespace {

// The first four characters fill the key from its low byte up: "abc" is 0x63 0x62 0x61, so
// 0x636261. A fifth is mixed in: for "abcde", 0x64636261 doubled is 0xC8C6C4C2, and XOR with 'e'
// (0x65) gives 0xC8C6C4A7. The type without case hashes "ABC" to the key of "abc".
TEST(GDBKeys, StringHash) {
  struct Case {
    const char* text;
    std::int32_t type;
    std::uint32_t key;
  } cases[] = {
      {"abc", kGDBHashStr, 0x636261},
      {"abcde", kGDBHashStr, 0xC8C6C4A7},
      {"ABC", kGDBHashStr, 0x434241},
      {"ABC", kGDBHashStrNC, 0x636261},
      {"", kGDBHashStr, 0},
      {"abcd", kGDBHashStr, 0x64636261},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::int32_t key = 0;
    ASSERT_TRUE(GDBColumnKey(cases[i].type, cases[i].text, &key)) << "case " << i;
    EXPECT_EQ(static_cast<std::uint32_t>(key), cases[i].key) << "case " << i;
  }
  // Only the bytes up to the width count.
  EXPECT_EQ(GDBStringHash("abcdef", 3, false), 0x636261u);
}

// Integers keep their value as the key, with -5 staying -5 even in the unsigned long type. Plain
// string and binary columns give 0, so for them the key alone tells no two values apart and the
// comparison has to decide.
TEST(GDBKeys, KeysOfEachType) {
  std::int32_t i32 = -5;
  std::int16_t i16 = -2;
  std::uint16_t u16 = 65535;
  signed char c = -3;
  unsigned char uc = 200;
  float f = 2.5f;
  double d = 1.5, huge = 1e300;
  struct Case {
    std::int32_t type;
    const void* value;
    std::int32_t key;
  } cases[] = {
      {kGDBLong, &i32, -5},  {kGDBULong, &i32, -5},      {kGDBShort, &i16, -2},  {kGDBUShort, &u16, 65535},
      {kGDBChar, &c, -3},    {kGDBUChar, &uc, 200},     {kGDBStr, "zz", 0},     {kGDBStrNC, "zz", 0},
      {kGDBBinary, &d, 0},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    // Starts away from 0, so that the cases expecting 0 prove that the key was really written.
    std::int32_t key = 12345;
    ASSERT_TRUE(GDBColumnKey(cases[k].type, cases[k].value, &key)) << "case " << k;
    EXPECT_EQ(key, cases[k].key) << "case " << k;
  }
  std::int32_t key;
  ASSERT_TRUE(GDBColumnKey(kGDBFloat, &f, &key));
  // The key of a float is its bit pattern, not its value turned into an integer, hence the
  // comparison of bytes. A double is first narrowed to float, so 1.5 gets the key of 1.5f.
  EXPECT_EQ(std::memcmp(&key, &f, 4), 0);
  ASSERT_TRUE(GDBColumnKey(kGDBDouble, &d, &key));
  float asFloat = 1.5f;
  EXPECT_EQ(std::memcmp(&key, &asFloat, 4), 0);
  ASSERT_TRUE(GDBColumnKey(kGDBDouble, &huge, &key));  // out of float range: infinity
  float inf;
  std::memcpy(&inf, &key, 4);
  EXPECT_TRUE(std::isinf(inf));
  EXPECT_FALSE(GDBColumnKey(16, &d, &key));
  EXPECT_FALSE(GDBColumnKey(0, &d, &key));
}

// The limit holds for tables open at one time: closing any one makes room for the name that was
// just refused.
TEST_F(GDBTest, EleventhOpenTableIsRefused) {
  Define();
  std::vector<GDBTable*> open;
  for (int i = 0; i < kGDBMaxTables; ++i) {
    open.push_back(Open("t" + std::to_string(i)));
    ASSERT_NE(open.back(), nullptr) << i;
  }
  Messages();
  EXPECT_EQ(Open("t10"), nullptr);
  EXPECT_EQ(Errors(), std::vector<int>{-385});
  EXPECT_TRUE(GDBTableClose(open[3]));
  GDBTable* again = Open("t10");
  EXPECT_NE(again, nullptr);
  // The new table takes the closed one's place in the list, so the loop at the end closes each
  // open table once and does not use the old pointer again.
  open[3] = again;
  EXPECT_EQ(GDBTableFind(Path("T10").c_str()), again);  // names compare without case
  EXPECT_EQ(GDBTableFind("t10"), nullptr);              // and as given, directory and all
  for (GDBTable* t : open) GDBTableClose(t);
}

TEST_F(GDBTest, OpenRefusesBadDefinitions) {
  Define();
  // Ends at 20 + 16 = 36, past the 32 bytes of the row.
  GDBColumnDef outside[] = {{"Wide", 20, 16, kGDBStr, 0}};
  GDBColumnDef badType[] = {{"Odd", 0, 4, 99, 0}};
  // Two bytes are too few for a four-byte integer.
  GDBColumnDef narrow[] = {{"Num", 0, 2, kGDBInt, 0}};
  struct Case {
    std::int32_t rowSize;
    const GDBColumnDef* cols;
    int count;
  } cases[] = {
      {3, cols_, 0},
      {32, outside, 1},
      {32, badType, 1},
      {32, narrow, 1},
      {32, cols_, 101},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Inside the loop, so that each case must report exactly one error of its own.
    Messages();
    EXPECT_EQ(GDBTableOpen(Path("bad").c_str(), cases[i].rowSize, kGDBTemporary, cases[i].cols, cases[i].count), nullptr)
        << "case " << i;
    EXPECT_EQ(Errors(), std::vector<int>{-357}) << "case " << i;
  }
}

// Uniqueness follows the column's type: Name compares without case, so "Laser1" collides with
// "laser1". The refused add must leave neither a row nor an index entry behind.
TEST_F(GDBTest, UniqueValueTwiceIsRefused) {
  Define(kGDBUnique);
  GDBTable* t = Open("u.tmp");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Add(t, MakeRow("laser1", 1)), 1);
  EXPECT_EQ(Add(t, MakeRow("LASER2", 2)), 2);
  Messages();
  EXPECT_EQ(Add(t, MakeRow("Laser1", 3)), 0);  // equal without case
  EXPECT_EQ(Errors(), std::vector<int>{-370});
  EXPECT_EQ(GDBRowCount(t), 2);
  EXPECT_EQ(Find(t, 1, "LASER1"), std::vector<std::int32_t>{1});
  EXPECT_EQ(Add(t, MakeRow("laser3", 3)), 3);  // the refused row's number is given again
  GDBTableClose(t);
}

// A column with flag 1 has its index next to the table file; both go with a temporary
// table.
TEST_F(GDBTest, IndexFileBesideTheTable) {
  // Flags go to columns 1 and 3 and not to 2. The index file takes the table's name with the
  // extension replaced by "i" and the column number in two digits, so i01 and i03 appear and i02
  // does not.
  Define(kGDBIndexAtOpen, 0, kGDBIndexAtOpen);
  GDBTable* t = Open("jobs.tmp");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(std::filesystem::exists(Path("jobs.tmp")));
  EXPECT_TRUE(std::filesystem::exists(Path("jobs.i01")));
  EXPECT_TRUE(std::filesystem::exists(Path("jobs.i03")));
  EXPECT_FALSE(std::filesystem::exists(Path("jobs.i02")));
  Add(t, MakeRow("a", 1));
  GDBTableClose(t);
  // rfind with position 0 matches only at the start, so this lists any file whose name begins with
  // "jobs".
  EXPECT_EQ(FilesMatching([](const std::string& n) { return n.rfind("jobs", 0) == 0; }), std::vector<std::string>{});
  // Without an extension the index name is appended.
  t = Open("noext");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(std::filesystem::exists(Path("noext.i01")));
  GDBTableClose(t);
}

// Name and Tag hold the same text in each row, so any difference between the two results comes
// from the column type alone.
TEST_F(GDBTest, StringColumnsWithAndWithoutCase) {
  Define();
  GDBTable* t = Open("s.tmp");
  ASSERT_NE(t, nullptr);
  Add(t, MakeRow("abc", 1, "abc"));
  Add(t, MakeRow("zzz", 2, "zzz"));
  Add(t, MakeRow("ABC", 3, "ABC"));
  Add(t, MakeRow("abc", 4, "abc"));
  // Type 14: abc and ABC are one value, listed in row order.
  EXPECT_EQ(Find(t, 1, "abc"), (std::vector<std::int32_t>{1, 3, 4}));
  // Type 13: they differ.
  EXPECT_EQ(Find(t, 3, "abc"), (std::vector<std::int32_t>{1, 4}));
  EXPECT_EQ(Find(t, 3, "ABC"), (std::vector<std::int32_t>{3}));
  // True string order for the whole index.
  EXPECT_EQ(Find(t, 1, nullptr, false), (std::vector<std::int32_t>{1, 3, 4, 2}));
  // 'A' is 0x41 and 'a' is 0x61, so row 3 leads here, while in the column without case it stands
  // between rows 1 and 4 by its row number.
  EXPECT_EQ(Find(t, 3, nullptr, false), (std::vector<std::int32_t>{3, 1, 4, 2}));  // "ABC" < "abc"
  GDBTableClose(t);
}

// An update has to take the old value out of each index as well as put the new one in; otherwise
// "first" or 10 would still lead to row 1, and the unique code 10 could not be given to row 2.
TEST_F(GDBTest, UpdateMovesEveryChangedEntry) {
  Define(kGDBIndexAtOpen, kGDBIndexAtOpen | kGDBUnique);
  GDBTable* t = Open("upd.tmp");
  ASSERT_NE(t, nullptr);
  Add(t, MakeRow("first", 10));
  Add(t, MakeRow("second", 20));
  // The cast gives the temporary row an address that can be passed; the row lives until the end of
  // the full expression, so it outlasts the call.
  ASSERT_TRUE(GDBRowUpdate(t, 1, &static_cast<const TestRow&>(MakeRow("renamed", 11))));
  std::int32_t c10 = 10, c11 = 11;
  EXPECT_EQ(Find(t, 1, "renamed"), std::vector<std::int32_t>{1});
  EXPECT_EQ(Find(t, 2, &c11), std::vector<std::int32_t>{1});
  EXPECT_EQ(Find(t, 1, "first"), std::vector<std::int32_t>{});
  EXPECT_EQ(Find(t, 2, &c10), std::vector<std::int32_t>{});
  TestRow back;
  ASSERT_TRUE(GDBRowGet(t, 1, &back));
  EXPECT_STREQ(back.name, "renamed");
  // A value now free can be taken by another row.
  EXPECT_TRUE(GDBRowUpdate(t, 2, &static_cast<const TestRow&>(MakeRow("second", 10))));
  EXPECT_EQ(Find(t, 2, &c10), std::vector<std::int32_t>{2});
  EXPECT_FALSE(GDBRowUpdate(t, 3, &back));  // no such row
  GDBTableClose(t);
}

// An update over several indexes happens wholly or not at all. The new name "uno" is free and only
// the code 2 is taken, yet the name's index must also end up as it was.
TEST_F(GDBTest, FailedUpdateKeepsTheOldRowAndEntries) {
  Define(kGDBIndexAtOpen, kGDBIndexAtOpen | kGDBUnique);
  GDBTable* t = Open("keep.tmp");
  Add(t, MakeRow("one", 1));
  Add(t, MakeRow("two", 2));
  Messages();
  // Both columns change; the second collides with row 2's code.
  EXPECT_FALSE(GDBRowUpdate(t, 1, &static_cast<const TestRow&>(MakeRow("uno", 2))));
  EXPECT_EQ(Errors(), std::vector<int>{-370});
  std::int32_t c1 = 1, c2 = 2;
  // Old values must still be found and new ones not, and code 2 must lead to row 2 alone, without
  // a second entry for row 1.
  EXPECT_EQ(Find(t, 1, "one"), std::vector<std::int32_t>{1});
  EXPECT_EQ(Find(t, 1, "uno"), std::vector<std::int32_t>{});
  EXPECT_EQ(Find(t, 2, &c1), std::vector<std::int32_t>{1});
  EXPECT_EQ(Find(t, 2, &c2), std::vector<std::int32_t>{2});
  TestRow back;
  ASSERT_TRUE(GDBRowGet(t, 1, &back));
  EXPECT_STREQ(back.name, "one");
  GDBTableClose(t);
}

// The hook's arguments have no room for a caller's data, so the tests tell it through these two
// globals which file and record to fail. They are set before the hook goes in.
std::string g_failFile;
std::int32_t g_failRecord = -1;
// Returning true makes the access fail. The file name is compared too, because record numbers
// repeat from file to file: a failure in rb.tmp must leave the writes to its index files alone.
bool FailOneWrite(const VList* vl, bool write, std::int32_t record) {
  return write && record == g_failRecord && g_failFile == VLName(vl);
}

// A row or row-count write that fails takes back what the operation did so far.
TEST_F(GDBTest, RecordWriteFailureRollsBack) {
  Define(kGDBIndexAtOpen | kGDBUnique, kGDBIndexAtOpen);
  GDBTable* t = Open("rb.tmp");
  ASSERT_NE(t, nullptr);
  Add(t, MakeRow("kept", 1));
  g_failFile = Path("rb.tmp");
  struct Case {
    std::int32_t record;  // the write that fails: 0 the row count, 2 the new row
  } cases[] = {{0}, {2}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    g_failRecord = cases[i].record;
    // The hook is in place for this one add only, so the lookups below run on working files.
    VLSetFaultHook(FailOneWrite);
    Messages();
    EXPECT_EQ(Add(t, MakeRow("new", 2)), 0) << "case " << i;
    VLSetFaultHook(nullptr);
    std::vector<int> errors = Errors();
    // Asks only that -357 is among the errors, not that it is the only one.
    EXPECT_NE(std::find(errors.begin(), errors.end(), -357), errors.end()) << "case " << i;
    EXPECT_EQ(GDBRowCount(t), 1) << "case " << i;
    std::int32_t two = 2;
    EXPECT_EQ(Find(t, 1, "new"), std::vector<std::int32_t>{}) << "case " << i;
    EXPECT_EQ(Find(t, 2, &two), std::vector<std::int32_t>{}) << "case " << i;
  }
  // The same unique name goes in now and gets number 2, which shows that the failed tries left no
  // index entry and used up no row number.
  EXPECT_EQ(Add(t, MakeRow("new", 2)), 2);
  // An update whose row write fails keeps the old row and its entries.
  g_failRecord = 1;
  VLSetFaultHook(FailOneWrite);
  EXPECT_FALSE(GDBRowUpdate(t, 1, &static_cast<const TestRow&>(MakeRow("changed", 7))));
  VLSetFaultHook(nullptr);
  std::int32_t one = 1;
  EXPECT_EQ(Find(t, 1, "kept"), std::vector<std::int32_t>{1});
  EXPECT_EQ(Find(t, 2, &one), std::vector<std::int32_t>{1});
  EXPECT_EQ(Find(t, 1, "changed"), std::vector<std::int32_t>{});
  GDBTableClose(t);
}

// Column names are looked up without case but given back as they were defined. An unknown name
// yields -1 with an error, a number past the last column yields null.
TEST_F(GDBTest, ColumnsByName) {
  GDBColumnDef cols[] = {{"Deleted", 0, 1, kGDBChar, 0}, {"Comment", 1, 20, kGDBStrNC, 0}};
  GDBTable* t = GDBTableOpen(Path("c.tmp").c_str(), 24, kGDBTemporary, cols, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GDBColumnIndex(t, "comment"), 1);
  EXPECT_STREQ(GDBColumnName(t, 1), "Comment");
  EXPECT_EQ(GDBColumnName(t, 2), nullptr);
  Messages();
  EXPECT_EQ(GDBColumnIndex(t, "Remark"), -1);
  EXPECT_NE(LogText().find("has no column named Remark"), std::string::npos);
  EXPECT_EQ(Errors(), std::vector<int>{-374});
  Messages();
  // The table has two columns, so number 5 does not exist. This and the repeated add below make up
  // the two errors expected.
  EXPECT_FALSE(GDBIndexAdd(t, 5, 3));
  EXPECT_TRUE(GDBIndexAdd(t, 1, 3));
  EXPECT_FALSE(GDBIndexAdd(t, 1, 3));  // already there
  EXPECT_EQ(Errors(), (std::vector<int>{-357, -357}));
  GDBTableInfoRecord info;
  ASSERT_EQ(GDBTableInfo(t, &info), &info);
  EXPECT_EQ(info.name, Path("c.tmp"));
  EXPECT_FALSE(info.changed);
  GDBTableClose(t);
}

// With one row, 2 lies past the end and 0 before the start, as rows count from 1. Both are refused
// without an error being logged.
TEST_F(GDBTest, RowGetOutsideTheRows) {
  Define();
  GDBTable* t = Open("g.tmp");
  Add(t, MakeRow("a", 1));
  TestRow r;
  Messages();
  EXPECT_TRUE(GDBRowGet(t, 1, &r));
  EXPECT_FALSE(GDBRowGet(t, 2, &r));
  EXPECT_FALSE(GDBRowGet(t, 0, &r));
  EXPECT_EQ(Errors(), std::vector<int>{});
  GDBTableClose(t);
}

// Fails reads only, so rows can still be written while it is in place.
bool FailReadsOfRecord2(const VList* vl, bool write, std::int32_t record) {
  return !write && record == 2 && g_failFile == VLName(vl);
}

// An index built on demand is complete or not there: a row that cannot be read fails it.
TEST_F(GDBTest, IndexBuildFailsOnAnUnreadableRow) {
  Define();
  GDBTable* t = Open("ix.tmp");
  for (int i = 0; i < 3; ++i) Add(t, MakeRow("same", i));
  g_failFile = Path("ix.tmp");
  VLSetFaultHook(FailReadsOfRecord2);
  // Define() asked for no index, so this query has to build one from the three rows and stops at
  // the second. A half-built index left in place would make later queries miss rows without a
  // word.
  EXPECT_EQ(GDBQueryStart(t, 1, "same", true), nullptr);
  VLSetFaultHook(nullptr);
  EXPECT_FALSE(GDBHasIndex(t, 1));
  // With reads working again the index is built afresh and holds all three rows.
  EXPECT_EQ(Find(t, 1, "same"), (std::vector<std::int32_t>{1, 2, 3}));
  GDBTableClose(t);
}

// A table kept on disk comes back with its rows; an index file that went missing is
// made again and filled.
TEST_F(GDBTest, KeptTableReopens) {
  Define(kGDBIndexAtOpen);
  // Without kGDBTemporary the files outlive the close. The second open passes kGDBCreate again and
  // still finds the 50 rows, so the flag does not empty a table that exists.
  GDBTable* t = Open("kept.dat", kGDBCreate);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 50; ++i) Add(t, MakeRow(("n" + std::to_string(i)).c_str(), i));
  EXPECT_TRUE(GDBFlush(t));
  GDBTableClose(t);
  EXPECT_TRUE(std::filesystem::exists(Path("kept.i01")));
  std::filesystem::remove(Path("kept.i01"));
  t = Open("kept.dat", kGDBCreate);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GDBRowCount(t), 50);
  // "n42" was the 43rd row added, as i starts at 0. Finding it by name also shows that the removed
  // index was filled again from the rows.
  EXPECT_EQ(Find(t, 1, "N42"), std::vector<std::int32_t>{43});
  EXPECT_TRUE(GDBIndexDrop(t, 1));
  EXPECT_FALSE(std::filesystem::exists(Path("kept.i01")));
  GDBTableClose(t);
  EXPECT_TRUE(std::filesystem::exists(Path("kept.dat")));
}

TEST_F(GDBTest, TempPathTakesRelativeNames) {
  Define();
  std::filesystem::create_directory(Path("sub"));
  GDBSetTempPath(Path("sub").c_str());
  GDBTable* t = GDBTableOpen("inside.tmp", sizeof(TestRow), kGDBTemporary, cols_, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(std::filesystem::exists(Path("sub/inside.tmp")));
  GDBTableClose(t);
  // The path is set for no table in particular, so it is put back here rather than left to later
  // tests.
  GDBSetTempPath(nullptr);
}

// Gets two pointers and no length, so the 3 must stay equal to the width of the Bytes column
// below. memcmp compares the bytes as unsigned, the first one counting most.
int CompareBytes(const void* a, const void* b) { return std::memcmp(a, b, 3); }

TEST_F(GDBTest, DoubleAndBinaryColumns) {
  struct Row {
    double value;
    unsigned char bytes[3];
  };
  GDBColumnDef cols[] = {{"Value", 0, 8, kGDBDouble, 0}, {"Bytes", 8, 3, kGDBBinary, 0, CompareBytes}};
  GDBTable* t = GDBTableOpen(Path("d.tmp").c_str(), sizeof(Row), kGDBTemporary, cols, 2);
  ASSERT_NE(t, nullptr);
  // 1.0000001 and 1.0000002 share a float key; the doubles settle it.
  Row rows[] = {{1.0000002, {3, 0, 0}}, {-4.0, {1, 2, 3}}, {1.0000001, {1, 2, 2}}, {100.0, {0, 9, 9}}};
  for (const Row& r : rows) GDBRowAdd(t, &r, kGDBAppend);
  // By value: -4.0 in row 2, 1.0000001 in row 3, 1.0000002 in row 1, 100.0 in row 4.
  EXPECT_EQ(Find(t, 0, nullptr, false), (std::vector<std::int32_t>{2, 3, 1, 4}));
  // Rows 3 and 2 agree in 1, 2 and differ only in the last byte, 2 against 3, so all three bytes
  // must be compared to get this order.
  EXPECT_EQ(Find(t, 1, nullptr, false), (std::vector<std::int32_t>{4, 3, 2, 1}));
  double exact = 1.0000001;
  EXPECT_EQ(Find(t, 0, &exact), std::vector<std::int32_t>{3});
  GDBTableClose(t);
}

// Every operation leaves its line in the trace, in the formats of the trace file.
TEST_F(GDBTest, TraceLines) {
  // Has to come before the open, whose TableOpen line is the first one expected.
  WriteIni("[Debug]\nGDBTraceFile=" + Path("gdb.trc") + "\n");
  Define(0, kGDBUnique);
  // The trace repeats the name as given, so a bare "tr" keeps the test's directory out of the
  // expected text.
  GDBTable* t = GDBTableOpen("tr", sizeof(TestRow), kGDBTemporary, cols_, 4);
  ASSERT_NE(t, nullptr);
  Add(t, MakeRow("a \"q\"", 5, "t"));
  TestRow r;
  GDBRowGet(t, 1, &r);
  std::int32_t five = 5;
  GDBQuery* q = GDBQueryStart(t, 2, &five, true);
  GDBQueryNext(q);
  GDBQueryStop(q);
  GDBTableClose(t);
  GDBTraceClose();
  // Flag is a char column and is written as a number, so 'F' shows as 70. Strings stand in quotes,
  // with each quote inside them doubled. Any change to the trace format has to be made in this
  // text too.
  EXPECT_EQ(ReadFile(Path("gdb.trc")),
            "TableOpen tr 32 1 4 1\n"
            "ColumnDef 0 Flag 0 1 7 0\n"
            "ColumnDef 1 Name 1 16 14 0\n"
            "ColumnDef 2 Code 20 4 3 2\n"
            "ColumnDef 3 Tag 24 8 13 0\n"
            "RowAdd tr 16 1\n"
            "Column Flag 70\n"
            "Column Name \"a \"\"q\"\"\"\n"
            "Column Code 5\n"
            "Column Tag \"t\"\n"
            "RowGet tr 1 1\n"
            "Column Flag 70\n"
            "Column Name \"a \"\"q\"\"\"\n"
            "Column Code 5\n"
            "Column Tag \"t\"\n"
            "QueryStart tr Code 5 1 1\n"
            "QueryCurrent 1 1\n"
            "QueryCurrent 1 1\n"
            "QueryNext 1 1\n"
            "QueryStop 1\n"
            "TableClose tr 1\n");
}

}  // namespace
