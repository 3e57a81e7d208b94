// Printer devices on a private CUPS scheduler: capabilities from a queue with a small PPD
// and from a raw queue, documents sent as PDF jobs that qpdf accepts and pdftotext reads,
// a job per run of pages with like tray and duplex whose attributes the scheduler
// reports (Get-Jobs), whole-file and discarded output.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "port/gdi/device_context.h"
#include "port/gdi/printer.h"
#include "port/gdi/tests/gdi_test_util.h"
#include "port/testing/private_cupsd.h"

namespace port::gdi {
namespace {

const std::string kPpd = std::string(QV_TEST_DATA) + "/test-printer.ppd";

// Attributes of every job of a queue, oldest first, as the scheduler reports them.
std::vector<std::map<std::string, std::string>> QueueJobs(const std::string& queue) {
  ipp_t* req = ippNewRequest(IPP_OP_GET_JOBS);
  const std::string uri = "ipp://localhost/printers/" + queue;
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // Finished and cancelled jobs must be listed too, since the tests ask after printing or
  // cancelling; without this the scheduler reports only jobs not yet completed.
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  static const char* const wanted[] = {"job-id", "job-name", "media", "media-source", "sides", "orientation-requested",
                                       "document-format-supplied", "job-state"};
  // The count 8 must match the names in the array. A name left out here is missing from the maps,
  // and the tests' at() on it throws.
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 8, nullptr, wanted);
  // The connection is the process's default CUPS server, whatever host the URI names, so the
  // private scheduler has to be that default. The call frees the request, which leaves only the
  // response to delete.
  ipp_t* resp = cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
  std::vector<std::map<std::string, std::string>> jobs;
  if (resp == nullptr) return jobs;
  // Each job is a group of its own, between separators.
  bool next = true;
  for (ipp_attribute_t* a = ippFirstAttribute(resp); a != nullptr; a = ippNextAttribute(resp)) {
    const char* name = ippGetName(a);
    // Separators have no name, and the operation attributes at the front are of another group.
    // Several skipped in a row still open just one new map, because the map is made at the next
    // job attribute.
    if (ippGetGroupTag(a) != IPP_TAG_JOB || name == nullptr) {
      next = true;
      continue;
    }
    if (next) jobs.emplace_back(), next = false;
    char value[256];
    // Enums come out as their keywords, which the tests compare: job-state 4 reads "pending-held",
    // orientation 3 reads "portrait". Text beyond 255 characters is cut.
    ippAttributeString(a, value, sizeof value);
    jobs.back()[name] = value;
  }
  ippDelete(resp);
  // Ids are compared as numbers, since as text "10" would sort before "9". The callers rely on
  // this order: index 0 is the first job made and back() the newest.
  std::sort(jobs.begin(), jobs.end(), [](auto& a, auto& b) { return std::stoi(a["job-id"]) < std::stoi(b["job-id"]); });
  return jobs;
}

// The PDF documents in the bytes a printer received, in order.
std::vector<std::string> SplitPdfs(const std::string& all) {
  std::vector<std::string> docs;
  std::size_t at = all.find("%PDF-");
  while (at != std::string::npos) {
    // The search starts past the 5 bytes of the current mark, or it would find the same one again.
    // With marks at 0 and 100 the first document is bytes 0 to 99 and the second runs to the end.
    const std::size_t next = all.find("%PDF-", at + 5);
    docs.push_back(all.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return docs;
}

// Both queues print to the one sink, so a count of received jobs covers them together. Members are
// destroyed in reverse order: the scheduler goes first, while the sink it prints to still exists.
struct Scheduler {
  TcpSink sink;
  PrivateCupsd cupsd;
  bool Ready() {
    return cupsd.ok() && cupsd.AddPpdQueue("formq", sink.port(), kPpd) && cupsd.AddRawQueue("rawq", sink.port());
  }
};

TEST(GdiPrinter, CapabilitiesComeFromTheQueue) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  GdiError e;
  PrinterCapabilities caps;
  ASSERT_TRUE(GetPrinterCapabilities("formq", caps, e)) << e.text;
  struct PaperCase {
    int16_t code;
    int32_t width, height;
  } papers[] = {{1, 2159, 2794}, {5, 2159, 3556}, {9, 2099, 2970}};  // the PPD's A4 is 595 points wide
  // Sizes are in tenths of a millimetre: letter's 612 points are 612 * 254 / 72 = 2159, and A4's
  // 595 points are 2099, not the nominal 2100.
  for (std::size_t i = 0; i < std::size(papers); ++i) {
    auto it = std::find_if(caps.papers.begin(), caps.papers.end(), [&](const Paper& p) { return p.code == papers[i].code; });
    // This has to stop the test, as the next lines read through the iterator.
    ASSERT_NE(it, caps.papers.end()) << "case " << i;
    EXPECT_EQ(it->width, papers[i].width) << "case " << i;
    EXPECT_EQ(it->height, papers[i].height) << "case " << i;
    // Margins are in hundredths of a millimetre, unlike the paper sizes: 18 * 2540 / 72 = 635.
    EXPECT_EQ(it->marginLeft, 635) << "case " << i;  // 18 points
  }
  std::vector<int16_t> bins;
  for (const Bin& b : caps.bins) bins.push_back(b.number);
  // Sorted so that the order in which the queue lists its trays does not matter; the expected list
  // is therefore in rising order of bin number.
  std::sort(bins.begin(), bins.end());
  EXPECT_EQ(bins, (std::vector<int16_t>{kBinUpper, kBinLower, kBinManual, kBinAuto}));
  EXPECT_EQ(caps.dpiX, 600);
  EXPECT_TRUE(caps.takesPdf);
  DevMode dm;
  ASSERT_TRUE(GetPrinterDevMode("formq", dm, e)) << e.text;
  EXPECT_EQ(dm.paperSize, 1);
  EXPECT_EQ(dm.defaultSource, kBinAuto);
  EXPECT_EQ(dm.duplex, kDuplexSimplex);
  // A raw queue names no sources: the automatic bin stands in.
  PrinterCapabilities raw;
  ASSERT_TRUE(GetPrinterCapabilities("rawq", raw, e)) << e.text;
  ASSERT_EQ(raw.bins.size(), 1u);
  EXPECT_EQ(raw.bins[0].number, kBinAuto);
  EXPECT_FALSE(raw.papers.empty());
  // An unknown queue must fail with its own code, not give empty capabilities.
  EXPECT_FALSE(GetPrinterCapabilities("nosuchq", raw, e));
  EXPECT_EQ(e.code, kErrNoPrinter);
  ASSERT_TRUE(s.cupsd.SetDefaultQueue("formq")) << s.cupsd.error();
  EXPECT_EQ(DefaultPrinterName(e).value_or(""), "formq");
}

// Needs a started page. The text's baseline is at y = 1200, which the word box checks count on,
// and the black bar lies below it, clear of the text.
void DrawPage(DeviceContext& dc, const char* text) {
  LogFont lf;
  lf.height = -100;  // 12 points at 600 dpi
  lf.faceName = "Arial";
  const GdiObject f = dc.CreateFontIndirect(lf);
  const GdiObject old = dc.SelectObject(f);
  dc.SetBkMode(kBkTransparent);
  dc.SetTextAlign(kTaBaseline);
  dc.TextOutA(600, 1200, text);
  dc.FillRect({600, 1300, 1800, 1330}, kStockBlackBrush);
  // The old font goes back in before the new one is deleted, because GDI does not let an object be
  // deleted while it is selected.
  dc.SelectObject(old);
  dc.DeleteObject(f);
}

// A tray change between pages ends the job; the next pages form the next one of the same
// title, each with its own media-source, and both arrive as checked PDF.
TEST(GdiPrinter, ATrayChangeSplitsTheDocumentIntoJobs) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  GdiError e;
  DevMode dm;
  ASSERT_TRUE(GetPrinterDevMode("formq", dm, e)) << e.text;
  // The context starts on the first page's tray, so the first ResetDC changes nothing and must not
  // begin another job.
  dm.defaultSource = kBinUpper;
  auto dc = CreatePrinterDC("formq", dm, e);
  ASSERT_TRUE(dc) << e.text;
  EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kLogPixelsX), 600);
  // The unprintable edge in device pixels: 18 points at 600 dpi are 150. The physical width is the
  // whole sheet, 8.5 * 600 = 5100.
  EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalOffsetX), 150);
  EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalWidth), 5100);
  ASSERT_GT(dc->StartDoc({"Invoice run", ""}), 0) << dc->lastError().text;
  const char* texts[] = {"FIRST", "SECOND", "THIRD"};
  // Two runs of like trays, upper for pages 1 and 2 and lower for page 3, hence two jobs.
  const int16_t trays[] = {kBinUpper, kBinUpper, kBinLower};
  for (int page = 0; page < 3; ++page) {
    DevMode change;
    // Only the tray is flagged as changed; the other members of this fresh DevMode are not meant
    // to apply, and the jobs' media and sides are checked below to have stayed.
    change.fields = kDmDefaultSource;
    change.defaultSource = trays[page];
    ASSERT_TRUE(dc->ResetDC(change)) << dc->lastError().text;
    ASSERT_GT(dc->StartPage(), 0) << dc->lastError().text;
    DrawPage(*dc, texts[page]);
    ASSERT_GT(dc->EndPage(), 0) << dc->lastError().text;
  }
  ASSERT_GT(dc->EndDoc(), 0) << dc->lastError().text;
  const std::optional<std::string> received = s.sink.WaitForJobs(2, 60000);
  ASSERT_TRUE(received) << s.cupsd.ErrorLog();
  const std::vector<std::string> docs = SplitPdfs(*received);
  ASSERT_EQ(docs.size(), 2u);
  testing::TestDir dir;
  const std::vector<std::vector<std::string>> words = {{"FIRST", "SECOND"}, {"THIRD"}};
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const std::string pdf = dir.path + "/job" + std::to_string(i) + ".pdf";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // qpdf opens it.
    std::ofstream(pdf, std::ios::binary) << docs[i];
    int status = -1;
    const std::string check = testing::RunTool("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << "job " << i << ": " << check;
    const std::string bbox = testing::RunTool("pdftotext -bbox '" + pdf + "' -");
    // WordBox takes the first match in the whole output, so the words of one job have to differ
    // from each other.
    for (std::size_t p = 0; p < words[i].size(); ++p) {
      // Device (600, 1200) is 750 x 1350 pixels from the paper's corner: 90 x 162 points.
      const std::optional<std::array<double, 4>> box = testing::WordBox(bbox, words[i][p]);
      ASSERT_TRUE(box) << "job " << i << ": " << bbox;
      EXPECT_NEAR((*box)[0], 90.0, 1.5) << "job " << i;
      // These boxes count y downwards from the top of the page, so the word's top is above the
      // baseline at 162 and its bottom is about at it or below.
      EXPECT_LT((*box)[1], 162.0) << "job " << i;
      EXPECT_GT((*box)[3], 160.0) << "job " << i;
    }
  }
  const auto jobs = QueueJobs("formq");
  ASSERT_EQ(jobs.size(), 2u);
  const char* sources[] = {"tray-1", "tray-2"};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(jobs[i].at("job-name"), "Invoice run") << "job " << i;
    EXPECT_EQ(jobs[i].at("media-source"), sources[i]) << "job " << i;
    EXPECT_EQ(jobs[i].at("media"), "na_letter_8.5x11in") << "job " << i;
    EXPECT_EQ(jobs[i].at("sides"), "one-sided") << "job " << i;
    EXPECT_EQ(jobs[i].at("orientation-requested"), "portrait") << "job " << i;
  }
}

// Duplex changes split too; paper and orientation do not.
TEST(GdiPrinter, DuplexSplitsPaperAndOrientationDoNot) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  GdiError e;
  DevMode dm;
  ASSERT_TRUE(GetPrinterDevMode("formq", dm, e)) << e.text;
  auto dc = CreatePrinterDC("formq", dm, e);
  ASSERT_TRUE(dc) << e.text;
  ASSERT_GT(dc->StartDoc({"Mixed", ""}), 0);
  // The first row flags nothing. The last flags duplex alone; its paper and orientation repeat the
  // row before.
  struct PageCase {
    uint32_t fields;
    int16_t paper, orientation, duplex;
  } pages[] = {
      {0, 1, kPortrait, kDuplexSimplex},
      {kDmPaperSize | kDmOrientation, 9, kLandscape, kDuplexSimplex},
      {kDmDuplex, 9, kLandscape, kDuplexVertical},
  };
  for (const PageCase& p : pages) {
    DevMode change;
    change.fields = p.fields;
    change.paperSize = p.paper;
    change.orientation = p.orientation;
    change.duplex = p.duplex;
    ASSERT_TRUE(dc->ResetDC(change));
    ASSERT_GT(dc->StartPage(), 0);
    DrawPage(*dc, "PAGE");
    ASSERT_GT(dc->EndPage(), 0);
  }
  ASSERT_GT(dc->EndDoc(), 0);
  const std::optional<std::string> received = s.sink.WaitForJobs(2, 60000);
  ASSERT_TRUE(received) << s.cupsd.ErrorLog();
  const std::vector<std::string> docs = SplitPdfs(*received);
  // Pages 1 and 2 share a document although paper and orientation differ; the duplex page is alone
  // in the second.
  ASSERT_EQ(docs.size(), 2u);
  testing::TestDir dir;
  const std::string pdf = dir.path + "/first.pdf";
  std::ofstream(pdf, std::ios::binary) << docs[0];
  // pdfinfo: the first job's two pages, letter upright and A4 across.
  const std::string info = testing::RunTool("pdfinfo -f 1 -l 2 '" + pdf + "'");
  const std::string squeezed = testing::Squeezed(info);
  EXPECT_NE(squeezed.find("Page 1 size: 612 x 792 pts (letter)"), std::string::npos) << info;
  // A4 across is 297 mm wide, 841.89 points, which pdfinfo prints rounded. The reports are
  // squeezed first because pdfinfo pads its columns with blanks.
  const std::size_t page2 = squeezed.find("Page 2 size: 841.9");
  ASSERT_NE(page2, std::string::npos) << info;
  // Looks at the last 5 characters of the page's line, the length of " (A4)", so the height's
  // digits are not tied down.
  EXPECT_EQ(squeezed.substr(squeezed.find('\n', page2) - 5, 5), " (A4)") << info;
  const auto jobs = QueueJobs("formq");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].at("sides"), "one-sided");
  EXPECT_EQ(jobs[1].at("sides"), "two-sided-long-edge");
}

// A queue that takes PostScript and not PDF gets the document as PostScript, which
// Ghostscript reads back.
TEST(GdiPrinter, APostScriptQueueGetsPostScript) {
  testing::TestDir dir;
  std::string ppd = testing::ReadAll(kPpd);
  const std::string pdfFilter = "*cupsFilter2: \"application/pdf application/pdf 0 -\"";
  // Stops here if the PPD no longer has this exact line, since the replacement below needs a valid
  // position.
  ASSERT_NE(ppd.find(pdfFilter), std::string::npos);
  ppd.replace(ppd.find(pdfFilter), pdfFilter.size(), "*cupsFilter2: \"application/postscript application/postscript 0 -\"");
  std::ofstream(dir.path + "/ps.ppd") << ppd;
  TcpSink sink;
  PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.ok() && cupsd.AddPpdQueue("psq", sink.port(), dir.path + "/ps.ppd")) << cupsd.error();
  GdiError e;
  PrinterCapabilities caps;
  ASSERT_TRUE(GetPrinterCapabilities("psq", caps, e)) << e.text;
  EXPECT_FALSE(caps.takesPdf);
  DevMode dm;
  ASSERT_TRUE(GetPrinterDevMode("psq", dm, e)) << e.text;
  auto dc = CreatePrinterDC("psq", dm, e);
  ASSERT_TRUE(dc) << e.text;
  ASSERT_GT(dc->StartDoc({"PostScript", ""}), 0);
  ASSERT_GT(dc->StartPage(), 0);
  DrawPage(*dc, "PSPAGE");
  ASSERT_GT(dc->EndPage(), 0);
  ASSERT_GT(dc->EndDoc(), 0) << dc->lastError().text;
  const std::optional<std::string> received = sink.WaitForJobs(1, 60000);
  ASSERT_TRUE(received) << cupsd.ErrorLog();
  EXPECT_TRUE(received->starts_with("%!PS")) << received->substr(0, 40);
  const std::string ps = dir.path + "/job.ps";
  std::ofstream(ps, std::ios::binary) << *received;
  // The txtwrite device gives the text of the pages, so the word must still be text in the
  // PostScript and not a picture of it.
  const std::string text = testing::RunTool("gs -q -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- '" + ps + "'");
  EXPECT_NE(text.find("PSPAGE"), std::string::npos) << text;
  const auto jobs = QueueJobs("psq");
  ASSERT_EQ(jobs.size(), 1u);
  // This is the format named by the sender, which shows the document was already PostScript when
  // it reached the scheduler.
  EXPECT_EQ(jobs[0].at("document-format-supplied"), "application/postscript");
}

TEST(GdiPrinter, FileAndDiscardedOutputSendNoJob) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  testing::TestDir dir;
  struct Case {
    std::string output;
    bool file;
  } cases[] = {{dir.path + "/out.pdf", true}, {"NUL:", false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GdiError e;
    DevMode dm;
    ASSERT_TRUE(GetPrinterDevMode("rawq", dm, e)) << e.text;
    auto dc = CreatePrinterDC("rawq", dm, e);
    ASSERT_TRUE(dc) << e.text;
    ASSERT_GT(dc->StartDoc({"To a file", cases[i].output}), 0) << "case " << i << dc->lastError().text;
    for (int page = 0; page < 2; ++page) {
      DevMode change;
      change.fields = kDmDefaultSource;
      change.defaultSource = page == 0 ? kBinUpper : kBinLower;  // no split outside a queue
      dc->ResetDC(change);
      ASSERT_GT(dc->StartPage(), 0);
      DrawPage(*dc, "FILED");
      ASSERT_GT(dc->EndPage(), 0);
    }
    // Nothing is at the path while pages are still being made; the file appears with EndDoc.
    if (cases[i].file) {
      EXPECT_FALSE(std::filesystem::exists(cases[i].output)) << "case " << i;
    }
    ASSERT_GT(dc->EndDoc(), 0) << "case " << i << dc->lastError().text;
    if (cases[i].file) {
      int status = -1;
      const std::string check = testing::RunTool("qpdf --check '" + cases[i].output + "'", &status);
      EXPECT_EQ(status, 0) << check;
      const std::string info = testing::RunTool("pdfinfo '" + cases[i].output + "'");
      // The line end keeps a count such as 20 from matching. Both pages are in one file despite
      // the tray change.
      EXPECT_NE(testing::Squeezed(info).find("Pages: 2\n"), std::string::npos) << info;
    }
  }
  // Passing takes the full wait, so it is done once after both cases. The queue is asked as well,
  // because a job that was held or cancelled would not show at the sink.
  EXPECT_FALSE(s.sink.WaitForJobs(1, 1500)) << "a job reached the printer";
  EXPECT_TRUE(QueueJobs("rawq").empty());
}

// The job is on the server from the document's first page, waiting for its document.
// Cancelled there (`cancel` on the private server) the next page call fails with
// kErrJobCancelled; aborted here, the job is cancelled. Neither prints anything.
TEST(GdiPrinter, AJobCreatedAtTheFirstPageIsCancelledByTheServerOrByAbortDoc) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  // The server cancels between two pages, then within a page; in the last case nobody cancels
  // there and AbortDoc does it.
  struct Case {
    bool cancelOnServer;
    bool atEndPage;  // the server cancels before EndPage, else before the next StartPage
  } cases[] = {{true, false}, {true, true}, {false, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    GdiError e;
    DevMode dm;
    ASSERT_TRUE(GetPrinterDevMode("rawq", dm, e)) << e.text;
    auto dc = CreatePrinterDC("rawq", dm, e);
    ASSERT_TRUE(dc) << e.text;
    ASSERT_GT(dc->StartDoc({"Cancelled", ""}), 0) << dc->lastError().text;
    ASSERT_GT(dc->StartPage(), 0) << "case " << i << dc->lastError().text;
    DrawPage(*dc, "NEVER");
    const auto created = QueueJobs("rawq");
    // Jobs of the earlier cases stay listed as cancelled, so case i sees i + 1 jobs, its own last.
    ASSERT_EQ(created.size(), i + 1) << "case " << i << ": the job exists before its document";
    EXPECT_EQ(created.back().at("job-state"), "pending-held") << "case " << i;  // until its document comes
    const std::string id = created.back().at("job-id");
    if (c.cancelOnServer) {
      if (!c.atEndPage) { ASSERT_GT(dc->EndPage(), 0) << "case " << i; }
      int status = -1;
      const std::string out = testing::RunTool("cancel " + id, &status);
      ASSERT_EQ(status, 0) << "case " << i << out;
      // Just one of the two calls is made, the first to follow the cancelling, and it has to
      // report the failure itself.
      EXPECT_LE(c.atEndPage ? dc->EndPage() : dc->StartPage(), 0) << "case " << i;
      EXPECT_EQ(dc->lastError().code, kErrJobCancelled) << "case " << i << dc->lastError().text;
    } else {
      ASSERT_GT(dc->EndPage(), 0) << "case " << i;
    }
    // Called in all three cases. After a cancel on the server it must leave that job cancelled and
    // add none, which the unchanged count below checks.
    dc->AbortDoc();
    const auto after = QueueJobs("rawq");
    ASSERT_EQ(after.size(), i + 1) << "case " << i;
    EXPECT_EQ(after.back().at("job-state"), "canceled") << "case " << i;
  }
  EXPECT_FALSE(s.sink.WaitForJobs(1, 1500)) << "a cancelled job printed";
}

}  // namespace
}  // namespace port::gdi
