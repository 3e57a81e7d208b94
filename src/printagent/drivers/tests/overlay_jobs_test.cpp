// Jobs of the built qvmerge with overlays kept in the printer: managed macros reused by
// later jobs through the status table and evicted in its order, a disk download, agents
// sharing one table, and ^page with its tray and duplex options. The PCL streams are read
// back by the test's own checker, which follows the macros the printer holds.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>

#include "port/process.h"
#include "printagent/drivers/macro_status.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/pcl_stream_check.h"

namespace {

// Each overlay: a rule along the top, padded with blanks.
const std::string kRule = "\x1b*p75x75Y\x1b*c2400a3b0P";

// A PCL 5 form of two pages whose overlays are size bytes each, with its own timestamp.
std::string PclOverlayForm(int macro, std::size_t size, const std::string& timestamp) {
  MdfSpec s;
  s.description = true;
  s.formName = "Invoice";
  s.deviceType = 1;
  s.xdpi = s.ydpi = 300;
  s.macronum = macro;
  s.library = true;
  s.prologue = "\x1b" "E";
  s.pageEnd = "\x0c";
  for (int i = 0; i < 2; ++i) {
    MdfPageSpec p;
    p.content = kRule + std::string(size - kRule.size(), ' ');
    p.layout = "0 0 2550 3300 2550 3300";
    p.fields = {{i == 0 ? "Name" : "City", "300 600 30 1 1 0 0 0 0"}};
    p.name = i == 0 ? "Front" : "Summary";
    s.pages.push_back(p);
  }
  MdfFontSpec none;
  MdfFontSpec courier;
  courier.numbers = "0 50 30 0 2 0";
  courier.descriptor = "\x1b(10U\x1b(s0p10h12v0s0b3T";
  s.fonts = {none, courier};
  FormTexts t;
  t.epilogue = "\x1b" "E";
  t.macroBegin = "\x1b&f%dY\x1b&f0X";
  t.macroEnd = "\x1b&f1X";
  std::string file = BuildDriverForm(s, t);
  file.replace(8, 12, timestamp);
  return file;
}

class OverlayJobs : public DriverTest {
 protected:
  // The program's INI with the given lines in [Printer] (and in [Options]).
  std::string Ini(const std::string& name, const std::string& printer, const std::string& options = "") {
    std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
    for (const auto& [section, lines] : {std::pair{"[Printer]\n", printer}, std::pair{"[Options]\n", options}}) {
      const std::size_t at = ini.find(section);
      EXPECT_NE(at, std::string::npos);
      ini.insert(at + std::strlen(section), lines);
    }
    return Write(name, ini);
  }
  std::string Run(const std::string& form, const std::string& ini, const std::string& out) {
    EXPECT_EQ(RunQvMerge({form, "job.dat", "-z" + Path(out)}, ini), 0) << Read(Path("qvmerge.log"));
    return Read(Path(out));
  }
};

constexpr const char* kData = "^field Name\nOrvex\n^page 2\n^field City\nBern\n";

TEST_F(OverlayJobs, ManagedMacrosAreReusedAndEvicted) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << PclOverlayForm(1, 1000, "202612170001");
  std::ofstream(Path("big.mdf"), std::ios::binary) << PclOverlayForm(10, 1200, "202612170002");
  Write("job.dat", kData);
  const std::string table = Path("t.mst");
  const std::string common = "DownLoadForms=No\nManagedMemoryQuota=3300\nMacroStatusTable=" + table + "\n";
  const std::string inv = Ini("inv.ini", "StartingMacro=1M\n" + common);
  const std::string big = Ini("big.ini", "StartingMacro=10M\n" + common);
  // Run 1 defines both overlays; runs 2 and 3 only call them.
  std::set<int> resident;
  for (int run = 1; run <= 3; ++run) {
    const PCLCheck check = CheckPCLStream(Run("inv", inv, "inv.pcl"), resident);
    EXPECT_TRUE(check.problems.empty()) << "run " << run << ": " << check.problems.front();
    EXPECT_EQ(check.count("&f0X"), run == 1 ? 2 : 0) << "run " << run;
    EXPECT_EQ(check.count("&f2X"), 2) << "run " << run;
    EXPECT_EQ(check.count("*c2400A"), run == 1 ? 2 : 0) << "run " << run;
    // The text: the overlays' padding where they are defined, then the two pages.
    EXPECT_EQ(check.text, std::string(run == 1 ? 2 * (1000 - kRule.size()) : 0, ' ') + "Orvex\x0c" "Bern\x0c") << "run " << run;
    resident = check.macros;
  }
  EXPECT_EQ(Read(table), "Vorlane Macro&Font Status Table version 2\n1 JM inv.mdf 202612170001 0 1000\n"
                         "2 JM inv.mdf 202612170001 1 1000\n");
  // The larger form needs room: 1 and then 2 leave, each deleted before the download.
  const std::string bigOut = Run("big", big, "big.pcl");
  const PCLCheck check = CheckPCLStream(bigOut, resident);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  const std::size_t d1 = bigOut.find("\x1b&f1y8X"), d2 = bigOut.find("\x1b&f2y8X");
  const std::size_t def11 = bigOut.find("\x1b&f11Y\x1b&f0X");
  ASSERT_NE(d1, std::string::npos);
  ASSERT_NE(d2, std::string::npos);
  EXPECT_LT(d1, d2);
  EXPECT_LT(d2, def11);
  EXPECT_EQ(check.macros, (std::set<int>{10, 11}));
  EXPECT_EQ(Read(table), "Vorlane Macro&Font Status Table version 2\n10 JM big.mdf 202612170002 0 1200\n"
                         "11 JM big.mdf 202612170002 1 1200\n");
}

TEST_F(OverlayJobs, DiskOverlaysGoThroughThePrinterFileSystem) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << PclOverlayForm(3, 500, "202612170001");
  Write("job.dat", kData);
  const std::string out = Run("inv", Ini("disk.ini", "StartingMacro=3H\nHardDiskVolumeNumber=1\n"), "disk.pcl");
  const PCLCheck check = CheckPCLStream(out, {3, 4});  // the disk's macros, called by number
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_NE(out.find("@PJL FSMKDIR NAME=\"0:\\pcl\"\r\n@PJL FSMKDIR NAME=\"1:\\pcl\\macros\"\r\n"
                     "@PJL FSDOWNLOAD FORMAT:BINARY SIZE=500 NAME=\"1:\\pcl\\macros\\3\"\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("SIZE=500 NAME=\"1:\\pcl\\macros\\4\""), std::string::npos);
}

TEST_F(OverlayJobs, PageOptionsApplyOnce) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << PclOverlayForm(1, 100, "202612170001");
  Write("job.dat", "^field Name\nOrvex\n^page 2 TRAYIN 3 DUPLEX short\n^field City\nBern\n");
  const std::string out = Run("inv", Ini("p.ini", ""), "page.pcl");
  const PCLCheck check = CheckPCLStream(out);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_EQ(check.count("&l3H"), 1);
  EXPECT_EQ(check.count("&l2S"), 1);
  // Both come after the first page's form feed: they belong to page 2.
  const std::size_t feed = out.find('\x0c');
  EXPECT_GT(out.find("\x1b&l3H"), feed);
  EXPECT_GT(out.find("\x1b&l2S"), feed);
}

// The macros a PCL stream calls, in order.
std::string MacroCalls(const PCLCheck& check) {
  std::string calls, id;
  for (const PCLCommand& c : check.commands) {
    if (c.text.rfind("&f", 0) == 0 && c.text.back() == 'Y') id = c.text.substr(2, c.text.size() - 3);
    if (c.text == "&f2X") calls += (calls.empty() ? "" : " ") + id;
  }
  return calls;
}

TEST_F(OverlayJobs, PageCommandMoves) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << PclOverlayForm(1, 100, "202612170001");
  const std::string ini = Ini("p.ini", "", "JustInTimeMacros=No\n");
  struct Case {
    std::string data;
    std::string calls;  // the pages' macros called: 1 Front, 2 Summary
    int message;        // reported, or 0
  } cases[] = {
      {"^page 2\n^page -2\n^field City\nBern\n", "2", 0},  // -2 on page 2 stays
      {"^field Name\nOrvex\n^page 0\n^field Name\nX\n", "1", 107},
      // Options, then the next page: the form's repeat page, its first.
      {"^field Name\nOrvex\n^page TRAYIN 2\n^field Name\nBern\n", "1 1", 0},
      {"^page Summary\n^field City\nBern\n", "2", 0},  // the form starts at that page
      {"^field Name\nOrvex\n^page 1 SIDEWAYS\n", "1 1", 206},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Write("job.dat", cases[i].data);
    const PCLCheck check = CheckPCLStream(Run("inv", ini, "moves.pcl"));
    EXPECT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
    EXPECT_EQ(MacroCalls(check), cases[i].calls) << "case " << i;
    const std::string log = Read(Path("qvmerge.log"));
    if (cases[i].message != 0) {
      EXPECT_NE(log.find("[" + std::to_string(cases[i].message) + "]"), std::string::npos) << "case " << i << log;
    }
  }
}

// ^macro calls a macro the printer holds, through the page start of the language.
TEST_F(OverlayJobs, MacroCommandCallsAResidentMacro) {
  std::ofstream(Path("inv.mdf"), std::ios::binary) << PclOverlayForm(1, 100, "202612170001");
  Write("job.dat", "^field Name\nOrvex\n^macro 5\n");
  const PCLCheck check = CheckPCLStream(Run("inv", Ini("m.ini", "", "JustInTimeMacros=No\n"), "macro.pcl"), {5});
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_EQ(MacroCalls(check), "1 5");
}

// Eight agents on one table, then rounds in which one is killed at a random point: the
// table always reads, names each macro once and never holds more than the quota.
TEST_F(OverlayJobs, AgentsShareOneTable) {
  const std::string table = Path("t.mst");
  const std::string common = "DownLoadForms=No\nManagedMemoryQuota=2500\nMacroStatusTable=" + table + "\n";
  std::vector<std::string> inis;
  for (int k = 0; k < 4; ++k) {
    const std::string form = "f" + std::to_string(k);
    std::ofstream(Path(form + ".mdf"), std::ios::binary) << PclOverlayForm(1 + 2 * k, 600, "20261217000" + std::to_string(k));
    inis.push_back(Ini(form + ".ini", "StartingMacro=" + std::to_string(1 + 2 * k) + "M\n" + common));
  }
  Write("job.dat", kData);
  auto start = [&](int k, int n) {
    int error = 0;
    return port::Process::Spawn({std::string(QV_BIN_DIR) + "/qvmerge", "-j", "-arx" + Path("r" + std::to_string(n)),
                                 "-all" + Path("l" + std::to_string(n)), "-aii" + inis[static_cast<std::size_t>(k)],
                                 "f" + std::to_string(k), Path("job.dat"), "-z" + Path("o" + std::to_string(n))},
                                error);
  };
  auto checkTable = [&](const std::string& when) {
    ASSERT_EQ(drivers::MstRead(table), 0) << when;
    std::set<int> numbers;
    int64_t used = 0;
    for (const drivers::MacroStatusEntry& e : drivers::MacroStatusList()) {
      EXPECT_TRUE(numbers.insert(e.number).second) << when << ": macro " << e.number << " twice\n" << Read(table);
      if (e.storage == 'M') used += e.size;
    }
    EXPECT_LE(used, 2500) << when << "\n" << Read(table);
    EXPECT_EQ(Read(table).rfind("Vorlane Macro&Font Status Table version 2\n", 0), 0u) << when;
  };
  std::vector<port::Process> agents;
  for (int n = 0; n < 8; ++n) {
    std::optional<port::Process> p = start(n % 4, n);
    ASSERT_TRUE(p);
    agents.push_back(std::move(*p));
  }
  for (port::Process& p : agents) {
    ASSERT_TRUE(p.Wait(120000));
    EXPECT_EQ(p.Exit()->code, 0);
  }
  checkTable("after eight agents");
  std::mt19937 random(2112);
  for (int round = 0; round < 6; ++round) {
    std::optional<port::Process> victim = start(round % 4, 100 + round);
    std::optional<port::Process> other = start((round + 1) % 4, 200 + round);
    ASSERT_TRUE(victim && other);
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 40000)(random)));
    kill(victim->pid(), SIGKILL);
    ASSERT_TRUE(victim->Wait(60000));
    ASSERT_TRUE(other->Wait(120000));
    checkTable("round " + std::to_string(round));
  }
}

}  // namespace
