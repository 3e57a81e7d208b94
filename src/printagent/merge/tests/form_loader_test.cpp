#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "printagent/merge/form_loader.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/mdf_format.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/testing/mdf_builder.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

TEST(FormNumber, ParsesDecimalAndHexForms) {
  struct Case {
    std::string field;
    std::size_t width;
    int32_t want;
  } cases[] = {
      {"   300  ", 8, 300},
      {std::string("\xB0") + "000FFFF", 8, 65535},
      {"  -12", 5, -12},
      {"12345678", 4, 1234},  // never beyond the field
      {std::string("\x80") + "0000000", 8, 0},
      {"", 8, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string f = cases[i].field;
    f.resize(8, '\0');
    EXPECT_EQ(ParseMdfNumber(f.data(), cases[i].width), cases[i].want) << "case " << i;
  }
}

// The record numbers read without the C library read as strtol and strtod read them:
// value (a negative zero too), and where the next number starts.
TEST(FormNumber, RecordNumbersReadAsTheCLibraryReadsThem) {
  const char* cases[] = {
      "150 300 40 1 2 0 0 0 0", "  -12 7", "+5 x", "0", "-0 1", "007 1", "123456789 1",
      "1234567890 1",  // ten digits
      "99999999999999999999 1", "2.5 3", "1e3 2", "0x1A 2", "\t4 5", "- 5", "+", "", "12abc",
      "12\t3", "-2147483649 1", "3,5 1", "nan 1", "inf 1", "-",
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string text = cases[i];
    char* p = text.data();
    char* q = text.data();
    char* r = text.data();
    char* s = text.data();
    for (int n = 0; n < 3; ++n) {
      char* end = nullptr;
      const long want = std::strtol(q, &end, 10);
      q = end;
      EXPECT_EQ(MdfReadInteger(p), want) << "case " << i << " number " << n;
      EXPECT_EQ(p - text.data(), q - text.data()) << "case " << i << " number " << n;
      const double wantReal = std::strtod(s, &end);
      s = end;
      const double got = MdfReadReal(r);
      if (std::isnan(wantReal)) {
        EXPECT_TRUE(std::isnan(got)) << "case " << i << " number " << n;
      } else {
        EXPECT_EQ(got, wantReal) << "case " << i << " number " << n;
        EXPECT_EQ(std::signbit(got), std::signbit(wantReal)) << "case " << i << " number " << n;
      }
      EXPECT_EQ(r - text.data(), s - text.data()) << "case " << i << " number " << n;
    }
  }
}

TEST(FormNumber, DeviceTypeGivesOutputLanguage) {
  const int pairs[][2] = {{1, 0}, {2, 0}, {3, 2}, {4, 2}, {10, 1}, {11, 4}, {12, 5}, {16, 16}, {93, 93}, {7, 7}, {0, 0}, {94, 94}};
  for (const auto& p : pairs) EXPECT_EQ(OutputLanguageForDevice(p[0]), p[1]) << "device " << p[0];
}

class FormLoaderTest : public MergeTest {
 protected:
  std::string WriteForm(const std::string& bytes) {
    const std::string path = (std::filesystem::current_path() / "form.mdf").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(FormLoaderTest, LoadsHeaderPagesFontsAndFields) {
  MdfSpec s;
  s.deviceType = 2;
  s.fonts = {{}, {"0 40 25 0 2 1", "DL", "desc"}};
  s.pages = {{"PAGE1", {{"NAME", "100 200 2.5 3 1 0 5 0 0"}, {"", "1 2 1 1 -7 0 0 0 90"}}}, {"", {}}};
  const std::string path = WriteForm(BuildMdf(s));
  OutputHandle out = 7;
  ASSERT_EQ(LoadMdf(path.c_str(), out), 0) << LastMessage();
  const JobState& j = Job();
  EXPECT_EQ(j.OutputLanguage, 0);
  EXPECT_EQ(j.xdpi, 300);
  EXPECT_EQ(j.ydpi, 300);
  ASSERT_EQ(j.formpages.size(), 2u);
  const FormPage& p = j.formpages[0];
  EXPECT_EQ(p.originX, 75);
  EXPECT_EQ(p.originY, 75);
  EXPECT_EQ(p.printWidth, 2400);
  EXPECT_EQ(p.printHeight, 3075);
  EXPECT_EQ(p.dataSize, 5);
  ASSERT_EQ(j.regularFonts.size(), 2u);
  EXPECT_EQ(j.regularFonts[1].descriptor, "desc");
  EXPECT_EQ(j.regularFonts[1].downloadSize, 2);
  ASSERT_EQ(p.fields.size(), 2u);
  const FormField& f = p.fields[0];
  EXPECT_STREQ(StrPoolGet(f.nameId), "NAME");
  EXPECT_EQ(f.width, 62);  // 25 dots x 2.5 characters, truncated
  EXPECT_EQ(f.lineSpacing100, 4500);
  EXPECT_EQ(f.depth, 2 * 45 + 40);
  EXPECT_EQ(p.fields[1].nameId, 0);
  EXPECT_EQ(p.fields[1].font, 1);  // index 7 is beyond the two fonts
  EXPECT_EQ(LastMessage(), -155);
  EXPECT_EQ(j.mdf.prefixchar, '^');
}

// A form file is taken whole into memory when it is opened; a stream that cannot tell its
// size (a pipe) is refused, as the loader seeks about the form.
TEST_F(FormLoaderTest, OpensTheFormFileWhole) {
  std::string big(5000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::string other(big.rbegin(), big.rend());
  other += "tail";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  ::close(fds[1]);
  struct Case {
    std::string path;
    bool opens;
    std::string content;
  } cases[] = {
      {Write("whole.mdf", big), true, big},
      // Each copy is the file's own, whatever size the form read before it had.
      {Write("short.mdf", "xyz"), true, "xyz"},
      {Write("other.mdf", other), true, other},
      {Write("again.mdf", big), true, big},
      {Write("empty.mdf", ""), true, ""},
      {"/dev/null", true, ""},
      {"/dev/fd/" + std::to_string(fds[0]), false, ""},
      {Path("missing.mdf"), false, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(ImFopen(c.path.c_str(), "rb"), c.opens) << "case " << i;
    if (!c.opens) continue;
    EXPECT_EQ(ImFsize(), static_cast<int64_t>(c.content.size())) << "case " << i;
    EXPECT_TRUE(Job().loadedForm.inMemory) << "case " << i;
    std::string back(c.content.size() + 1, 'x');
    EXPECT_EQ(ImFread(back.data(), 1, back.size()), c.content.size()) << "case " << i;
    back.resize(c.content.size());
    EXPECT_EQ(back, c.content) << "case " << i;
    if (c.content.size() >= 2) {  // the tail again after a seek from the end
      ASSERT_EQ(ImFseek(-2, 2), 0) << "case " << i;
      char tail[2] = {};
      ASSERT_EQ(ImFread(tail, 1, 2), 2u) << "case " << i;
      EXPECT_EQ(std::string(tail, 2), c.content.substr(c.content.size() - 2)) << "case " << i;
    }
    ImFclose();
  }
  ::close(fds[0]);
  // The same file rewritten in place, its size and last-write time as they were: the
  // change time tells the copy kept from the last read from the file as it is now.
  const std::string again = cases[3].path;
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(again);
  ASSERT_TRUE(ImFopen(again.c_str(), "rb"));
  ImFclose();
  std::string changed = big;
  changed[100] = static_cast<char>(~changed[100]);
  {
    std::fstream f(again, std::ios::in | std::ios::out | std::ios::binary);
    f.write(changed.data(), static_cast<std::streamsize>(changed.size()));
  }
  std::filesystem::last_write_time(again, written);
  ASSERT_TRUE(ImFopen(again.c_str(), "rb"));
  std::string back(changed.size(), '\0');
  ASSERT_EQ(ImFread(back.data(), 1, back.size()), changed.size());
  EXPECT_EQ(back, changed);
  ImFclose();
}

// A form named in the form directory is read from the directory resolved at the job's
// start, as an entry of it; a link in it that leads outside is refused. When the
// directory's path is made to lead elsewhere during the job, a form is still read from
// the directory the job resolved, and nothing outside it is ever read.
TEST_F(FormLoaderTest, FormsAreReadFromTheResolvedFormDirectory) {
  namespace fs = std::filesystem;
  const fs::path forms = fs::current_path() / "forms";
  const fs::path outside = fs::current_path() / "outside";
  fs::create_directories(forms);
  fs::create_directories(outside);
  std::ofstream(forms / "a.mdf") << "inside";
  std::ofstream(outside / "a.mdf") << "outside";
  std::ofstream(outside / "c.mdf") << "outside";
  fs::create_symlink(outside / "c.mdf", forms / "out.mdf");
  fs::create_symlink(forms / "a.mdf", forms / "in.mdf");
  Job().active.zFormFilePath = forms.string();
  auto read = [](const char* name) {
    const std::string path = ResolveFormPath(name);
    if (path.empty()) return std::string("(refused)");
    if (!ImFopen(path.c_str(), "rb")) return std::string("(not opened)");
    std::string back(16, '\0');
    back.resize(ImFread(back.data(), 1, back.size()));
    ImFclose();
    return back;
  };
  EXPECT_EQ(read("a.mdf"), "inside");
  EXPECT_EQ(read("a.mdf"), "inside");  // the copy kept from the first read
  EXPECT_EQ(read("in.mdf"), "inside");
  EXPECT_EQ(read("out.mdf"), "(refused)");
  EXPECT_EQ(read("missing.mdf"), "(not opened)");
  fs::rename(forms, fs::current_path() / "forms.old");
  fs::create_directory_symlink(outside, forms);
  EXPECT_EQ(read("a.mdf"), "inside");
  EXPECT_EQ(read("c.mdf"), "(refused)");
}

// The same form named again and again is read from the copy and file kept of it only
// while the entry is the version they are of: a rewrite in place (even one that keeps
// size and last-write time), a file renamed over it, a link put in its place, and an
// open that no path check went before all read what the directory holds now.
TEST_F(FormLoaderTest, AFormNamedAgainIsReadAsTheEntryIsNow) {
  namespace fs = std::filesystem;
  const fs::path forms = fs::current_path() / "forms";
  fs::create_directories(forms);
  fs::create_directories(fs::current_path() / "outside");
  std::ofstream(fs::current_path() / "outside" / "x.mdf") << "outside";
  const fs::path form = forms / "a.mdf";
  std::ofstream(form) << "first";
  Job().active.zFormFilePath = forms.string();
  auto readPath = [](const std::string& path) {
    if (!ImFopen(path.c_str(), "rb")) return std::string("(not opened)");
    std::string back(16, '\0');
    back.resize(ImFread(back.data(), 1, back.size()));
    ImFclose();
    return back;
  };
  auto read = [&](const char* name) {
    const std::string path = ResolveFormPath(name);
    return path.empty() ? std::string("(refused)") : readPath(path);
  };
  EXPECT_EQ(read("a.mdf"), "first");
  EXPECT_EQ(read("a.mdf"), "first");
  const fs::file_time_type written = fs::last_write_time(form);
  {
    std::fstream f(form, std::ios::in | std::ios::out | std::ios::binary);
    f.write("FIRST", 5);
  }
  fs::last_write_time(form, written);
  EXPECT_EQ(read("a.mdf"), "FIRST");
  EXPECT_EQ(read("a.mdf"), "FIRST");
  std::ofstream(forms / "new.tmp") << "renamed";
  fs::rename(forms / "new.tmp", form);
  EXPECT_EQ(read("a.mdf"), "renamed");
  const std::string path = ResolveFormPath("a.mdf");
  EXPECT_EQ(readPath(path), "renamed");
  std::ofstream(form) << "later";
  EXPECT_EQ(readPath(path), "later");  // no check went before: the file is opened
  fs::remove(form);
  fs::create_symlink(fs::current_path() / "outside" / "x.mdf", form);
  EXPECT_EQ(read("a.mdf"), "(refused)");
}

// A form in memory lends its field records in place; a form too large to be read whole
// is read record by record. Both give the same fields, the same refusal of a record that
// is no field and the same stream position after it.
TEST_F(FormLoaderTest, FieldRecordsInMemoryReadAsFromTheFile) {
  struct Case {
    std::vector<MdfFieldSpec> fields;
    int want;
  } cases[] = {
      {{{"NAME", "100 200 2.5 3 1 0 5 0 0"}, {"", "1 2 1 1 -7 0 0 0 90"}, {"CITY", "  7  8 12 1 0 3 0 2 0"}}, 0},
      {{{"A234567890123456789", "1 2 3 4 0 0 0 0 0"}, {"B", "-1 -2 1e3 2 0 0 0 0 0"}}, 0},
      {{{"NAME", "1 2 3 1 0 0 0 0 0"}, {"HUGE", "1 2 1e300 1 0 0 0 0 0"}, {"LAST", "1 2 3 1 0 0 0 0 0"}}, -7},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    MdfSpec s;
    s.fonts = {{}, {"0 40 25 0 2 1", "DL", "desc"}};
    s.pages = {{"PAGE1", cases[i].fields}};
    const std::string small = BuildMdf(s);
    std::vector<FormField> got[2];
    int64_t position[2] = {};
    for (int large = 0; large < 2; ++large) {
      // Bytes behind the form's last section make the file too large to be read whole.
      const std::string path = WriteForm(large ? small + std::string((1 << 20) + 1, ' ') : small);
      OutputHandle out = 7;
      EXPECT_EQ(LoadMdf(path.c_str(), out), cases[i].want) << "case " << i << " large " << large;
      EXPECT_EQ(Job().loadedForm.inMemory, large == 0) << "case " << i << " large " << large;
      ASSERT_FALSE(Job().formpages.empty()) << "case " << i;
      got[large] = Job().formpages[0].fields;
      position[large] = ImFtell();
      for (FormField& f : got[large]) {
        const char* name = f.nameId > 0 ? StrPoolGet(f.nameId) : nullptr;
        f.nameId = name != nullptr ? static_cast<int32_t>(std::string(name).size()) : -1;  // names as lengths
      }
      ImFclose();
    }
    ASSERT_EQ(got[0].size(), got[1].size()) << "case " << i;
    for (std::size_t k = 0; k < got[0].size(); ++k) {
      const FormField& a = got[0][k];
      const FormField& b = got[1][k];
      EXPECT_EQ(std::tie(a.nameId, a.x, a.y, a.kind, a.lines, a.charsPerLine, a.font, a.lineSpacing100, a.alignment,
                         a.width, a.depth, a.rotation),
                std::tie(b.nameId, b.x, b.y, b.kind, b.lines, b.charsPerLine, b.font, b.lineSpacing100, b.alignment,
                         b.width, b.depth, b.rotation))
          << "case " << i << " field " << k;
    }
    if (cases[i].want != 0) {
      EXPECT_EQ(position[0], position[1]) << "case " << i;
    }
  }
}

TEST_F(FormLoaderTest, RefusesBadForms) {
  struct Case {
    const char* what;
    void (*tweak)(MdfSpec&);
    const char* member;
    std::size_t cut;  // bytes kept; 0 keeps the file whole
    int want;
    int message;
  } cases[] = {
      {"bad magic", [](MdfSpec& s) { s.magic = "iMg"; }, nullptr, 0, -7, -7},
      {"scrambled", [](MdfSpec& s) { s.scramble = 3; }, nullptr, 0, -7, -7},
      {"short header", [](MdfSpec&) {}, nullptr, 100, -5, -5},
      {"member without library", [](MdfSpec&) {}, "INVOICE", 0, -7, -248},
      {"member not in library", [](MdfSpec& s) { s.library = true; s.icfName = "OTHER"; }, "INVOICE", 0, -7, -247},
      // Field sizes that are no numbers of the int range (found by the form fuzzer).
      {"field chars not a number", [](MdfSpec& s) { s.pages = {{"", {{"A", "1 2 nan 1 0 0 0 0 0"}}}}; }, nullptr, 0, -7, -7},
      {"field lines past int", [](MdfSpec& s) { s.pages = {{"", {{"A", "1 2 10 9e99 0 0 0 0 0"}}}}; }, nullptr, 0, -7, -7},
      {"field leading past int", [](MdfSpec& s) { s.pages = {{"", {{"A", "1 2 10 1 0 0 99999999999 0 0"}}}}; }, nullptr, 0, -7, -7},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    InitJobState();
    MdfSpec spec;
    cases[i].tweak(spec);
    std::string bytes = BuildMdf(spec);
    if (cases[i].cut != 0) bytes.resize(cases[i].cut);
    const std::string path = WriteForm(bytes);
    if (cases[i].member != nullptr) Job().active.zLibraryMember = cases[i].member;
    OutputHandle out = 7;
    EXPECT_EQ(LoadMdf(path.c_str(), out), cases[i].want) << "case " << i << " " << cases[i].what;
    EXPECT_EQ(LastMessage(), cases[i].message) << "case " << i << " " << cases[i].what;
  }
}

TEST_F(FormLoaderTest, SettingsThatDependOnTheDevice) {
  MdfSpec s;
  s.pages = {{"", {}}};
  s.fonts = {{"0 30 20 2 2 0", "", "", {11, 12}}, {"0 40 25 1 2 0", "", "", {33}}};
  s.library = true;
  s.docVars = {{"ZPLCOPIES", "3"}, {"ZPLREPLICATES", "2"}};
  struct Case {
    int device;
    int windowsWidths;  // what the driver says of the Windows font widths
    int macronum;       // of the mdf layer
    int ncopies;
    std::vector<int32_t> widths0, widths1;
  } cases[] = {
      {10, 0, -1, 0, {11, 12}, {33}},   // PostScript without overlay formats: no macros
      {6, 0, 0, 0, {}, {}},             // a Windows printer takes its own font's widths
      {6, -1, 0, 0, {11, 12}, {33}},    // ... unless no Windows font matches
      {90, 0, 0, 3, {11, 12}, {33}},    // ZPL: copies from the document variable
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    InitJobState();
    driver_.Clear();
    driver_.SetResult("LoadWindowsFontWidths", cases[i].windowsWidths);
    s.deviceType = cases[i].device;
    const std::string path = WriteForm(BuildMdf(s));
    OutputHandle out = kOutputClosed;
    ASSERT_EQ(LoadMdf(path.c_str(), out), 0) << "case " << i << " " << LastMessage();
    const JobState& j = Job();
    EXPECT_EQ(j.mdf.macronum, cases[i].macronum) << "case " << i;
    EXPECT_EQ(j.mdf.ncopies, cases[i].ncopies) << "case " << i;
    ASSERT_EQ(j.regularFonts.size(), 2u) << "case " << i;
    EXPECT_EQ(j.regularFonts[0].widths, cases[i].widths0) << "case " << i;
    EXPECT_EQ(j.regularFonts[1].widths, cases[i].widths1) << "case " << i;
    EXPECT_EQ(j.regularFonts[1].height, 40) << "case " << i;  // the next record read in step
    EXPECT_EQ(j.printedpagenum, j.active.dollarpagenum) << "case " << i;
  }
}

TEST_F(FormLoaderTest, PageCountBeyondTheFileIsRefused) {
  // A hand-laid header: magic, page count 9999, page table at 248 (hex form number
  // 0x80 '0000' '0F8'), nothing behind it.
  std::string h(248, '\0');
  h.replace(0, 3, "iMf");
  h.replace(24, 4, "9999");
  h.replace(68, 8, std::string("\xB0") + "00000F8");
  const std::string path = WriteForm(h);
  OutputHandle out = 7;
  EXPECT_EQ(LoadMdf(path.c_str(), out), -7);
}

TEST_F(FormLoaderTest, LightLoadReadsAPlainForm) {
  MdfSpec s;
  s.pages = {{"X", {}}};
  const std::string path = WriteForm(BuildMdf(s));
  EXPECT_EQ(LoadMdfForDocVars(path.c_str()), 0);
  EXPECT_EQ(Job().formpages.size(), 1u);
  EXPECT_TRUE(Job().loadedForm.lightLoaded);
  CloseFormForDocVars();
  EXPECT_FALSE(Job().formstream);
}

}  // namespace
