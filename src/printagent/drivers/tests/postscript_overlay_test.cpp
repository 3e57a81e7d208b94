// PostScript overlays kept in the printer, rendered by Ghostscript: procedures and Forms
// (letters T and P), Form resources on the printer's disk (letter H: one job writes the
// file, a later one only runs it), and the tray and duplex calls a page's options make.
// Debian's Ghostscript has no %disk0% device: a prologue of the test keeps the %disk and
// %flash files in the test directory, and spies on the statusdict operators.
#include <fstream>

#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/tests/driver_fixture.h"

namespace {

// Draws the word OVERLAY near the top of the page.
constexpr const char* kOverlayDrawing = "/Courier findfont 12 scalefont setfont 72 700 moveto (OVERLAY) show ";

// Overlays kept as Form resources, each page running its own.
FormTexts FormOverlayTexts() {
  FormTexts texts = PostScriptTexts();
  texts.deviceFlags = kFlag4000;
  texts.pageStart = "vorlmacro_%d\r\n";
  texts.macroBegin = "/vorlane_%d << /FormType 1 /BBox [0 0 612 792] /Matrix [1 0 0 1 0 0] /PaintProc { pop ";
  texts.macroEnd = "} >> /Form defineresource pop /vorlmacro_%d {/vorlane_%d /Form findresource execform} def\r\n";
  return texts;
}

class PostScriptOverlays : public DriverTest {
 protected:
  // A form of two pages with one field each; the overlays and macro texts as given.
  void WriteForm(const std::string& overlay, const FormTexts& texts, int macro) {
    MdfSpec spec = PostScriptSpec(2);
    spec.macronum = macro;
    for (MdfPageSpec& p : spec.pages) {
      p.content = overlay;
      p.fields = {{p.name == "P1" ? "Name" : "City", "300 600 30 1 1 0 0 0 0"}};
    }
    std::ofstream(Path("ps.mdf"), std::ios::binary) << BuildDriverForm(spec, texts);
  }
  std::string Ini(const std::string& printer, const std::string& options = "") {
    std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
    ini.insert(ini.find("[Printer]\n") + 10, printer);
    ini.insert(ini.find("[Options]\n") + 10, options);
    return Write("ps.ini", ini);
  }
  std::string Job(const std::string& ini, const std::string& data = "^field Name\nOrvex\n^page 2\n^field City\nBern\n") {
    Write("job.dat", data);
    EXPECT_EQ(RunQvMerge({"ps", "job.dat", "-z" + Path("out.ps")}, ini), 0) << Read(Path("qvmerge.log"));
    return Read(Path("out.ps"));
  }
  // The spy and storage prologue, then the job; what Ghostscript prints and the text it
  // draws.
  ToolRun Render(const std::string& file, const std::string& device = "txtwrite") {
    const std::string dir = Path("disk/");
    std::filesystem::create_directories(dir);
    Write("spy.ps",
          "/qvdir (" + dir + ") def\n"
          "/qvconcat { exch dup length 2 index length add string dup dup 4 2 roll copy length 4 -1 roll "
          "putinterval } bind def\n"
          // %disk1%Resource/Form/vorlane_3 -> DIR/Resource_Form_vorlane_3
          "/qvstored { dup (%disk) anchorsearch { pop pop true } { pop dup (%flash) anchorsearch { pop pop true } "
          "{ pop false } ifelse } ifelse } bind def\n"
          "/qvmapname { qvstored { (%) anchorsearch pop pop (%) search pop pop pop dup length string copy "
          "0 1 2 index length 1 sub { 1 index exch 2 copy get 47 eq { 95 put } { pop pop } ifelse } for "
          "qvdir exch qvconcat } if } bind def\n"
          "/file { exch qvmapname exch //file } bind def\n"
          "/run { qvmapname //run } bind def\n"
          "/setdevparams { pop pop } bind def\n"
          // A Form kept on disk is there for resourcestatus, not yet in memory (2).
          "/resourcestatus { 2 copy //resourcestatus { 4 2 roll pop pop true } { dup /Form eq { pop 100 string "
          "cvs qvdir (Resource_Form_) qvconcat exch qvconcat status { pop pop pop pop 2 0 true } { false } ifelse } "
          "{ pop pop false } ifelse } ifelse } bind def\n"
          "statusdict begin\n"
          "/setduplexmode { (DUPLEX ) print == flush } def\n"
          "/settumble { (TUMBLE ) print == flush } def\n"
          "/setpapertray { (TRAY ) print == flush } def\n"
          "/setoutputtray { (BIN ) print == flush } def\n"
          "end\n"
          "/showpage { (PAGE\\n) print flush //showpage } bind def\n");
    return RunTool({"gs", "-q", "-dNOSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=letter", "-sDEVICE=" + device,
                    "-sOutputFile=" + Path("text.txt"), Path("spy.ps"), file});
  }
  int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }
};

TEST_F(PostScriptOverlays, TrayAndDuplexCallsOnceForTheirPage) {
  WriteForm("0 792 translate\r\n", PostScriptTexts(), -1);
  const std::string ps = Job(Ini(""), "^field Name\nOrvex\n^page 2 TRAYIN 3 DUPLEX short\n^field City\nBern\n");
  const ToolRun gs = Render(Path("out.ps"));
  EXPECT_EQ(gs.code, 0) << gs.out << ps;
  EXPECT_EQ(gs.out, "PAGE\nTRAY 3\nDUPLEX true\nTUMBLE true\nPAGE\n") << ps;
}

TEST_F(PostScriptOverlays, ProceduresAndForms) {
  const FormTexts texts = FormOverlayTexts();
  struct Case {
    std::string options;
    bool late;  // the second page's overlay defined after the first page
  } cases[] = {
      {"", true},                         // just in time, at each page's start
      {"JustInTimeMacros=No\n", false},  // at the form start
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    WriteForm(kOverlayDrawing, texts, 1);
    const std::string ps = Job(Ini("StartingMacro=1T\n", cases[i].options));
    EXPECT_EQ(Count(ps, "/Form defineresource pop"), 2) << "case " << i;
    EXPECT_EQ(ps.find("/vorlane_2 <<") > ps.find("(Orvex) show"), cases[i].late) << ps;
    const ToolRun gs = Render(Path("out.ps"));
    EXPECT_EQ(gs.code, 0) << "case " << i << gs.out << ps;
    EXPECT_EQ(gs.out.find("Error"), std::string::npos) << "case " << i << gs.out;
    const std::string text = Read(Path("text.txt"));
    EXPECT_EQ(Count(text, "OVERLAY"), 2) << "case " << i << text;
    EXPECT_EQ(Count(text, "Orvex"), 1) << "case " << i << text;
  }
}

// Letter H: the first job writes each page's Form resource file; the second, with
// downloading off, only defines the procedures that run them.
TEST_F(PostScriptOverlays, FormsOnThePrintersDisk) {
  FormTexts texts = PostScriptTexts();
  texts.deviceFlags = kFlag4000;
  texts.pageStart = "vorlmacro_%d\r\n";
  WriteForm(std::string("/FormType 1 /BBox [0 0 612 792] /Matrix [1 0 0 1 0 0] /PaintProc { pop ") + kOverlayDrawing +
                "(a \\\\ and \\(paren\\)) pop }\r\n",
            texts, 3);
  const std::string first = Job(Ini("StartingMacro=3H\n"));
  EXPECT_NE(first.find("(%disk%Resource/Form/vorlane_3) (w) file /handle exch def"), std::string::npos) << first;
  ToolRun gs = Render(Path("out.ps"));
  EXPECT_EQ(gs.code, 0) << gs.out << first;
  EXPECT_EQ(gs.out.find("Error"), std::string::npos) << gs.out;
  EXPECT_EQ(Count(Read(Path("text.txt")), "OVERLAY"), 2);
  // The stored file holds the overlay's bytes as they were.
  const std::string stored = Read(Path("disk/Resource_Form_vorlane_3"));
  EXPECT_NE(stored.find("(a \\\\ and \\(paren\\)) pop"), std::string::npos) << stored;

  const std::string second = Job(Ini("StartingMacro=3H\nDownLoadForms=No\n"));
  EXPECT_EQ(second.find("(w) file"), std::string::npos) << second;
  EXPECT_NE(second.find("/vorlmacro_4 {/vorlane_4 /Form resourcestatus"), std::string::npos);
  gs = Render(Path("out.ps"));
  EXPECT_EQ(gs.code, 0) << gs.out << second;
  EXPECT_EQ(gs.out.find("Error"), std::string::npos) << gs.out;
  EXPECT_EQ(Count(Read(Path("text.txt")), "OVERLAY"), 2);
}

}  // namespace

namespace {

// Letter P keeps the job's procedures in the printer through startjob. Without -asj the
// job carries the password setting's default, 0, as an integer; Ghostscript's job server
// (which starts with that password, as printers do) takes it: the page prints its
// overlay and field and not the page that says the password was refused.
TEST_F(PostScriptOverlays, PermanentProceduresWithoutAPasswordGiven) {
  const FormTexts texts = FormOverlayTexts();
  MdfSpec spec = PostScriptSpec(2);
  spec.macronum = 1;
  // A job start text made for permanent storage: the procedures follow the save that
  // startjob takes the place of.
  const std::string procedures = spec.prologue.substr(spec.prologue.find("/un "));
  spec.prologue = "%!PS-Adobe-3.0\r\n/doclevel save def\r\nsave\r\n" + procedures.substr(0, procedures.rfind("save"));
  for (MdfPageSpec& p : spec.pages) {
    p.content = kOverlayDrawing;
    p.fields = {{p.name == "P1" ? "Name" : "City", "300 600 30 1 1 0 0 0 0"}};
  }
  std::ofstream(Path("ps.mdf"), std::ios::binary) << BuildDriverForm(spec, texts);
  const std::string ps = Job(Ini("StartingMacro=1P\n"));
  EXPECT_NE(ps.find("true 0 startjob\n{ } {\n"), std::string::npos) << ps;
  const ToolRun gs = RunTool({"sh", "-c",
                              "gs -q -dNOSAFER -dJOBSERVER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -sDEVICE=txtwrite "
                              "-sOutputFile='" + Path("text.txt") + "' - < '" + Path("out.ps") + "'"});
  EXPECT_EQ(gs.code, 0) << gs.out << ps;
  EXPECT_EQ(gs.out.find("Error"), std::string::npos) << gs.out;
  const std::string text = Read(Path("text.txt"));
  EXPECT_EQ(Count(text, "Failed to save permanent macro"), 0) << text;
  EXPECT_EQ(Count(text, "OVERLAY"), 2) << text;
  EXPECT_EQ(Count(text, "Orvex"), 1) << text;
  EXPECT_EQ(Count(text, "Bern"), 1) << text;
}

}  // namespace
