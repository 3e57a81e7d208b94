// The EMF print utility: tray names, form lists and the page-marker walk, and the built
// emfprint printing a marked metafile that the device-context layer recorded on a private
// CUPS queue whose PPD (tests/data/tray-printer.ppd) lists trays 1 to 3: each page once per
// form entry, each sheet a job of its own with the entry's media-source, as the
// scheduler reports it (Get-Job-Attributes) and pdftotext reads the documents.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "port/gdi/device_context.h"
#include "port/gdi/metafile.h"
#include "port/testing/private_cupsd.h"
#include "tools/emf_pages.h"
#include "tools/emfprint.h"
#include "tools/tests/tool_run.h"

namespace {

using namespace port::gdi;
using tools_test::ReadText;
using tools_test::RunTool;
using tools_test::TempDir;
using tools_test::ToolPath;
using tools_test::WriteText;

TEST(EmfPrint, TraySources) {
  struct Case {
    const char* entry;
    int16_t source;
    char kind;
  } cases[] = {
      {"1", 1, 'n'},       {"3", 3, 'n'},        {"260", 260, 'n'},   {"LOW", 2, 't'},    {"large", 11, 't'},
      {"LARGEF", 10, 't'}, {"XYZ", 7, '-'},      {"", 1, 't'},        {"u", 1, 't'},      {"env", 5, 't'},
      {"ENVM", 6, 't'},    {"0", 7, '-'},        {"-2", 7, '-'},      {"Cassette", 14, 't'}, {"FIRSTX", 7, '-'},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    char kind = '?';
    EXPECT_EQ(EmfTraySource(cases[i].entry, kind), cases[i].source) << "case " << i;
    EXPECT_EQ(kind, cases[i].kind) << "case " << i;
  }
  EXPECT_EQ(EmfSplitFormList("1,,LOW"), (std::vector<std::string>{"1", "", "LOW"}));
  EXPECT_EQ(EmfSplitFormList("2"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(EmfRecordName(kEmrGdiComment), "EMR_GDICOMMENT");
  EXPECT_EQ(EmfRecordName(69), "Unknown Type");
  EXPECT_EQ(EmfRecordName(500), "Unknown Type");
}

void Marker(DeviceContext& dc, uint32_t type) {
  uint8_t data[8] = {'Q', 'V', 'E', 'M', static_cast<uint8_t>(type), 0, 0, 0};
  dc.GdiComment(data);
}

// A metafile recorded by the layer's writer: one page per text, each between a begin and
// an end marker (marked false: the texts without markers).
std::string RecordMarked(const tools_test::fs::path& dir, const std::vector<std::string>& texts, bool marked = true) {
  GdiError e;
  auto ref = CreateFileDC(600, DevMode{}, e);
  EXPECT_TRUE(ref) << e.text;
  const std::string path = (dir / "pages.emf").string();
  auto rec = CreateEnhMetaFile(*ref, path, u"Pages", e);
  EXPECT_TRUE(rec) << e.text;
  LogFont lf;
  lf.height = -100;
  lf.faceName = "Arial";
  const GdiObject font = rec->CreateFontIndirect(lf);
  rec->SelectObject(font);
  rec->SetBkMode(kBkTransparent);
  for (const std::string& text : texts) {
    if (marked) Marker(*rec, kQvemPageBegin);
    rec->SelectObject(font);
    rec->TextOutA(600, 1200, text);
    if (marked) Marker(*rec, kQvemPageEnd);
  }
  EXPECT_TRUE(CloseEnhMetaFile(std::move(rec), e)) << e.text;
  return path;
}

TEST(EmfPrint, PageMarkersSplitTheRecords) {
  TempDir dir;
  GdiError e;
  auto emf = EnhMetaFile::FromFile(RecordMarked(dir.path, {"Page 1", "Page 2", "Page 3"}), e);
  ASSERT_TRUE(emf) << e.text;
  const std::vector<EmfPage> pages = EmfFindPages(*emf);
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(EmfPageMarker(emf->records()[pages[i].first]), kQvemPageBegin) << "page " << i;
    EXPECT_EQ(EmfPageMarker(emf->records()[pages[i].endMarker]), kQvemPageEnd) << "page " << i;
    // Each page holds its text record; the next page starts at the next begin marker.
    std::size_t texts = 0;
    for (std::size_t r = pages[i].first; r < pages[i].last; ++r) texts += emf->records()[r].type == kEmrExtTextOutA ||
                                                                            emf->records()[r].type == kEmrExtTextOutW;
    EXPECT_EQ(texts, 1u) << "page " << i;
    if (i + 1 < pages.size()) {
      EXPECT_EQ(pages[i].last, pages[i + 1].first) << "page " << i;
    }
  }
  EXPECT_EQ(pages.back().last, emf->records().size());
  auto plain = EnhMetaFile::FromFile(RecordMarked(dir.path, {"Page 1"}, false), e);
  ASSERT_TRUE(plain) << e.text;
  EXPECT_TRUE(EmfFindPages(*plain).empty());
}

// What the program says for a command line it cannot run: a FATAL line, status 1, and
// the response file with the last message.
TEST(EmfPrint, MissingPiecesAreFatal) {
  TempDir dir;
  std::string many = "-f1";
  for (int i = 0; i < 256; ++i) many += ",2";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-zq", "-f1"}, "no input file specified"},
      {{"in.emf", "-f1"}, "no printer specified"},
      {{"in.emf", "-zq"}, "no form list specified"},
      {{"in.emf", "-zq", "-f"}, "no form list specified"},
      {{"in.emf", "-zq", many}, "the form list has 257 entries; at most 256 are allowed"},
      {{"missing.emf", "-zq", "-f1"}, "unable to open input file missing.emf"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<std::string> argv{ToolPath("emfprint")};
    argv.insert(argv.end(), cases[i].args.begin(), cases[i].args.end());
    const auto r = RunTool(argv, dir.path);
    EXPECT_EQ(r.status, 1) << "case " << i;
    EXPECT_NE(r.out.find(std::string(" UNCOLLATE FATAL: ") + cases[i].message + "\n"), std::string::npos)
        << "case " << i << ": " << r.out;
    EXPECT_NE(r.out.find(" UNCOLLATE FATAL: exiting due to previous error(s)\n"), std::string::npos) << "case " << i;
    EXPECT_EQ(ReadText(dir.path / "vorlane.rsp"), std::string("^field status\n1\n^field message\n") + cases[i].message + "\n")
        << "case " << i;
  }
  // "-f" alone is no form list: a warning first.
  const auto r = RunTool({ToolPath("emfprint"), "in.emf", "-zq", "-f"}, dir.path);
  EXPECT_NE(r.out.find(" UNCOLLATE WARNING: unrecognised command line option -f\n"), std::string::npos) << r.out;
}

// media-source of a job, as the scheduler reports it.
std::string JobMediaSource(int id) {
  ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/trays");
  ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* resp = cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
  std::string value = "(none)";
  if (resp != nullptr) {
    if (ipp_attribute_t* a = ippFindAttribute(resp, "media-source", IPP_TAG_ZERO); a != nullptr) {
      char text[128];
      ippAttributeString(a, text, sizeof text);
      value = text;
    }
    ippDelete(resp);
  }
  return value;
}

std::vector<std::string> SplitPdfs(const std::string& all) {
  std::vector<std::string> docs;
  for (std::size_t at = all.find("%PDF-"); at != std::string::npos;) {
    const std::size_t next = all.find("%PDF-", at + 5);
    docs.push_back(all.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return docs;
}

// -f1,2,3 on two pages: six sheets, page 1 from trays 1, 2, 3, then page 2 from 1, 2, 3,
// each sheet its own job.
TEST(EmfPrint, EachPageOncePerTrayOnAQueue) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok() && cupsd.AddPpdQueue("trays", sink.port(), std::string(QV_TEST_DATA) + "/tray-printer.ppd"))
      << cupsd.error() << cupsd.ErrorLog();
  TempDir dir;
  const std::string emf = RecordMarked(dir.path, {"Page 1", "Page 2"});
  auto r = RunTool({ToolPath("emfprint"), emf, "-f1,2,3", "-ztrays,extra", "-d", "-alllog.txt"}, dir.path);
  const std::string log = ReadText(dir.path / "log.txt");
  ASSERT_EQ(r.status, 0) << log << r.out;
  EXPECT_NE(log.find(" UNCOLLATE DEBUG: Document has 2 pages total\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" UNCOLLATE DEBUG: UpdateDevmode(Tray Numeric 3)\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" UNCOLLATE INFO: ***TotalPages=2\n"), std::string::npos) << log;
  EXPECT_EQ(ReadText(dir.path / "vorlane.rsp"),
            "^field status\n0\n^field message\ncomplete processing " + emf + ", status is 0\n");
  const auto received = sink.WaitForJobs(6, 90000);
  ASSERT_TRUE(received) << cupsd.ErrorLog();
  const std::vector<std::string> docs = SplitPdfs(*received);
  ASSERT_EQ(docs.size(), 6u);
  const char* texts[] = {"Page 1", "Page 1", "Page 1", "Page 2", "Page 2", "Page 2"};
  const char* sources[] = {"tray-1", "tray-2", "tray-3", "tray-1", "tray-2", "tray-3"};
  for (std::size_t i = 0; i < docs.size(); ++i) {
    WriteText(dir.path / "job.pdf", docs[i]);
    const auto text = RunTool({"pdftotext", "job.pdf", "-"}, dir.path);
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), texts[i]) << "job " << i;
    EXPECT_EQ(JobMediaSource(static_cast<int>(i) + 1), sources[i]) << "job " << i;
  }
  // A tray the queue does not list: a warning, and the automatic tray.
  const std::string one = RecordMarked(dir.path, {"Page 1"});
  r = RunTool({ToolPath("emfprint"), one, "-f9", "-ztrays"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" UNCOLLATE WARNING: tray 9 of form entry '9' is not offered by the printer; the automatic "
                       "tray is used\n"),
            std::string::npos)
      << r.out;
  ASSERT_TRUE(sink.WaitForJobs(7, 60000)) << cupsd.ErrorLog();
  EXPECT_EQ(JobMediaSource(7), "auto");
  // Without page markers nothing is printed, and 0 pages are reported.
  const std::string plain = RecordMarked(dir.path, {"Page 1"}, false);
  r = RunTool({ToolPath("emfprint"), plain, "-f1", "-ztrays", "-d"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Document has 0 pages total"), std::string::npos) << r.out;
  EXPECT_FALSE(sink.WaitForJobs(8, 3000));
}

// A record of page 2 that cannot be played: its error, the page still printed and counted,
// the run's status 0.
TEST(EmfPrint, ARecordThatFailsEndsItsPageOnly) {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok() && cupsd.AddPpdQueue("trays", sink.port(), std::string(QV_TEST_DATA) + "/tray-printer.ppd"))
      << cupsd.error() << cupsd.ErrorLog();
  TempDir dir;
  const std::string path = RecordMarked(dir.path, {"Page 1", "Page 2"});
  GdiError e;
  auto emf = EnhMetaFile::FromFile(path, e);
  ASSERT_TRUE(emf) << e.text;
  // Page 2's object selection names an object the picture never made.
  const std::vector<EmfPage> pages = EmfFindPages(*emf);
  ASSERT_EQ(pages.size(), 2u);
  std::size_t bad = 0;
  for (std::size_t r = pages[1].first; r < pages[1].last && bad == 0; ++r)
    if (emf->records()[r].type == kEmrSelectObject) bad = r;
  ASSERT_NE(bad, 0u);
  std::string bytes = ReadText(path);
  const std::size_t at = static_cast<std::size_t>(emf->records()[bad].data.data() - emf->bytes().data()) + 8;
  bytes[at] = 0x7F, bytes[at + 1] = 0x7F, bytes[at + 2] = 0, bytes[at + 3] = 0;
  WriteText(path, bytes);
  const auto r = RunTool({ToolPath("emfprint"), path, "-f1", "-ztrays"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" UNCOLLATE ERROR: PlayEnhMetaFileRecord " + std::to_string(bad + 1) + " of " +
                       std::to_string(emf->records().size()) + " failed\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" UNCOLLATE ERROR: error while processing page 2 of EMF\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("print page failed"), std::string::npos) << r.out;
  const auto received = sink.WaitForJobs(1, 60000);
  ASSERT_TRUE(received) << cupsd.ErrorLog();
  // One tray: both sheets in one job, page 2's text not drawn.
  const std::vector<std::string> docs = SplitPdfs(*received);
  ASSERT_EQ(docs.size(), 1u);
  WriteText(dir.path / "job.pdf", docs[0]);
  const auto text = RunTool({"pdftotext", "job.pdf", "-"}, dir.path);
  EXPECT_EQ(text.out, "Page 1\n\n\f\f") << text.out;
}

}  // namespace

namespace {

uint32_t U32(const std::string& s, std::size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<std::size_t>(k)]);
  return v;
}
int32_t I32(const std::string& s, std::size_t at) { return static_cast<int32_t>(U32(s, at)); }
void Put32(std::string& s, std::size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k) & 0xFF);
}

// A foreign metafile made one marked page: a begin marker after the header and an end
// marker before the end record (its last 20 bytes), the header's size and count mended.
std::string MarkedAsOnePage(const std::string& bytes) {
  auto marker = [](uint32_t kind) {
    std::string m(20, '\0');
    Put32(m, 0, kEmrGdiComment);
    Put32(m, 4, 20);
    Put32(m, 8, 8);
    m.replace(12, 4, "QVEM");
    Put32(m, 16, kind);
    return m;
  };
  const std::size_t header = U32(bytes, 4);
  std::string marked = bytes.substr(0, header) + marker(kQvemPageBegin) +
                       bytes.substr(header, bytes.size() - 20 - header) + marker(kQvemPageEnd) +
                       bytes.substr(bytes.size() - 20);
  Put32(marked, 48, static_cast<uint32_t>(marked.size()));
  Put32(marked, 52, U32(bytes, 52) + 2);
  return marked;
}

// The colour of one pixel of a picture, as ImageMagick gives it ("#RRGGBB").
std::string PixelAt(const tools_test::fs::path& dir, const std::string& png, int x, int y) {
  const auto r = RunTool({"convert", png, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "+repage",
                          "-depth", "8", "-format", "#%[hex:u.p{0,0}]", "info:"},
                         dir);
  return r.out;
}

// A marked metafile of one page printed by emfprint on a private queue with the tray
// printer's PPD, its PDF rendered at dpi into dir/page.png: the ink's box on it ("%w %h
// %X %Y", ImageMagick's trim), or the reason it failed.
struct PrintedInk {
  bool ok = false;
  int w = 0, h = 0, x = 0, y = 0;
  std::string why;
};
PrintedInk PrintAndTrim(const tools_test::fs::path& dir, const std::string& emf, int dpi) {
  PrintedInk ink;
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  if (!cupsd.ok() || !cupsd.AddPpdQueue("trays", sink.port(), std::string(QV_TEST_DATA) + "/tray-printer.ppd"))
    return ink.why = cupsd.error() + cupsd.ErrorLog(), ink;
  const auto r = RunTool({ToolPath("emfprint"), emf, "-f1", "-ztrays", "-d"}, dir);
  if (r.status != 0 || r.out.find("Document has 1 pages total") == std::string::npos) return ink.why = r.out, ink;
  const auto received = sink.WaitForJobs(1, 60000);
  if (!received) return ink.why = cupsd.ErrorLog(), ink;
  const std::vector<std::string> docs = SplitPdfs(*received);
  if (docs.size() != 1) return ink.why = std::to_string(docs.size()) + " documents", ink;
  WriteText(dir / "job.pdf", docs[0]);
  const auto box = RunTool({"sh", "-c",
                            "pdftoppm -r " + std::to_string(dpi) +
                                " -png -singlefile job.pdf page && convert page.png -trim -format '%w %h %X %Y' info:"},
                           dir);
  ink.ok = std::sscanf(box.out.c_str(), "%d %d %d %d", &ink.w, &ink.h, &ink.x, &ink.y) == 4;
  if (!ink.ok) ink.why = box.out;
  return ink;
}

// A page LibreOffice wrote (soffice --convert-to emf; its frame 98.55 x 72.09 mm, its
// drawing in hundredths of a millimetre on a 96-dpi reference), marked as one page:
// printed, it fills its frame on the sheet, its filled ellipse there in green.
TEST(EmfPrint, AForeignPageIsPlayedIntoItsRectangle) {
  TempDir dir;
  const std::string bytes = ReadText(std::string(QV_SOURCE_DIR) + "/../port/gdi/tests/data/libreoffice-drawing.emf");
  ASSERT_GT(bytes.size(), 200u);
  WriteText(dir.path / "drawing.emf", MarkedAsOnePage(bytes));
  // At 72 dpi a pixel is a point: the ink's box is the frame, 279 x 204 points (the
  // drawing is cut at its frame on the right).
  const PrintedInk ink = PrintAndTrim(dir.path, "drawing.emf", 72);
  ASSERT_TRUE(ink.ok) << ink.why;
  EXPECT_NEAR(ink.w, 279, 6);
  EXPECT_NEAR(ink.h, 204, 6);
  // The ellipse's middle: (206, 40) of the reference's 96-dpi pixels from the frame's corner.
  EXPECT_EQ(PixelAt(dir.path, "page.png", ink.x + 206 * 3 / 4, ink.y + 40 * 3 / 4), "#30A050");
}

// A page of a drawing that LibreOffice converts to a metafile (soffice --convert-to, with
// a private profile in dir/lo): libreoffice-page.fodg, an A4 page with margins of 1 cm, a
// frame round the page inside them, a red circle of 8 cm in its middle and a line of
// text. The picture's path; empty when soffice could not make it.
std::string LibreOfficePage(const tools_test::fs::path& dir, const char* format) {
  WriteText(dir / "page.fodg", ReadText(std::string(QV_SOURCE_DIR) + "/../port/gdi/tests/data/libreoffice-page.fodg"));
  RunTool({"soffice", "-env:UserInstallation=file://" + (dir / "lo").string(), "--headless", "--convert-to", format,
           "--outdir", dir.string(), "page.fodg"},
          dir);
  const tools_test::fs::path made = dir / (std::string("page.") + format);
  return tools_test::fs::exists(made) ? made.string() : std::string();
}

// A page LibreOffice drew, printed on a queue without margins and on one whose printable
// area starts 18 points in (its device pixels count from there): the drawing's ink covers
// the rectangle its header's frame gives on the sheet (the frame's hundredths of a
// millimetre in points, at 72 dpi the rendering's pixels), as far as the sheet goes, and
// the red circle is in the middle of the frame with its size.
TEST(EmfPrint, ALibreOfficePageFillsTheRectangleOfItsFrame) {
  TempDir dir;
  const std::string made = LibreOfficePage(dir.path, "emf");
  if (made.empty()) GTEST_SKIP() << "soffice cannot convert a drawing to EMF here";
  const std::string bytes = ReadText(made);
  ASSERT_GT(bytes.size(), 108u);
  const double frame[4] = {I32(bytes, 24) * 72.0 / 2540, I32(bytes, 28) * 72.0 / 2540, I32(bytes, 32) * 72.0 / 2540,
                           I32(bytes, 36) * 72.0 / 2540};
  WriteText(dir.path / "marked.emf", MarkedAsOnePage(bytes));
  struct Case {
    bool ppd;
    double margin;
  } cases[] = {{false, 0}, {true, 18}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    port::TcpSink sink;
    port::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.ok() && (c.ppd ? cupsd.AddPpdQueue("trays", sink.port(), std::string(QV_TEST_DATA) + "/tray-printer.ppd")
                                     : cupsd.AddRawQueue("trays", sink.port())))
        << "case " << i << ": " << cupsd.error() << cupsd.ErrorLog();
    const auto r = RunTool({ToolPath("emfprint"), "marked.emf", "-f1", "-ztrays"}, dir.path);
    ASSERT_EQ(r.status, 0) << "case " << i << ": " << r.out;
    const auto received = sink.WaitForJobs(1, 60000);
    ASSERT_TRUE(received) << "case " << i << ": " << cupsd.ErrorLog();
    const std::vector<std::string> docs = SplitPdfs(*received);
    ASSERT_EQ(docs.size(), 1u) << "case " << i;
    WriteText(dir.path / "job.pdf", docs[0]);
    const auto box = RunTool({"sh", "-c",
                              "pdftoppm -r 72 -png -singlefile job.pdf page && convert page.png -trim -format "
                              "'%w %h %X %Y %W %H' info:"},
                             dir.path);
    int w = 0, h = 0, x = 0, y = 0, pageW = 0, pageH = 0;
    ASSERT_EQ(std::sscanf(box.out.c_str(), "%d %d %d %d %d %d", &w, &h, &x, &y, &pageW, &pageH), 6)
        << "case " << i << ": " << box.out;
    EXPECT_EQ(pageW, 612) << "case " << i << ": " << box.out;
    EXPECT_EQ(pageH, 792) << "case " << i << ": " << box.out;
    EXPECT_NEAR(x, c.margin + frame[0], 3) << "case " << i << ": " << box.out;
    EXPECT_NEAR(y, c.margin + frame[1], 3) << "case " << i << ": " << box.out;
    EXPECT_NEAR(w, frame[2] - frame[0], 4) << "case " << i << ": " << box.out;
    EXPECT_NEAR(h, std::min(792.0, c.margin + frame[3]) - (c.margin + frame[1]), 4) << "case " << i << ": " << box.out;
    // The circle: 4 cm of the frame's 19 across, in its middle.
    const int cx = static_cast<int>(c.margin + (frame[0] + frame[2]) / 2);
    const int cy = static_cast<int>(c.margin + (frame[1] + frame[3]) / 2);
    const int radius = static_cast<int>((frame[2] - frame[0]) * 4 / 19);
    struct Probe {
      int dx, dy;
      const char* colour;
    } probes[] = {{0, 0, "#FF0000"},
                  {radius * 9 / 10, 0, "#FF0000"},
                  {-radius * 9 / 10, 0, "#FF0000"},
                  {0, radius * 9 / 10, "#FF0000"},
                  {0, -radius * 9 / 10, "#FF0000"},
                  {radius * 11 / 10, 0, "#FFFFFF"},
                  {0, -radius * 11 / 10, "#FFFFFF"}};
    for (std::size_t k = 0; k < std::size(probes); ++k)
      EXPECT_EQ(PixelAt(dir.path, "page.png", cx + probes[k].dx, cy + probes[k].dy), probes[k].colour)
          << "case " << i << " probe " << k;
    const auto text = RunTool({"pdftotext", "job.pdf", "-"}, dir.path);
    EXPECT_NE(text.out.find("Page text"), std::string::npos) << "case " << i << ": " << text.out;
  }
}

// LibreOffice's outline brush, selected, saved with the state, deleted and restored
// (port/gdi/tests/data/savedc-brush.emf, one marked page: a red square drawn while the
// state is saved, a square in the restored black brush after it), printed: the right
// square is black.
TEST(EmfPrint, ABrushDeletedWhileASavedStateHoldsItPrintsAfterTheRestore) {
  TempDir dir;
  const std::string bytes = ReadText(std::string(QV_SOURCE_DIR) + "/../port/gdi/tests/data/savedc-brush.emf");
  ASSERT_GT(bytes.size(), 108u);
  WriteText(dir.path / "saved.emf", bytes);
  // The ink is the two squares side by side, 80 of the 180 units across each.
  const PrintedInk ink = PrintAndTrim(dir.path, "saved.emf", 144);
  ASSERT_TRUE(ink.ok) << ink.why;
  ASSERT_GT(ink.w, 100);
  EXPECT_EQ(PixelAt(dir.path, "page.png", ink.x + ink.w * 40 / 180, ink.y + ink.h / 2), "#FF0000");
  EXPECT_EQ(PixelAt(dir.path, "page.png", ink.x + ink.w * 140 / 180, ink.y + ink.h / 2), "#000000");
}

}  // namespace
