// The invoice demonstration that `make demo` runs (test support, not part of the suite).
//
//   invoice-demo write DIR [PRINTER]  writes DIR/invoice.mdf (a compiled form laid out by
//                                     the test form writer for PRINTER: pcl, the default,
//                                     postscript or pdf) and DIR/invoice.dat
//   invoice-demo write-bulk DIR PRINTER N
//                                     writes DIR/bulk.mdf (the one-page invoice of 99
//                                     fields) and DIR/bulk.dat with N invoices, for the
//                                     speed comparisons
//   invoice-demo showcase DIR PRINTER LOGO
//                                     writes DIR/invoice.mdf (the demonstration's invoice
//                                     for PRINTER: pdf, postscript, pcl or pclxl) and
//                                     DIR/invoice.dat, three customers' invoices whose logo
//                                     is the image file LOGO, with the preamble that
//                                     defines their global variables, DIR/globals.dat
//   invoice-demo label DIR            writes DIR/label.mdf (the ZPL shipping label) and
//                                     DIR/label.dat, the first customer's label
//   invoice-demo run QVMERGE-ARGS...  runs the print agent's job driver on those arguments,
//                                     as qvmerge does, with the recording driver in place of
//                                     the printer language drivers and the page starts
//                                     followed, then lists what reached the driver
//
// The print agent's INI settings are this program's (invoice-demo.ini beside it); the
// response file is written by the common start-up as for qvmerge.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "demo/showcase_invoice.h"
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/job_driver.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/testing/page_start_stand_in.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "runtime/startup.h"

namespace {

const std::map<std::string, InvoicePrinter>& Printers() {
  static const std::map<std::string, InvoicePrinter> printers = {
      {"pcl", InvoicePrinter::kPcl}, {"postscript", InvoicePrinter::kPostScript}, {"pdf", InvoicePrinter::kPdf}};
  return printers;
}

// The invoice's fields as XML field output: the PCL invoice's layout, its device texts an
// XML document's start and end.
MdfSpec XmlInvoiceForm() {
  MdfSpec s = SampleInvoiceForm(InvoicePrinter::kPcl);
  s.deviceType = 21;
  s.prologue = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoice>\n";
  s.epilogue = "</invoice>\n";
  s.macroBegin.clear();
  s.macroEnd.clear();
  for (auto& font : s.fonts) font.download.clear();
  for (auto& page : s.pages) page.content.clear();
  return s;
}

int WriteSample(const std::string& dir, const std::string& printer) {
  const auto chosen = Printers().find(printer);
  if (chosen == Printers().end() && printer != "xml") {
    std::fprintf(stderr, "invoice-demo: unknown printer \"%s\" (pcl, postscript, pdf or xml)\n", printer.c_str());
    return -99;
  }
  if (!WriteMdfFile(dir + "/invoice.mdf",
                    chosen == Printers().end() ? XmlInvoiceForm() : SampleInvoiceForm(chosen->second)))
    return -6;
  std::ofstream data(dir + "/invoice.dat");
  data << SampleInvoiceData(17);
  if (!data) return -6;
  std::printf("wrote %s/invoice.mdf (%s: 2 pages, 3 fonts, library member INVOICE) and %s/invoice.dat\n",
              dir.c_str(), printer.c_str(), dir.c_str());
  return 0;
}

int WriteBulk(const std::string& dir, const std::string& printer, int invoices) {
  const auto chosen = Printers().find(printer);
  if (chosen == Printers().end() || invoices < 1) {
    std::fprintf(stderr, "invoice-demo: write-bulk DIR pcl|postscript|pdf N (N at least 1)\n");
    return -99;
  }
  if (!WriteMdfFile(dir + "/bulk.mdf", BulkInvoiceForm(chosen->second))) return -6;
  std::ofstream data(dir + "/bulk.dat");
  data << BulkInvoiceData(invoices);
  return data ? 0 : -6;
}

int WriteShowcase(const std::string& dir, const std::string& printer, const std::string& logo) {
  static const std::map<std::string, ShowcasePrinter> printers = {{"pdf", ShowcasePrinter::kPdf},
                                                                  {"postscript", ShowcasePrinter::kPostScript},
                                                                  {"pcl", ShowcasePrinter::kPcl},
                                                                  {"pclxl", ShowcasePrinter::kPclXl}};
  const auto chosen = printers.find(printer);
  if (chosen == printers.end()) {
    std::fprintf(stderr, "invoice-demo: unknown printer \"%s\" (pdf, postscript, pcl or pclxl)\n", printer.c_str());
    return -99;
  }
  if (!WriteMdfFile(dir + "/invoice.mdf", ShowcaseInvoiceForm(chosen->second))) return -6;
  std::ofstream data(dir + "/invoice.dat");
  data << ShowcaseInvoiceData(ShowcaseCustomers(), logo);
  std::ofstream globals(dir + "/globals.dat");
  globals << ShowcaseGlobals();
  return data && globals ? 0 : -6;
}

int WriteLabel(const std::string& dir) {
  if (!WriteMdfFile(dir + "/label.mdf", ShowcaseLabelForm())) return -6;
  std::ofstream data(dir + "/label.dat");
  data << ShowcaseLabelData(ShowcaseCustomers().front());
  return data ? 0 : -6;
}

// Where the field that receives a value stands: "page N field NAME at (x,y)".
std::string FieldPlace() {
  const JobState& j = Job();
  const CurrentFieldInfo f = CurrentFieldOfPage();
  if (!f.exists) return "no field";
  return "page " + std::to_string(j.curpage + 1) + " field " + f.name + " at (" + std::to_string(f.x) + "," +
         std::to_string(f.y) + ")";
}

int RunRecorded(int argc, char** argv) {
  static RecordingDriver driver;
  std::vector<std::string> notes;  // one per call
  FollowPageStarts(driver, [&notes](const DriverCall& c) {
    notes.push_back(c.operation == "OutputCurrentField" ? FieldPlace() : std::string());
  });
  InstallDriverServices(&driver);
  std::vector<char*> args = {argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  const int status = QvMergeMain(static_cast<int>(args.size()) - 1, args.data());
  InstallDriverServices(nullptr);

  // The calls in order; runs of the bookkeeping calls between values are counted.
  std::printf("what reached the printer language driver (%zu calls):\n", driver.calls().size());
  std::map<std::string, int> quiet;
  for (std::size_t i = 0; i < driver.calls().size(); ++i) {
    const DriverCall& c = driver.calls()[i];
    if (c.operation == "FlushPendingField" || c.operation == "RunDeferredCommands") {
      ++quiet[c.operation];
      continue;
    }
    std::string line = c.operation + "(";
    for (std::size_t a = 0; a < c.args.size(); ++a) line += (a ? "," : "") + c.args[a];
    line += ")";
    if (i < notes.size() && !notes[i].empty()) line += "  -> " + notes[i];
    std::printf("   %s\n", line.c_str());
  }
  for (const auto& [op, n] : quiet) std::printf("   (and %d calls of %s)\n", n, op.c_str());
  std::printf("bytes given to WriteOutput: %zu\n", driver.output().size());
  return status;
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && (argc == 3 || argc == 4)) return WriteSample(argv[2], argc == 4 ? argv[3] : "pcl");
  if (mode == "write-bulk" && argc == 5) return WriteBulk(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "showcase" && argc == 5) return WriteShowcase(argv[2], argv[3], argv[4]);
  if (mode == "label" && argc == 3) return WriteLabel(argv[2]);
  if (mode == "run") return RunRecorded(argc, argv);
  std::fprintf(stderr, "usage: invoice-demo write DIR [pcl|postscript|pdf] | invoice-demo write-bulk DIR PRINTER N | invoice-demo showcase DIR PRINTER LOGO | invoice-demo label DIR | invoice-demo run QVMERGE-ARGS...\n");
  return -99;
}
