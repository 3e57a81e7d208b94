// Whole jobs of the Windows printer languages through the built qvmerge: a Windows
// variant of the sample invoice (overlays as 16-bit metafiles from the test builder,
// fonts by name), in languages 6 and 20, printed to a queue of a private CUPS scheduler
// whose far end is a TCP sink, recorded into a page-marked metafile, and written to a
// file. The PDF the printer gets passes qpdf --check and pdftotext -bbox finds the
// fields where the form puts them; a tray change on the second page makes a second job
// with its own media-source.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "port/gdi/metafile.h"
#include "port/testing/private_cupsd.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/windows_printer_fixture.h"
#include "printagent/drivers/testing/wmf_builder.h"
#include "printagent/merge/testing/sample_invoice.h"

namespace {

// A queue description that takes PDF as it is and knows two papers and two trays.
constexpr const char* kTestPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "QVTEST.PPD"
*Manufacturer: "Vorlane Test"
*Product: "(Forms Test Printer)"
*ModelName: "Forms Test Printer"
*ShortNickName: "Forms Test Printer"
*NickName: "Forms Test Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: Letter
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/Letter: "18 18 594 774"
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: Letter
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*OpenUI *InputSlot/Media Source: PickOne
*DefaultInputSlot: Tray1
*InputSlot Tray1/Tray 1: "<</MediaPosition 0>>setpagedevice"
*InputSlot Tray2/Tray 2: "<</MediaPosition 1>>setpagedevice"
*CloseUI: *InputSlot
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";

// The media-source each job of the queue asked for, by an IPP Get-Job-Attributes
// request to the scheduler; "" for a job that names none.
std::vector<std::string> JobMediaSources(const std::string& queue, int jobs) {
  std::vector<std::string> out;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) return out;
  for (int id = 1; id <= jobs; ++id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/printers/" + queue;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(http, request, "/");
    ipp_attribute_t* a = response != nullptr ? ippFindAttribute(response, "media-source", IPP_TAG_ZERO) : nullptr;
    out.push_back(a != nullptr ? ippGetString(a, 0, nullptr) : "");
    ippDelete(response);
  }
  httpClose(http);
  return out;
}

class WindowsJobs : public WindowsPrinterTest {
 protected:
  void SetUp() override {
    WindowsPrinterTest::SetUp();
    ASSERT_TRUE(cupsd_.ok()) << cupsd_.error();
    Write("test.ppd", kTestPpd);
    const ToolRun add = RunTool({"lpadmin", "-h", cupsd_.socket(), "-p", "forms", "-v",
                                 "socket://127.0.0.1:" + std::to_string(sink_.port()), "-P", Path("test.ppd"), "-E"});
    ASSERT_EQ(add.code, 0) << add.out;
  }

  // The sample invoice for the Windows printer in language lang: an overlay of a grey
  // heading band and a rule on each page, the second page's own header lines.
  // The sample invoice in language lang without the device texts of a printer language.
  static MdfSpec InvoiceSpec(int lang) {
    MdfSpec s = SampleInvoiceForm(InvoicePrinter::kPdf);
    s.deviceType = lang;
    s.prologue.clear();
    s.pageStart.clear();
    s.pageEnd.clear();
    s.epilogue.clear();
    for (MdfFontSpec& f : s.fonts) f.download.clear(), f.descriptor.clear();
    return s;
  }
  void WriteForm(int lang, const std::vector<std::string>& secondPageLines) {
    MdfSpec s = InvoiceSpec(lang);
    WmfBuilder first;
    const int grey = first.CreateBrush(0xC0C0C0);
    first.Select(grey);
    first.Rectangle(1800, 180, 2400, 240);
    first.TextOut(1800, 160, "INVOICE");
    WmfBuilder second;
    const int black = second.CreateBrush(0x000000);
    second.Select(black);
    second.Rectangle(150, 226, 2400, 234);
    s.pages[0].content = WindowsOverlay({"SourceXDPI=300", "SourceYDPI=300"}, first.Bytes());
    s.pages[1].content = WindowsOverlay(secondPageLines, second.Bytes());
    ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), s));
    Write("job.dat", SampleInvoiceData(17));
  }

  int Run(const std::string& outloc) {
    return RunQvMerge({"-z" + outloc, "-afp" + Path(""), "invoice", Path("job.dat")});
  }

  // The words pdftotext -bbox finds, with their boxes in points.
  struct Word {
    std::string text;
    double xMin, yMin;
  };
  std::vector<Word> Words(const std::string& pdf) {
    const ToolRun r = RunTool({"pdftotext", "-bbox", pdf, "-"});
    std::vector<Word> out;
    // Lines of the form <word xMin="36.0" yMin="58.2" xMax=... yMax=...>text</word>.
    for (std::size_t at = r.out.find("<word "); at != std::string::npos; at = r.out.find("<word ", at + 1)) {
      const std::size_t x = r.out.find("xMin=\"", at), y = r.out.find("yMin=\"", at);
      const std::size_t open = r.out.find('>', at), close = r.out.find("</word>", at);
      if (x == std::string::npos || y == std::string::npos || open == std::string::npos || close == std::string::npos)
        break;
      out.push_back({r.out.substr(open + 1, close - open - 1), std::stod(r.out.substr(x + 6)),
                     std::stod(r.out.substr(y + 6))});
    }
    return out;
  }

  port::TcpSink sink_;
  port::PrivateCupsd cupsd_;
};

TEST_F(WindowsJobs, PrintedToTheQueue) {
  for (int lang : {6, 20}) {
    WriteForm(lang, {});
    ASSERT_EQ(Run("forms"), 0) << "language " << lang << "\n" << Read(Path("qvmerge.rsp")) << Read(Path("qvmerge.log"));
    const std::optional<std::string> bytes = sink_.WaitForJobs(lang == 6 ? 1 : 2, 60000);
    ASSERT_TRUE(bytes) << cupsd_.ErrorLog();
    const std::string pdf = Write("printed-" + std::to_string(lang) + ".pdf", bytes->substr(bytes->rfind("%PDF")));
    EXPECT_EQ(RunTool({"qpdf", "--check", pdf}).code, 0) << "language " << lang;
    // The customer field at (150, 300) dots of 300 dpi: 36 points across, 72 down less
    // the ascent of its 14-point font.
    bool customer = false, number = false;
    for (const Word& w : Words(pdf)) {
      if (w.text == "Orvex" && std::abs(w.xMin - 36.0) < 3.0 && w.yMin > 55.0 && w.yMin < 74.0) customer = true;
      if (w.text == "INV-2026-0417") number = true;
    }
    EXPECT_TRUE(customer) << "language " << lang << "\n" << RunTool({"pdftotext", "-bbox", pdf, "-"}).out;
    EXPECT_TRUE(number) << "language " << lang;
  }
}

TEST_F(WindowsJobs, RecordedAndWrittenToFiles) {
  for (int lang : {6, 20}) {
    WriteForm(lang, {});
    const std::string emf = Path("invoice.emf"), pdf = Path("invoice.pdf");
    ASSERT_EQ(Run("forms/EMF=" + emf), 0) << Read(Path("qvmerge.log"));
    // Three pages: the first and two continuation pages.
    EXPECT_EQ(MarkSequence(emf), (std::vector<int>{101, 2, 0, 3, 2, 0, 3, 2, 0, 3})) << "language " << lang;
    ASSERT_EQ(Run("forms/FILE=" + pdf), 0) << Read(Path("qvmerge.log"));
    EXPECT_EQ(RunTool({"qpdf", "--check", pdf}).code, 0) << "language " << lang;
    EXPECT_NE(RunTool({"pdfinfo", pdf}).out.find("Pages:           3"), std::string::npos) << "language " << lang;
  }
  EXPECT_FALSE(sink_.WaitForJobs(1, 500));  // nothing went to the printer
}

TEST_F(WindowsJobs, TrayChangeMakesASecondJob) {
  WriteForm(6, {"TrayIn=2"});
  Write("job1.dat", SampleInvoiceData(8));  // one continuation page
  ASSERT_EQ(RunQvMerge({"-zforms", "-afp" + Path(""), "invoice", Path("job1.dat")}), 0) << Read(Path("qvmerge.log"));
  ASSERT_TRUE(sink_.WaitForJobs(2, 60000)) << cupsd_.ErrorLog();
  // The first page from the queue's default source, the second from its second bin.
  EXPECT_EQ(JobMediaSources("forms", 2), (std::vector<std::string>{"auto", "tray-2"}));
}

}  // namespace

namespace {

// ^subform in a Windows printer language: the other page's overlay is drawn from the
// print position, the customer field at (150, 300) dots of 300 dpi, so the overlay's text
// at (150, 160) has its left edge 300 dots (72 points) across and its baseline 460 dots
// (110.4 points) down; not from that position added to itself.
TEST_F(WindowsJobs, SubformsLandAtThePrintPosition) {
  MdfSpec s = InvoiceSpec(20);
  WmfBuilder second;
  second.Raw(0x012E, {24});  // text aligned on its baseline at the point given
  second.TextOut(150, 160, "SUBFORM");
  s.pages[0].content = WindowsOverlay({}, WmfBuilder().Bytes());
  s.pages[1].content = WindowsOverlay({}, second.Bytes());
  ASSERT_TRUE(WriteMdfFile(Path("invoice.mdf"), s));
  Write("job.dat", "^field CUSTOMER\nOrvex\n^subform 2\n");
  const std::string pdf = Path("sub.pdf");
  ASSERT_EQ(Run("forms/FILE=" + pdf), 0) << Read(Path("qvmerge.log"));
  bool found = false;
  for (const Word& w : Words(pdf)) {
    if (w.text != "SUBFORM") continue;
    found = true;
    EXPECT_NEAR(w.xMin, 72.0, 1.0);
    EXPECT_GT(w.yMin, 90.0);    // the top of the letters, above the baseline
    EXPECT_LT(w.yMin, 110.4);
  }
  EXPECT_TRUE(found) << RunTool({"pdftotext", "-bbox", pdf, "-"}).out;
}

}  // namespace
