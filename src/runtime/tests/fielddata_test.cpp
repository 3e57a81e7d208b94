// The field-data reader's extensions on small files written by the test.
#include "runtime/fielddata.h"

#include "runtime/tests/runtime_fixture.h"

namespace {

using FieldDataTest = RuntimeTest;

// One result of FieldDataNextRecord: its return code and the three values it fills in. The
// defaulted comparison lets EXPECT_EQ compare whole vectors.
struct Record {
  int rc;
  std::string name, value;
  bool has;
  bool operator==(const Record&) const = default;
};

// Opens the file and collects records until code 0 comes without a field, which marks the end.
// Nonzero codes do not stop the loop, since form and eject records arrive that way; 20 rounds
// bound it if no end comes.
std::vector<Record> AllRecords(const std::string& file) {
  RspReaderOpen(file);
  std::vector<Record> out;
  for (int guard = 0; guard < 20; ++guard) {
    Record r{};
    r.rc = FieldDataNextRecord(r.name, r.value, r.has);
    out.push_back(r);
    if (r.rc == 0 && !r.has) break;
  }
  return out;
}

TEST_F(FieldDataTest, NextRecordGivesFormFieldsEjectThenEnd) {
  // The ^job line yields no record, the ^FORM keyword comes back in lower case, the two lines of
  // Name are joined by a newline, and the carriage returns around City are dropped.
  Write("d.dat", "^job INV\n^FORM inv.mdf\n^FIELD Name\nAda\nLovelace\n^FIELD City\r\nLondon\r\n^EJECT\n");
  const std::vector<Record> want = {
      {-608, "^form", "inv.mdf", false}, {0, "Name", "Ada\nLovelace", true}, {0, "City", "London", true},
      {-607, "", "", false},             {0, "", "", false},
  };
  EXPECT_EQ(AllRecords(Path("d.dat")), want);
  EXPECT_EQ(AllRecords(Path("missing.dat")).front().rc, -602);
}

TEST_F(FieldDataTest, JobFormAndFieldLookups) {
  struct Case {
    const char* text;
    const char* job;  // nullptr: none
    const char* form;
    const char* field;  // value of field "city"
  } const cases[] = {
      {"junk ^JOB payroll -p1\n^form f1.mdf\n^FIELD City\nParis\n", "payroll", "f1.mdf", "Paris"},
      {"^jobless x\n^Job\tq1\n^FIELD Other\n1\n", nullptr, nullptr, nullptr},
      {"^job a\n^FIELD CITY\nRome\n^FIELD City\nOslo\n", "a", nullptr, "Rome"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    RspReaderOpen(Write("c" + std::to_string(i), c.text));
    const std::string* job = FieldDataJobName();
    const std::string* form = FieldDataFormName();
    // Matches without regard to case and takes the first hit, so CITY with Rome wins over the
    // later City.
    const std::string* city = FieldDataGetField("city");
    EXPECT_EQ(job ? job->c_str() : "(none)", std::string(c.job ? c.job : "(none)")) << i;
    EXPECT_EQ(form ? form->c_str() : "(none)", std::string(c.form ? c.form : "(none)")) << i;
    EXPECT_EQ(city ? city->c_str() : "(none)", std::string(c.field ? c.field : "(none)")) << i;
  }
}

TEST_F(FieldDataTest, ScanFollowsIncludesTenDeepAndStops) {
  // f0 includes f1 ... f11, each one line of its own number.
  for (int i = 0; i < 12; ++i)
    Write("f" + std::to_string(i), std::to_string(i) + "\n" + (i < 11 ? "^file f" + std::to_string(i + 1) + "\n" : ""));
  std::string seen;
  // The comma makes the callback append the line and then return true to go on. Ten files are
  // read, f0 to f9; the include of f10 is passed over without an error code.
  EXPECT_EQ(FieldDataScan(Path("f0"), [&](const std::string& l) { return seen += l, true; }), 0);
  EXPECT_EQ(seen, "0123456789");
  // A stop inside an include ends the whole scan.
  seen.clear();
  // Appends before testing, so the line that stops the scan is still in seen.
  EXPECT_EQ(FieldDataScan(Path("f0"), [&](const std::string& l) { return seen += l, l != "3"; }), 0);
  EXPECT_EQ(seen, "0123");
  EXPECT_EQ(FieldDataForEachLine(nullptr), -1);
  Write("bad", "a\n^file nothere\nb\n");
  // A missing include ends the scan with -602, the code a missing top-level file gives as well.
  EXPECT_EQ(FieldDataScan(Path("bad"), [](const std::string&) { return true; }), -602);
}

TEST_F(FieldDataTest, IncludeOutsideTrustedDirectoriesIsRefused) {
  std::filesystem::create_directory(Path("in"));
  Write("secret", "password\n");
  Write("in/d.dat", "^FIELD A\nx\n^file ../secret\ny\n");
  RspReaderOpen(Path("in/d.dat"));
  const std::string* a = FieldDataGetField("A");
  ASSERT_NE(a, nullptr);
  // The refused include adds no text and does not end the value, so y follows x.
  EXPECT_EQ(*a, "x\ny");
}

TEST_F(FieldDataTest, LongLinesAreReadWhole) {
  // A value line longer than any buffer of old: its part after 1,279 characters begins
  // with '^' and must not start a field.
  const std::string longLine = std::string(1279, 'v') + "^FIELD Forged";
  Write("l.dat", "^FIELD Real\n" + longLine + "\n");
  RspReaderOpen(Path("l.dat"));
  std::vector<std::string> names;
  FieldDataForEachField([&](const std::string& n, const std::string& v) {
    names.push_back(n);
    EXPECT_EQ(v, longLine);
    return true;
  });
  // A line cut in two would add a second name, Forged.
  EXPECT_EQ(names, std::vector<std::string>{"Real"});
}

}  // namespace
