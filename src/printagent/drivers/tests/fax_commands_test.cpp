// Fax server commands: ^fax variables, the template loop, and the attachment pair of a
// qvmerge job (commands file renamed to ".fax" only when the document beside it is whole).
#include <filesystem>
#include <fstream>

#include "printagent/drivers/fax_commands.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/merge/variables.h"

namespace {

class FaxCommands : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    drivers::ResetFaxState();
  }
  std::string Fax(const std::string& name) {
    std::string v;
    GetVar(kScopeFax, name, v);
    return v;
  }
};

TEST_F(FaxCommands, LinesSetVariablesOfTheirCommand) {
  SetVar(kScopeFax, "NumCommands", "2");
  EXPECT_EQ(drivers::AddFaxCommand("To 555 Name \"Sales dept\""), 0);
  EXPECT_EQ(Fax("To_2"), "555");
  EXPECT_EQ(Fax("Name_2"), "Sales dept");
  EXPECT_EQ(drivers::AddFaxCommand("To 555 Name"), -237);
  EXPECT_TRUE(Reported(-237));
}

TEST_F(FaxCommands, TemplateLoops) {
  SetVar(kScopeFax, "To_2", "777");
  SetVar(kScopeFax, "To_1", "555");
  SetVar(kScopeFax, "Name_1", "Sales");
  SetVar(kScopeFax, "Nick_2", "x");
  struct Case {
    std::string count;
    std::string tmpl;
    std::string out;
    int result;
  } cases[] = {
      // Each segment for the commands whose variables it names; one without %d never.
      {"2", "{}{HEAD}FOR{To:@FAX:To_%d.;}{Name:@FAX:Name_%d.;}{never}ENDFOR{END}",
       "HEADTo:555;Name:Sales;To:777;END", 0},
      // Only the second command defines Nick: its segment is written once.
      {"2", "<>FOR<N:@FAX:Nick_%d.>ENDFOR", "N:x", 0},
      // A prefix before the first segment that applies, once.
      {"2", "[]FOR[TO:[@FAX:To_%d.,]]ENDFOR", "TO:555,777,", 0},
      {"0", "{}{HEAD}FOR{To:@FAX:To_%d.;}ENDFOR", "HEAD", 0},
      {"2", "{}{HEAD}ENDFOR{x}", "", -99},    // ENDFOR without FOR
      {"2", "{}{HEAD", "", -99},              // an opener without its closer
      {"10001", "{}FOR{%d}ENDFOR", "", -435},  // more commands than a job may give
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SetVar(kScopeFax, "NumCommands", cases[i].count.c_str());
    Job().loadedForm.printerOptions[0] = FormBlob{true, cases[i].tmpl};
    int r = 1;
    EXPECT_EQ(Capture(kLangPostScript, [&] {
                drivers::ResetFaxState();
                r = drivers::WriteFaxHeader();
              }),
              cases[i].out)
        << "case " << i;
    EXPECT_EQ(r, cases[i].result) << "case " << i;
  }
  EXPECT_TRUE(Reported(-238));
  EXPECT_TRUE(Reported(-239));
  EXPECT_TRUE(Reported(-435));
}

TEST_F(FaxCommands, AttachmentPairs) {
  MdfSpec spec = PostScriptSpec(1);
  spec.pages[0].fields = {{"Name", "300 600 30 1 1 0 0 0 0"}};
  FormTexts texts = PostScriptTexts();
  texts.deviceFlags = kFlagFaxMode;
  texts.faxHeader = "{}{FAXHEADER\n}FOR{TO @FAX:To_%d.\n}ENDFOR{FILE @FAX:ATTACHMENT_NAME.\n}";
  texts.faxTrailer = "{}FOR{%%%% sent %d\n}ENDFOR{%%EOF trailer\n}";
  std::ofstream(Path("fax.mdf"), std::ios::binary) << BuildDriverForm(spec, texts);
  // The pair goes where the output location says, a name without its full path under the
  // INI file's output directory, both files: none in the working directory.
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  ini.replace(ini.find("[Paths]\n"), 8, "[Paths]\nOutputPath=" + Path("spool") + "\n");
  Write("spool.ini", ini);
  struct Case {
    std::string outloc;
    std::string ini;
    std::string dir;  // where the pair is
  } cases[] = {
      {Path("fax/out.txt"), "", Path("fax")},
      {"fax/out.txt", Path("spool.ini"), Path("spool/fax")},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (const char* d : {"fax", "spool/fax"}) std::filesystem::create_directories(Path(d));
    Write("job.dat", "^fax To 555\n^fax To 777\n^field Name\nOrvex\n");
    ASSERT_EQ(RunQvMerge({"fax", "job.dat", "-z" + cases[i].outloc}, cases[i].ini), 0)
        << "case " << i << Read(Path("qvmerge.log"));
    std::string commands, attachment;
    for (const auto& e : std::filesystem::directory_iterator(cases[i].dir)) {
      if (e.path().extension() == ".fax") commands = e.path().string();
      if (e.path().extension() == ".ps") attachment = e.path().string();
    }
    EXPECT_FALSE(std::filesystem::exists(cases[i].dir + "/out.txt")) << "case " << i;
    ASSERT_FALSE(commands.empty()) << "case " << i;
    ASSERT_FALSE(attachment.empty()) << "case " << i;
    EXPECT_EQ(Read(commands), "FAXHEADER\nTO 555\nTO 777\nFILE " + attachment.substr(attachment.rfind('/') + 1) + "\n")
        << "case " << i;
    const std::string ps = Read(attachment);
    EXPECT_NE(ps.find("Orvex"), std::string::npos) << "case " << i;
    // The trailer ends the attachment: loop segments formatted, the closing one as it is.
    const std::string trailer = "%% sent 1\n%% sent 2\n%%EOF trailer\n";
    EXPECT_EQ(ps.substr(ps.size() - trailer.size()), trailer) << "case " << i;
    const ToolRun gs = RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", attachment});
    EXPECT_EQ(gs.code, 0) << "case " << i << gs.out;
    EXPECT_EQ(gs.out.find("Error"), std::string::npos) << "case " << i << gs.out;
    if (cases[i].dir != Path("fax")) {
      EXPECT_TRUE(std::filesystem::is_empty(Path("fax"))) << "case " << i;
    }
    for (const char* d : {"fax", "spool"}) std::filesystem::remove_all(Path(d));
  }
  // A job that fails after the header leaves neither file of its pair.
  std::filesystem::remove_all(Path("fax"));
  std::filesystem::create_directories(Path("fax"));
  Write("job.dat", "^fax To 555\n^field Name\nOrvex\n^form missing\n");
  EXPECT_NE(RunQvMerge({"fax", "job.dat", "-z" + Path("fax/out.txt")}), 0);
  EXPECT_TRUE(std::filesystem::is_empty(Path("fax")));
}

}  // namespace
