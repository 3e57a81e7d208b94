// The macro and font status table: the file read back as written (the current and the
// older layout), and the choice of what leaves printer memory for a new macro.
#include "printagent/drivers/macro_status.h"
#include "printagent/drivers/tests/driver_fixture.h"

namespace {

using drivers::MacroStatusEntry;
using drivers::MacroStatusList;

class MacroStatus : public DriverTest {};

MacroStatusEntry MacroEntryOf(int32_t n, char storage, const std::string& name, const std::string& stamp, int32_t size) {
  MacroStatusEntry e;
  e.number = n;
  e.kind = 'J';
  e.storage = storage;
  e.name = name;
  e.timestamp = stamp;
  e.size = size;
  return e;
}

MacroStatusEntry FontEntryOf(int32_t n, char storage, int32_t size) {
  MacroStatusEntry e = MacroEntryOf(n, storage, "Courier", "FNT", size);
  e.kind = 'F';
  e.secondNumber = 7;
  e.note = storage == 'F' ? "[]" : "X";
  return e;
}

std::string TableLines() {
  std::string s;
  for (const MacroStatusEntry& e : MacroStatusList())
    s += std::to_string(e.number) + e.kind + e.storage + "|" + e.name + "|" + e.timestamp + "|" +
         std::to_string(e.page) + "|" + std::to_string(e.size) + "|" + e.note + ";";
  return s;
}

TEST_F(MacroStatus, FilesReadBackAsWritten) {
  struct Case {
    std::string file;  // as found on disk
    std::string read;  // the list, one entry per ";"
    std::string written;
  } cases[] = {
      {"Vorlane Macro&Font Status Table version 2\n", "", "Vorlane Macro&Font Status Table version 2\n"},
      // CR LF lines, a font in flash, a font in memory with its note, a font of another
      // storage letter (dropped on writing) and a line that ends the table.
      {"Vorlane Macro&Font Status Table version 2\r\n1 JM inv.mdf 202612170930 0 30000\r\n"
       "5 FF Courier 7 FNT 0 100\r\n6 FM Arial 7 FNT 0 200 X\r\n8 FZ whatever\r\nbad line\r\n9 JP x y 0 1\r\n",
       "1JM|inv.mdf|202612170930|0|30000|[];5FF|Courier|FNT|0|100|[];6FM|Arial|FNT|0|200|X;8FZ|||0|0|[];",
       "Vorlane Macro&Font Status Table version 2\n1 JM inv.mdf 202612170930 0 30000\n5 FF Courier 7 FNT 0 100\n"
       "6 FM Arial 7 FNT 0 200 X\n"},
      // The older layout: its first line is passed over.
      {"anything\n3 P old.mdf 111111111111 2 512\n", "3JP|old.mdf|111111111111|2|512|[];",
       "Vorlane Macro&Font Status Table version 2\n3 JP old.mdf 111111111111 2 512\n"},
      // Blanks and per cents in names survive; a long timestamp and note are cut.
      {"Vorlane Macro&Font Status Table version 2\n4 JM my%20form%25.mdf 1234567890123456789 1 9\n"
       "6 FJ Arial 7 FNT 0 200 XYZ\n",
       "4JM|my form%.mdf|123456789012345|1|9|[];6FJ|Arial|FNT|0|200|XY;",
       "Vorlane Macro&Font Status Table version 2\n4 JM my%20form%25.mdf 123456789012345 1 9\n"
       "6 FJ Arial 7 FNT 0 200 XY\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = Write("t.mst", cases[i].file);
    ASSERT_EQ(drivers::MstRead(path), 0) << "case " << i;
    EXPECT_EQ(TableLines(), cases[i].read) << "case " << i;
    ASSERT_EQ(drivers::MstWrite(path), 0) << "case " << i;
    EXPECT_TRUE(MacroStatusList().empty()) << "case " << i;
    EXPECT_EQ(Read(path), cases[i].written) << "case " << i;
  }
  // No file is an empty table; a table that cannot be written is -195.
  EXPECT_EQ(drivers::MstRead(Path("none.mst")), 0);
  EXPECT_TRUE(MacroStatusList().empty());
  EXPECT_EQ(drivers::MstWrite(Path("no-dir/t.mst")), -195);
  EXPECT_TRUE(Reported(-195));
}

TEST_F(MacroStatus, FindAndRemoveSkipFontsInFlash) {
  ASSERT_EQ(drivers::MstAdd(FontEntryOf(4, 'F', 10)), 0);
  ASSERT_EQ(drivers::MstAdd(MacroEntryOf(4, 'M', "a", "t", 20)), 0);
  const auto found = drivers::MstFind(4);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->kind, 'J');
  drivers::MstRemove(4);
  EXPECT_FALSE(drivers::MstFind(4));
  EXPECT_EQ(MacroStatusList().size(), 1u);  // the flash font stays
}

TEST_F(MacroStatus, EvictionChoosesInTheTablesOrder) {
  struct Case {
    std::vector<MacroStatusEntry> table;
    int64_t size;
    bool fonts;
    int32_t victim;
    int result;
  } cases[] = {
      // Used 80000 + 20000 is not below the quota: the 30000 one (the smallest big enough).
      {{MacroEntryOf(1, 'M', "a", "t1", 30000), MacroEntryOf(2, 'M', "b", "t2", 50000)}, 20000, true, 1, 0},
      // 60000: none is big enough, so the largest of the smaller ones.
      {{MacroEntryOf(1, 'M', "a", "t1", 30000), MacroEntryOf(2, 'M', "b", "t2", 50000)}, 60000, true, 2, 0},
      {{MacroEntryOf(1, 'M', "a", "t1", 30000)}, 20000, true, -1, 0},  // fits
      // Ties: the one nearer the start.
      {{MacroEntryOf(1, 'M', "a", "t1", 40000), MacroEntryOf(2, 'M', "b", "t2", 40000), MacroEntryOf(3, 'M', "c", "t3", 40000)},
       30000, true, 1, 0},
      // The current form (same name, or same timestamp) is never chosen; P entries take
      // no memory and are no candidates.
      {{MacroEntryOf(1, 'M', "inv", "x", 50000), MacroEntryOf(2, 'M', "y", "now", 40000), MacroEntryOf(3, 'P', "z", "z", 90000)}, 20000,
       true, -196, -196},
      // Fonts in memory are candidates only where they can be deleted.
      {{FontEntryOf(9, 'M', 90000)}, 20000, true, 9, 0},
      {{FontEntryOf(9, 'M', 90000)}, 20000, false, -196, -196},
      {{}, 100001, true, -1, -196},  // larger than the quota
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MacroStatusList() = cases[i].table;
    int32_t victim = 0;
    const int r = drivers::ChooseEviction(cases[i].size, 100000, "inv", "now", cases[i].fonts, victim);
    EXPECT_EQ(r, cases[i].result) << "case " << i;
    if (r == 0) {
      EXPECT_EQ(victim, cases[i].victim) << "case " << i;
    }
  }
}

}  // namespace
