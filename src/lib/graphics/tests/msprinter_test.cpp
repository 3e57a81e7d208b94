// The printer driver through qvGfxMsEnv on a private CUPS scheduler: a four-page job
// with copies and duplex whose tray change splits it into one-copy jobs sent once per
// copy; the PDFs qpdf checks, their page sizes (pdfinfo) and texts (pdftotext), the jobs'
// attributes over IPP. Device-mode resets counted against the caller's device mode,
// preference 17460, the end of a document after an end page, the abort procedure, a job
// cancelled on the server, and the device mode made for a printer without one.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lib/graphics/devcmd.h"
#include "lib/graphics/msenv.h"
#include "lib/graphics/msprinter.h"
#include "lib/graphics/page.h"
#include "lib/graphics/tests/msdriver_fixture.h"
#include "lib/platform/environment.h"
#include "lib/platform/qvpref.h"
#include "lib/platform/qvprefhandler.h"
#include "lib/platform/qvprefmap.h"
#include "port/gdi/tests/gdi_test_util.h"
#include "port/testing/private_cupsd.h"

namespace {

namespace gt = port::gdi::testing;

// The copies, sides, media and media-source of every job of a queue, oldest first.
std::vector<std::map<std::string, std::string>> JobAttributes(const std::string& queue) {
  ipp_t* req = ippNewRequest(IPP_OP_GET_JOBS);
  const std::string uri = "ipp://localhost/printers/" + queue;
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // Without this keyword a server lists only jobs not yet completed, and the finished or cancelled
  // ones the tests ask about would be missing.
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  static const char* const wanted[] = {"job-id", "copies", "sides", "media", "media-source"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
  std::vector<std::map<std::string, std::string>> jobs;
  // cupsDoRequest frees the request itself, so only the response is deleted below. Without a
  // response the list comes back empty.
  ipp_t* resp = cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
  if (resp == nullptr) return jobs;
  // The response is one flat run of attributes in which a nameless one parts the groups. next
  // remembers that such a boundary, or another group, was passed, so the next job attribute opens
  // a new map.
  bool next = true;
  for (ipp_attribute_t* a = ippFirstAttribute(resp); a != nullptr; a = ippNextAttribute(resp)) {
    if (ippGetGroupTag(a) != IPP_TAG_JOB || ippGetName(a) == nullptr) {
      next = true;
      continue;
    }
    // The map is created only when a job attribute follows, so several boundaries in a row do not
    // leave empty jobs.
    if (next) jobs.emplace_back(), next = false;
    char value[256];
    ippAttributeString(a, value, sizeof value);
    // An attribute the server does not send has no key here, which is why callers test count
    // before at for the optional ones.
    jobs.back()[ippGetName(a)] = value;
  }
  ippDelete(resp);
  // Compared as numbers, because as text job 10 would come before job 9.
  std::sort(jobs.begin(), jobs.end(), [](auto& a, auto& b) { return std::stoi(a["job-id"]) < std::stoi(b["job-id"]); });
  return jobs;
}

// Cuts the bytes the sink collected at each "%PDF-" marker, each piece running up to the next
// marker or the end. Bytes before the first marker are dropped, and input without one gives an
// empty list.
std::vector<std::string> Pdfs(const std::string& all) {
  std::vector<std::string> docs;
  for (std::size_t at = all.find("%PDF-"); at != std::string::npos;) {
    // The search resumes after the marker's five characters; from at itself it would find the same
    // marker again and never end.
    const std::size_t next = all.find("%PDF-", at + 5);
    docs.push_back(all.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return docs;
}

struct Page {
  qvGfxPgSize::PageSize size;
  qvGfxPgOrient::Orientation orient;
  int tray;
};

// Turns a table row into a full page description. Duplex is the same for each page, so pages
// differ only in size, orientation and tray.
qvGfxPageDesc DescOf(const Page& p) {
  qvGfxPageDesc d;
  d.Size(qvGfxPgSize(p.size));
  qvGfxPgOrient o;
  o.Orient(p.orient);
  d.Orient(o);
  d.Duplex(qvGfxPgDuplex(qvGfxPgDuplex::DuplexVertical));
  qvGfxPgInput in;
  in.Input(p.tray);
  d.Input(in);
  return d;
}

// A printer driver counting its resets.
class CountingPrinter : public qvGfxMsPrinterDriver {
 public:
  using qvGfxMsPrinterDriver::qvGfxMsPrinterDriver;
  int resets = 0;

 protected:
  // Counts and then forwards to the real reset, so the context still changes as it would without
  // the counter.
  void ResetDevice(HDC dc, const DEVMODEA* dm) override {
    ++resets;
    qvGfxMsPrinterDriver::ResetDevice(dc, dm);
  }
};

// A device mode captured at each reset.
struct CapturingPrinter : qvGfxMsPrinterDriver {
  using qvGfxMsPrinterDriver::qvGfxMsPrinterDriver;
  std::vector<std::vector<uint8_t>> resets;
  void ResetDevice(HDC dc, const DEVMODEA* dm) override {
    // The bytes are copied, since the pointer need not stay valid after the call. dmSize covers
    // the structure itself, not any private driver data that may follow it.
    resets.emplace_back(reinterpret_cast<const uint8_t*>(dm), reinterpret_cast<const uint8_t*>(dm) + dm->dmSize);
    qvGfxMsPrinterDriver::ResetDevice(dc, dm);
  }
};

// The sink is declared first and so destroyed last: the scheduler that sends to its port is gone
// before it. Ready adds the queue only once the scheduler runs, and tests must call it before they
// open a printer.
struct Scheduler {
  port::TcpSink sink;
  port::PrivateCupsd cupsd;
  bool Ready() { return cupsd.ok() && cupsd.AddRawQueue("rawq", sink.port()); }
};

class MsPrinter : public ::testing::Test {
 protected:
  void SetUp() override { qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch); }
  // Runs one document of the pages through the driver, each with its text.
  static void PrintPages(qvGfxDriver& d, const std::vector<Page>& pages, int copies, bool endPageAtEnd = true) {
    // The copies are given to the document as a whole; the page commands below are sent once
    // whatever their number.
    qvGfxDevStartDoc doc(qvString("four pages"), copies, qvGfxDevStartDoc::CollateOn);
    doc.Duplex(qvGfxPgDuplex(qvGfxPgDuplex::DuplexVertical));
    d.DeviceCommand(doc);
    const qvGfxTypeface arial = SwissFace("Arial");
    // 24000 of 72000 units to the inch is 24 points.
    const qvGfxFont font(d.DevInfo(), &arial, In3(24000));
    for (std::size_t i = 0; i < pages.size(); ++i) {
      d.DeviceCommand(qvGfxDevStartPage(DescOf(pages[i])));
      d.Font(&font);
      d.AbsPosition(Pt3(72000, 144000));
      // Each page carries its own number, Sheet1, Sheet2 and so on, so a test can tell from the
      // text which pages a PDF holds.
      d.AbsText(qvString(("Sheet" + std::to_string(i + 1)).c_str()), qvGfxDriver::DrawNormal);
      // With endPageAtEnd 0 the last page is left open, and the end of the document has to close
      // it.
      if (i + 1 < pages.size() || endPageAtEnd) d.DeviceCommand(qvGfxDevGeneric(qvGfxDevGeneric::CmdEndPage));
    }
    d.DeviceCommand(qvGfxDevGeneric(qvGfxDevGeneric::CmdEndDoc));
  }
};

// Size changes at page 2, the tray at page 3, size and orientation at page 4. Only the move to
// tray 2 starts a new job: page 4, back at tray 0, stays with page 3, as the expectations below
// show.
const std::vector<Page> kFourPages = {
    {qvGfxPgSize::SizeLetter, qvGfxPgOrient::OrientPortrait, 0},
    {qvGfxPgSize::SizeA3, qvGfxPgOrient::OrientPortrait, 0},
    {qvGfxPgSize::SizeA3, qvGfxPgOrient::OrientPortrait, 2},
    {qvGfxPgSize::SizeLetter, qvGfxPgOrient::OrientLandscape, 0},
};

TEST_F(MsPrinter, ATrayChangeSplitsTheCopiesIntoOrderedOneCopyJobs) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  {
    qvGfxMsEnv env(qvString("CUPS"), qvString("rawq"), qvString("CUPS:"), 0, nullptr, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(env.DeviceName())), "rawq");
    qvGfxDriver* d = env.DriverAttach();
    // Two runs of pages times two copies make the four jobs awaited below.
    PrintPages(*d, kFourPages, 2);
    env.DriverDetach();
  }
  // Jobs reach the sink after the document has ended, so the test waits for all four before it
  // looks at them.
  const std::optional<std::string> received = s.sink.WaitForJobs(4, 60000);
  ASSERT_TRUE(received) << s.cupsd.ErrorLog();
  const std::vector<std::string> docs = Pdfs(*received);
  ASSERT_EQ(docs.size(), 4u);
  gt::TestDir dir;
  // Rows are runs and columns the pages in them. Letter is 8.5 by 11 inches at 72 points, so 612
  // by 792, and the landscape fourth page has the two swapped.
  const char* const sizes[2][2] = {{"612 x 792 pts (letter)", "841.92 x 1190.52 pts (A3)"},
                                   {"841.92 x 1190.52 pts (A3)", "792 x 612 pts (letter)"}};
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const std::string pdf = dir.path + "/job" + std::to_string(i) + ".pdf";
    std::ofstream(pdf, std::ios::binary) << docs[i];
    int status = -1;
    const std::string check = gt::RunTool("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << i << check;
    // The page range makes pdfinfo print a size for each page; its padded columns are squeezed so
    // that the texts below match.
    const std::string info = gt::Squeezed(gt::RunTool("pdfinfo -f 1 -l 2 '" + pdf + "'"));
    // Runs of pages 1-2 and 3-4, the sequence twice.
    const std::size_t run = i % 2;
    EXPECT_NE(info.find("Page 1 size: " + std::string(sizes[run][0])), std::string::npos) << i << info;
    EXPECT_NE(info.find("Page 2 size: " + std::string(sizes[run][1])), std::string::npos) << i << info;
    const std::string text = gt::RunTool("pdftotext '" + pdf + "' -");
    // Run 1 gives Sheet3 here and Sheet4 on the next line.
    EXPECT_NE(text.find("Sheet" + std::to_string(run * 2 + 1)), std::string::npos) << i << text;
    EXPECT_NE(text.find("Sheet" + std::to_string(run * 2 + 2)), std::string::npos) << i << text;
  }
  const auto jobs = JobAttributes("rawq");
  ASSERT_EQ(jobs.size(), 4u);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // A job without a copies attribute counts as one copy.
    EXPECT_EQ(jobs[i].count("copies") ? jobs[i].at("copies") : "1", "1") << i;
    EXPECT_EQ(jobs[i].at("sides"), "two-sided-long-edge") << i;
    // Jobs 1 and 3, counted from zero, hold pages 3 and 4 and so carry tray 2; the others leave
    // the choice of tray to the printer.
    EXPECT_EQ(jobs[i].count("media-source") ? jobs[i].at("media-source") : "", i % 2 ? "tray-2" : "auto") << i;
  }
}

TEST_F(MsPrinter, OneRunIsOneJobWithItsCopies) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  {
    qvGfxMsEnv env(qvString("CUPS"), qvString("rawq"), qvString(""), 0, nullptr, nullptr);
    qvGfxDriver* d = env.DriverAttach();
    // Both pages use tray 0, so the change from Letter to A3 does not split the document and the
    // three copies stay an attribute of a single job.
    PrintPages(*d, {kFourPages[0], kFourPages[1]}, 3);
    env.DriverDetach();
  }
  ASSERT_TRUE(s.sink.WaitForJobs(1, 60000)) << s.cupsd.ErrorLog();
  const auto jobs = JobAttributes("rawq");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].at("copies"), "3");
}

// Letter portrait in the caller's device mode, with every field a page sets.
DEVMODEA LetterMode() {
  DEVMODEA dm{};
  std::strncpy(dm.dmDeviceName, "rawq", sizeof dm.dmDeviceName);
  dm.dmSpecVersion = 0x400;
  dm.dmSize = sizeof dm;
  // dmFields says which members count; a member set below without its flag would be ignored.
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_DUPLEX | DM_COPIES;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = 1;
  // The same source as the pages of the test below, so the tray never shows up there as a
  // difference.
  dm.dmDefaultSource = 7;
  dm.dmDuplex = DMDUP_VERTICAL;
  dm.dmCopies = 1;
  return dm;
}

TEST_F(MsPrinter, PagesResetTheContextAgainstTheCallersDeviceMode) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  DEVMODEA dm = LetterMode();
  CountingPrinter d(qvString("CUPS"), qvString("rawq"), qvString("nul:"), nullptr, &dm);
  d.Attach(0);
  const Page letter{qvGfxPgSize::SizeLetter, qvGfxPgOrient::OrientPortrait, 7};
  const Page a3{qvGfxPgSize::SizeA3, qvGfxPgOrient::OrientPortrait, 7};
  // The Letter page matches the caller's mode and causes no reset, while both A3 pages do. The
  // second A3 page equals the one before it, so the comparison is with the caller's mode and not
  // with the previous page.
  PrintPages(d, {letter, a3, a3}, 1);
  EXPECT_EQ(d.resets, 1 + 2) << "the document's reset and the two A3 pages";
  // A page without the change flag never resets.
  d.resets = 0;
  qvGfxDevStartDoc doc(qvString("flagless"), 1, qvGfxDevStartDoc::CollateOn);
  d.DeviceCommand(doc);
  qvGfxDevStartPage page(DescOf(a3));
  // The A3 page differs from the caller's mode and would reset as above; clearing the flag
  // suppresses that.
  page.PageAttrChange(0);
  d.DeviceCommand(page);
  d.DeviceCommand(qvGfxDevGeneric(qvGfxDevGeneric::CmdEndDoc));
  // The one reset left is the document's own.
  EXPECT_EQ(d.resets, 1);
  EXPECT_EQ(d.PageEnded(), 1) << "the end of the document ended the open page";
  d.Detach(0);
}

TEST_F(MsPrinter, APrinterWithoutDeviceModeGetsOneNamingTheDevice) {
  Scheduler s;
  const std::string longName = "accounts-payable-laser-on-the-third-floor";  // 41 characters
  ASSERT_TRUE(s.Ready() && s.cupsd.AddRawQueue(longName, s.sink.port())) << s.cupsd.error() << s.cupsd.ErrorLog();
  for (const std::string& queue : {std::string("rawq"), longName}) {
    CapturingPrinter d(qvString("CUPS"), qvString(queue.c_str()), qvString("nul:"), nullptr, nullptr);
    d.Attach(0);
    d.DeviceCommand(qvGfxDevStartDoc(qvString("x"), 2, qvGfxDevStartDoc::CollateOn));
    // The start of the document alone makes the reset, before any page.
    ASSERT_EQ(d.resets.size(), 1u) << queue;
    // Checked before the bytes are read as a DEVMODEA, so that the cast below has a whole
    // structure behind it.
    ASSERT_EQ(d.resets[0].size(), 148u) << queue;
    const auto* dm = reinterpret_cast<const DEVMODEA*>(d.resets[0].data());
    // The first 32 bytes of the name, without a terminating zero when it has 32 or more.
    EXPECT_EQ(std::string(dm->dmDeviceName, strnlen(dm->dmDeviceName, sizeof dm->dmDeviceName)), queue.substr(0, 32));
    EXPECT_EQ(dm->dmSpecVersion, 0x400);
    EXPECT_EQ(dm->dmSize, 148);
    EXPECT_EQ(dm->dmCopies, 2);
    EXPECT_EQ(dm->dmFields, static_cast<DWORD>(DM_COPIES | DM_DUPLEX));
    // The document asked for no duplex, so its field is written as simplex along with its flag.
    EXPECT_EQ(dm->dmDuplex, DMDUP_SIMPLEX);
    d.DeviceCommand(qvGfxDevGeneric(qvGfxDevGeneric::CmdEndDoc));
    d.Detach(0);
  }
}

TEST_F(MsPrinter, PreferenceIgnoringPageSettingsWritesOnlyCopies) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  gt::TestDir config;
  ::setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
  // XDG_CONFIG_HOME points at the temporary directory before the store is made, which keeps the
  // test away from the user's own settings.
  qvTestPrefHandler store;
  qvPrefMap map(&store);
  auto* ignore = new qvPrefBool(17460, 1);
  ignore->Name(u"IgnorePageSettings");
  ignore->Section(qvString(u"Print"));
  map.ConnectToPref(ignore);
  // The map keeps the preference from here on, so the test gives up the reference it got by
  // creating it.
  ignore->RemoveRef();
  qvMsEnvironment env;
  env.PrefMap(&map);
  qvEnvironment* before = qvEnvironment::Default();
  // The driver finds the preference through the default environment, so this has to happen before
  // the driver is constructed.
  qvEnvironment::Default(&env);
  {
    CapturingPrinter d(qvString("CUPS"), qvString("rawq"), qvString("nul:"), nullptr, nullptr);
    EXPECT_EQ(d.IgnorePageSettings(), 1);
    d.Attach(0);
    // These pages differ in tray, and the last is left open. Without the preference they would
    // cause resets of their own.
    PrintPages(d, {kFourPages[1], kFourPages[2]}, 2, false);
    ASSERT_EQ(d.resets.size(), 1u) << "pages never reset the context";
    const auto* dm = reinterpret_cast<const DEVMODEA*>(d.resets[0].data());
    EXPECT_EQ(dm->dmCopies, 2);
    EXPECT_EQ(dm->dmFields, static_cast<DWORD>(DM_COPIES | DM_DUPLEX));
    // PrintPages asks for vertical duplex, yet the member stays 0 although its flag is set.
    EXPECT_EQ(dm->dmDuplex, 0) << "no duplex written";
    EXPECT_EQ(dm->dmPaperSize, 0);
    EXPECT_EQ(d.PageEnded(), 1) << "the end of the document ended the last page";
    d.Detach(0);
  }
  // The earlier default returns before env goes out of scope; otherwise the static pointer would
  // outlive its object.
  qvEnvironment::Default(before);
  env.PrefMap(nullptr);
  ::unsetenv("XDG_CONFIG_HOME");
}

// The abort procedure is a plain function without a context argument, so its count lives here.
// Each test that uses it must zero it first.
int abortCalls = 0;
// The first call makes the count 1 and answers true, the second makes it 2 and answers false.
BOOL StopAtSecondCall(HDC, int) { return ++abortCalls < 2; }

TEST_F(MsPrinter, AnAbortProcedureAnsweringFalseCancelsTheJobAndRaises) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  abortCalls = 0;
  qvGfxMsPrinterDriver d(qvString("CUPS"), qvString("rawq"), qvString(""), StopAtSecondCall, nullptr);
  d.Attach(0);
  try {
    PrintPages(d, kFourPages, 1);
    FAIL() << "the abort procedure stopped the job";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), qvGfxMsg::kPrintAppAbort);
    EXPECT_TRUE(e.WasReported());
  }
  d.Detach(0);
  // Absence can only be shown by waiting the time out, so it is kept far shorter than where jobs
  // are expected.
  EXPECT_FALSE(s.sink.WaitForJobs(1, 1500)) << "nothing printed";
}

// The abort procedure cancels every job of the queue on the server at its second call
// (the first page's end) and lets the document go on.
BOOL CancelOnServerAtSecondCall(HDC, int) {
  // The test for exactly 2 runs the cancel command once, however often the procedure is called
  // afterwards.
  if (++abortCalls == 2) gt::RunTool("cancel -a rawq");
  // The answer stays true, so the exception the test expects has to come from the job's state on
  // the server and not from the procedure.
  return 1;
}

TEST_F(MsPrinter, AJobCancelledOnThePrintServerRaisesUserAbortAndPrintsNothing) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  abortCalls = 0;
  qvGfxMsPrinterDriver d(qvString("CUPS"), qvString("rawq"), qvString(""), CancelOnServerAtSecondCall, nullptr);
  d.Attach(0);
  try {
    PrintPages(d, kFourPages, 1);
    FAIL() << "the cancelled job went on";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), qvGfxMsg::kPrintUserAbort);
    EXPECT_TRUE(e.WasReported());
  }
  d.Detach(0);
  EXPECT_EQ(abortCalls, 3) << "the next page start found the job cancelled";
  EXPECT_FALSE(s.sink.WaitForJobs(1, 1500)) << "nothing printed";
  // The query asks for jobs in every state, so the cancelled one is still listed.
  const auto jobs = JobAttributes("rawq");
  EXPECT_EQ(jobs.size(), 1u) << "one job, created at the first page";
}

TEST_F(MsPrinter, AnUnknownPrinterIsRefused) {
  Scheduler s;
  ASSERT_TRUE(s.Ready()) << s.cupsd.error() << s.cupsd.ErrorLog();
  try {
    // The constructor itself must raise: nothing is attached and no document is started.
    qvGfxMsPrinterDriver d(qvString("CUPS"), qvString("no-such-queue"), qvString(""), nullptr, nullptr);
    FAIL();
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), qvGfxMsg::kPrinterIcFailed);
  }
}

}  // namespace
