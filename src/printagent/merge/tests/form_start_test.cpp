// Form start: what a form start asks of the printer language drivers, in order, and the
// group variables, data field count and preamble it leaves behind.
#include <string>

#include "printagent/merge/data_input.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/form_start.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/variables.h"
#include "printagent/merge/testing/mdf_builder.h"
#include "printagent/merge/testing/page_start_stand_in.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

class FormStartTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    FollowPageStarts(driver_);
  }
  // A PCL form of two pages; font 1 is marked for download.
  static MdfSpec TwoPageForm() {
    MdfSpec s;
    s.deviceType = 2;
    s.fonts = {{}, {"0 40 25 0 2 1", "DL", ""}};
    s.library = true;
    s.pages = {{"P1", {{"NAME", "100 200 20 1 0 0 0 0 0"}, {"ADDR", "100 250 20 2 0 0 0 0 0"}}, "", "front"},
               {"P2", {{"TOTAL", "100 300 10 1 1 0 0 0 0"}, {"$PAGE", "10 10 4 1 0 0 0 0 0"}}, "", "back"}};
    return s;
  }
  void Form(const std::string& name, const MdfSpec& spec) { ASSERT_TRUE(WriteMdfFile(Path(name), spec)); }
  // The calls of the operations that shape a form start, one per line.
  std::string Steps() const {
    std::string out;
    for (const DriverCall& c : driver_.calls()) {
      static const char* const kShown[] = {"EndDocument", "StartDocument", "DownloadFont", "MarkFontDownloaded",
                                           "PSBeginGlobalDict", "PSEndGlobalDict", "PrepareFormMacro",
                                           "DecodeInputTray", "DecodeDuplex", "BeginPage", "OpenPdfFormFile"};
      bool shown = false;
      for (const char* k : kShown) shown = shown || c.operation == k;
      if (!shown) continue;
      out += c.operation;
      for (const std::string& a : c.args) out += " " + a;
      out += "\n";
    }
    return out;
  }
};

TEST_F(FormStartTest, SequenceOfAFormStart) {
  MdfSpec s = TwoPageForm();
  s.macronum = 3;
  Form("invoice.mdf", s);
  ASSERT_EQ(StartForm("invoice", nullptr, 0), 0) << LastMessage();
  EXPECT_EQ(Steps(),
            "StartDocument\n"
            "PSBeginGlobalDict 1\n"
            "DownloadFont 0\n"
            "DownloadFont 1\n"
            "PSEndGlobalDict 1\n"
            "PrepareFormMacro 3 0 0 P 0 1\n"
            "PrepareFormMacro 4 1 0 P 0 1\n"
            "BeginPage 0 0\n");
  const JobState& j = Job();
  // The overlay step records each page's macro number (or -1 when it defers the
  // download); form start itself leaves them as loaded, so a deferral is not undone.
  EXPECT_EQ(j.formpages[0].macro, -1);
  EXPECT_EQ(j.formpages[1].macro, -1);
  EXPECT_EQ(j.curpage, 0);
  EXPECT_EQ(j.dataFieldCount, 3);  // "$PAGE" is not a data field
  EXPECT_TRUE(NameListFind(j.startedForms, "INVOICE.MDF"));

  // The next form ends the printer document first; its fonts are sent again (a new
  // document), and a page name chooses the first page. Without downloadfonts only the
  // marked font goes.
  driver_.Clear();
  Form("other.mdf", TwoPageForm());
  Job().command.downloadfonts = 0;
  ASSERT_EQ(StartForm("other.mdf", "back", 0), 0) << LastMessage();
  EXPECT_EQ(Steps().substr(0, 26), "EndDocument\nStartDocument\n");
  EXPECT_EQ(driver_.Count("DownloadFont"), 1);
  EXPECT_EQ(driver_.Count("FindFormPageByName"), 1);
}

TEST_F(FormStartTest, FontsAndPagesByOption) {
  struct Case {
    const char* what;
    void (*set)(MergeOptions&);
    int fontFlags;
    int downloads;
    int beginPages;
  } cases[] = {
      {"no font marked, downloadfonts off", [](MergeOptions& o) { o.downloadfonts = 0; }, 0, 0, 1},
      {"downloadfonts on sends every font", [](MergeOptions& o) { o.downloadfonts = 1; }, 0, 2, 1},
      {"quiet begins no page",
       [](MergeOptions& o) {
         o.quiet = 1;
         o.downloadfonts = 0;
       },
       1, 1, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    InitJobState();
    driver_.Clear();
    MdfSpec s = TwoPageForm();
    s.fonts[1].numbers = "0 40 25 0 2 " + std::to_string(cases[i].fontFlags);
    Form("f.mdf", s);
    cases[i].set(Job().command);
    ASSERT_EQ(StartForm("f", nullptr, 0), 0) << "case " << i << " " << LastMessage();
    EXPECT_EQ(driver_.Count("DownloadFont"), cases[i].downloads) << "case " << i << " " << cases[i].what;
    EXPECT_EQ(driver_.Count("BeginPage"), cases[i].beginPages) << "case " << i << " " << cases[i].what;
  }
}

TEST_F(FormStartTest, GroupVariablesForPagesAndFields) {
  MdfSpec s = TwoPageForm();
  s.pages[0].fields.push_back({"CITY", "100 300 20 1 0 0 0 0 0"});
  Form("g.mdf", s);
  Job().command.autfld = 1;
  Job().command.eventtrace = 0;  // settings are reported below 40
  ASSERT_EQ(StartForm("g", nullptr, 0), 0) << LastMessage();
  std::string v;
  ASSERT_EQ(GetVar(kScopeGroup, "G_front", v), 0);
  EXPECT_EQ(v, "\\pagefront.");
  ASSERT_EQ(GetVar(kScopeGroup, "NAME!FldUsed", v), 0);
  EXPECT_EQ(v, "\\groupG_front\\fieldNAME.");
  EXPECT_EQ(GetVar(kScopeGroup, "ADDR!FldNotAvail", v), 0);
  // AUTFLD 1 gives the first two fields of a page only, and none to "$" fields.
  EXPECT_EQ(GetStoredVar(kScopeGroup, "CITY!FldUsed", v), -137);
  EXPECT_EQ(GetStoredVar(kScopeGroup, "$PAGE!FldUsed", v), -137);
  EXPECT_EQ(GetVar(kScopeGroup, "TOTAL!FldUsed", v), 0);
  EXPECT_TRUE(Reported(426));

  // The same form again sets nothing new and reports nothing.
  UseIni("");
  ASSERT_EQ(StartForm("g", nullptr, 0), 0) << LastMessage();
  EXPECT_FALSE(Reported(426));
}

TEST_F(FormStartTest, MultiPartRulesAcrossForms) {
  Form("a.mdf", TwoPageForm());
  MdfSpec one = TwoPageForm();
  one.pages.pop_back();
  Form("one.mdf", one);
  ASSERT_EQ(StartForm("a", nullptr, 0), 0);
  Job().command.multi = 1;  // the next form's multi differs from this one's
  EXPECT_EQ(StartForm("a", nullptr, 0), -24);
  EXPECT_EQ(LastMessage(), -24);
  ASSERT_EQ(StartForm("a", nullptr, 0), 0) << LastMessage();
  EXPECT_EQ(StartForm("one", nullptr, 0), -23);  // multi-part: another page count
}

TEST_F(FormStartTest, PendingTraysAndDuplexAreDecodedOnce) {
  Form("t.mdf", TwoPageForm());
  Job().command.zSTrayIn = "2";
  Job().command.zSTrayInKind = 'P';
  Job().job.zSDuplexOption = "long";
  Job().job.zSDuplexOptionKind = 'P';
  ASSERT_EQ(StartForm("t", nullptr, 0), 0) << LastMessage();
  // The layers in order def, mdf, command, job, form, active; the active layer took the
  // pending marks from the layers before the decoding.
  EXPECT_EQ(Steps().substr(Steps().find("DecodeInputTray")),
            "DecodeInputTray 2\nDecodeDuplex long\nDecodeInputTray 2\nDecodeDuplex long\nBeginPage 0 0\n");
  EXPECT_EQ(Job().command.zSTrayInKind, 0);
}

TEST_F(FormStartTest, PdfFormMarker) {
  MdfSpec s = TwoPageForm();
  s.deviceType = 98;
  Form("My Form.mdf", s);
  Job().mdfname = "forms/My Form.mdf";
  ASSERT_EQ(StartForm("My Form", nullptr, 0), 0) << LastMessage();
  ASSERT_EQ(driver_.Count("OpenPdfFormFile"), 1);
  std::string file;
  for (const DriverCall& c : driver_.calls())
    if (c.operation == "OpenPdfFormFile") file = c.args[0];
  EXPECT_EQ(driver_.output(), "![FORM] my_form " + file + "\n");
  EXPECT_EQ(Job().active.macrotype, 'T');

  driver_.Clear();
  ASSERT_EQ(StartPdfFormMarker(1), 0);
  EXPECT_EQ(driver_.Trace(), "SetPdfFormFileSwitch(1)\nWriteOutput(16)\nSetPdfFormFileSwitch(0)\n");
  EXPECT_EQ(driver_.output(), "![SUBF] my_form\n");
}

TEST_F(FormStartTest, PreambleFromTheSecondName) {
  MdfSpec s = TwoPageForm();
  s.docVars = {{"QVPREAMBLE_1", "^field NAME\nfrom the preamble\n"}};
  Form("p.mdf", s);
  Job().mdfname = "p.mdf";
  Job().active = Job().def;
  Job().active.bPrintAllPages = 1;  // the document variables are read from the named form
  ASSERT_EQ(RunFormPreamble(), 0) << LastMessage();
  ASSERT_EQ(OpenInputCount(), 1);
  std::string record;
  bool lf = false;
  ASSERT_GE(ReadRecord(record, '\n', lf), 0);
  EXPECT_EQ(record, "^field NAME");
  // A second push under the same name is refused: the input is named "QVPREAMBLE".
  EXPECT_EQ(PushInput("QVPREAMBLE", -1), -14);
  CloseAllInputs();

  Form("none.mdf", TwoPageForm());
  Job().mdfname = "none.mdf";
  EXPECT_EQ(RunFormPreamble(), 0);
  EXPECT_EQ(OpenInputCount(), 0);
}

}  // namespace
