// The XML data import's run to memory and its line delivery.
//
//   BM_XmlMemoryRun/LOAD        a 50 MB XML file (100,000 records of 10 values) translated
//                               by the plug-in's run to memory and read to its end at the
//                               print agent's buffer (xmltrans_try, a whole process), the
//                               file loaded whole or record by record, and `xmllint
//                               --stream --noout` over the same file in the same benchmark:
//                               MB/s of each and each one's peak memory
//   BM_XmlLineDelivery/MB       one value line of 1 or 10 MB delivered in pieces of the
//                               print agent's 1,027-byte buffer: time must grow linearly
//                               with the line (the rest of a cut line is kept, never
//                               converted or scanned again)
//   BM_QvmergeXmlData/KIND      qvmerge printing 10,000 records of the bulk invoice form
//                               from the XML file and from the field-nominated data the
//                               import makes of it; and records whose description is a
//                               1 KB rich value (XHTML, printed as in-line commands) beside
//                               the same records with the description's text plain:
//                               records per second and qvmerge's peak memory
//
// Run pinned to one core (taskset -c N qv_bench ...): the child processes inherit it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/xmldata/plugin/line_delivery.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "whole_process.h"

namespace {

constexpr char kXmlKci[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kivo><config xmlns=\"http://ns.vorlane.com/schema/kci/1.0/\"/></kivo>";

// The description of an invoice line, about 1 KB: XHTML paragraphs with spans and a margin
// (rich), or the same words plain.
std::string Note(int i, bool rich) {
  std::string x = rich ? "<body xmlns=\"http://www.w3.org/1999/xhtml\">" : "";
  for (int p = 0; p < 8; ++p) {
    const std::string words = "Line " + std::to_string(i) + "." + std::to_string(p) + " of the description, paid in full";
    if (rich)
      x += std::string("<p") + (p % 2 ? " style=\"margin-left:0.5in\"" : "") + ">" + words +
           " <b>bold</b> and <i>italic</i>.</p>";
    else
      x += words + " bold and italic.\n";
  }
  return rich ? x + "</body>" : x;
}

enum class Notes { kNone, kRich, kPlain };

// n invoices of ten values each, in the bulk invoice form's field names; with notes the
// first description is a 1 KB note.
std::string BulkInvoiceXml(int n, Notes notes = Notes::kNone) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices>\n";
  x.reserve(static_cast<size_t>(n) * 530);
  for (int i = 1; i <= n; ++i) {
    const std::string s = std::to_string(i);
    x += "<inv>";
    if (i == 1) x += "<QV_JOB_CARD>bulk</QV_JOB_CARD>";
    x += "<CUSTOMER>Customer " + s + " Trading Ltd, Northern Division</CUSTOMER><STREET>" + s +
         " Quay Street, Unit 4 and 5</STREET><TOWN>Harbour Town on the Water</TOWN><POSTCODE>HT" +
         std::to_string(i % 97) + " 4QX</POSTCODE><INVNO>INV-2026-" + s + "</INVNO><DATE>17.12.2026</DATE><CUSTNO>C" +
         s + "</CUSTNO><TERMS>30 days net, 2 % discount within 10 days, 1 % a month on late payment</TERMS>"
         "<DESC1>" +
         (notes == Notes::kNone ? "Calibration service for the pressure gauges of line " + s +
                                      ", with certificate of calibration and the report of the site visit"
                                : Note(i, notes == Notes::kRich)) +
         "</DESC1><QTY1>" + std::to_string(1 + i % 9) +
         "</QTY1></inv>\n";
  }
  x += "</invoices>\n";
  return x;
}

struct XmlBenchFiles {
  wholeprocess::ScratchDir dir;
  bool ready = false;
  explicit XmlBenchFiles(int records, Notes notes = Notes::kNone) {
    if (!dir.ok()) return;
    std::ofstream(dir.path() / "qvmerge.kci") << kXmlKci;
    std::ofstream data(dir.path() / "data.xml", std::ios::binary);
    data << BulkInvoiceXml(records, notes);
    ready = static_cast<bool>(data);
  }
  std::filesystem::path data() const { return dir.path() / "data.xml"; }
  std::vector<std::string> importArgs() const {
    return {(dir.path() / "qvmerge.kci").string(), "suppressBanner=1", "log.to=memory", "data.uri=" + data().string(),
            "data.record=2"};
  }
};

void BM_XmlMemoryRun(benchmark::State& state, bool incremental) {
  const std::filesystem::path tryProgram = wholeprocess::ProgramDir() / "xmltrans_try";
  if (!std::filesystem::exists(tryProgram) || !std::filesystem::exists(wholeprocess::kTimeProgram) ||
      !std::filesystem::exists("/usr/bin/xmllint")) {
    state.SkipWithError("needs xmltrans_try beside the benchmarks, /usr/bin/time and xmllint");
    return;
  }
  static const XmlBenchFiles files(100000);
  if (!files.ready) {
    state.SkipWithError("cannot write the XML file");
    return;
  }
  const double mb = static_cast<double>(std::filesystem::file_size(files.data())) / (1024 * 1024);
  std::vector<std::string> ours = {tryProgram.string(), "memory"};
  for (const std::string& a : files.importArgs()) ours.push_back(a);
  ours.push_back(std::string("data.incrementalLoad=") + (incremental ? "1" : "0"));
  const std::vector<std::string> xmllint = {"/usr/bin/xmllint", "--stream", "--noout", files.data().string()};
  double oursSeconds = 0, xmllintSeconds = 0;
  long oursPeak = 0, xmllintPeak = 0;
  for (auto _ : state) {
    const wholeprocess::RunResult a = wholeprocess::RunWhole(ours, files.dir.path(), {}, true);
    const wholeprocess::RunResult b = wholeprocess::RunWhole(xmllint, files.dir.path(), {}, true);
    if (!a.started || a.exitCode != 0 || !b.started || b.exitCode != 0) {
      state.SkipWithError("the memory run or xmllint failed");
      return;
    }
    state.SetIterationTime(a.seconds);
    oursSeconds += a.seconds;
    xmllintSeconds += b.seconds;
    oursPeak = std::max(oursPeak, a.peakKb);
    xmllintPeak = std::max(xmllintPeak, b.peakKb);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["file_mb"] = mb;
  state.counters["import_mb_per_s"] = mb * runs / oursSeconds;
  state.counters["import_peak_mb"] = static_cast<double>(oursPeak) / 1024;
  state.counters["xmllint_mb_per_s"] = mb * runs / xmllintSeconds;
  state.counters["xmllint_peak_mb"] = static_cast<double>(xmllintPeak) / 1024;
}
// The document loaded whole first (the print agent's default), and record by record
// ([XMLOptions] IncrementalLoad=Yes).
BENCHMARK_CAPTURE(BM_XmlMemoryRun, whole, false)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XmlMemoryRun, incremental, true)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The translation in memory, handed over as a file gives it: 64 KB a read at most.
class XmlBenchSource : public qvXMLLineSource {
 public:
  explicit XmlBenchSource(const std::string& text) : text_(text) {}
  size_t Read(char* to, size_t n) override {
    const size_t take = std::min({n, size_t{64} * 1024, text_.size() - at_});
    std::memcpy(to, text_.data() + at_, take);
    at_ += take;
    return take;
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

void BM_XmlLineDelivery(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0)) * 1024 * 1024;
  // One value line of mixed one- and three-byte UTF-8 characters and its line feed.
  std::string text;
  text.reserve(bytes + 1);
  while (text.size() + 3 < bytes) text += (text.size() % 64 == 0) ? "\xe2\x82\xac" : "x";
  text += '\n';
  std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  std::vector<char> buffer(1027);
  for (auto _ : state) {
    XmlBenchSource source(text);
    qvXMLLineDelivery delivery;
    delivery.Reset(&source, utf8.get());
    size_t pieces = 0;
    while (delivery.Next(buffer.data(), 1027) == qvXMLLineDelivery::kLine) ++pieces;
    benchmark::DoNotOptimize(pieces);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_XmlLineDelivery)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The bulk invoice form and 10,000 records of it as XML, and the field-nominated data the
// import's run to a file makes of them.
struct QvmergeXmlJob {
  XmlBenchFiles files;
  bool ready = false;
  explicit QvmergeXmlJob(Notes notes) : files(10000, notes) {
    if (!files.ready || !WriteMdfFile((files.dir.path() / "bulk.mdf").string(), BulkInvoiceForm(InvoicePrinter::kPcl)))
      return;
    std::vector<std::string> argv = {(wholeprocess::ProgramDir() / "xmltrans_try").string(), "file"};
    for (const std::string& a : files.importArgs()) argv.push_back(a);
    argv.push_back("output.uri=" + (files.dir.path() / "bulk.dat").string());
    const wholeprocess::RunResult r = wholeprocess::RunWhole(argv, files.dir.path());
    ready = r.started && r.exitCode == 0 && std::filesystem::exists(files.dir.path() / "bulk.dat");
  }
};

void BM_QvmergeXmlData(benchmark::State& state, bool xml, Notes notes) {
  const std::filesystem::path qvmerge = wholeprocess::ProgramDir() / "qvmerge";
  if (!std::filesystem::exists(qvmerge) || !std::filesystem::exists(wholeprocess::ProgramDir() / "xmltrans_try")) {
    state.SkipWithError("qvmerge and xmltrans_try are not built beside the benchmarks");
    return;
  }
  static const QvmergeXmlJob plainJob(Notes::kNone), richJob(Notes::kRich), plainNotesJob(Notes::kPlain);
  const QvmergeXmlJob& job = notes == Notes::kRich ? richJob : notes == Notes::kPlain ? plainNotesJob : plainJob;
  if (!job.ready) {
    state.SkipWithError("cannot write the form, the XML file or its translation");
    return;
  }
  const std::filesystem::path& dir = job.files.dir.path();
  const std::string data = xml ? job.files.data().string() : (dir / "bulk.dat").string();
  // The shipped INI, with the invoice elements as the records of the XML file ([XMLOptions]
  // Record, which the print agent hands the import as data.record).
  std::string ini = wholeprocess::FileText(wholeprocess::ProgramDir() / "qvmerge.ini");
  if (const size_t at = ini.find("\n;Record="); at != std::string::npos) ini.replace(at, 9, "\nRecord=inv");
  std::ofstream(dir / "bench.ini") << ini;
  const std::vector<std::string> argv = {qvmerge.string(), "bulk", data, "-afp" + dir.string() + "/",
                                         "-z" + (dir / "out").string(), "-arx" + (dir / "job.rsp").string(),
                                         "-aii" + (dir / "bench.ini").string()};
  const bool peak = std::filesystem::exists(wholeprocess::kTimeProgram);
  long peakKb = 0;
  for (auto _ : state) {
    const wholeprocess::RunResult r = wholeprocess::RunWhole(argv, dir, {}, peak);
    if (!r.started || r.exitCode != 0) {
      const std::string why = "qvmerge failed: " + wholeprocess::FileText(dir / "job.rsp");
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(r.seconds);
    peakKb = std::max(peakKb, r.peakKb);
  }
  if (peak) state.counters["qvmerge_peak_mb"] = static_cast<double>(peakKb) / 1024;
  state.counters["records_per_s"] =
      benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["data_mb"] = static_cast<double>(std::filesystem::file_size(data)) / (1024 * 1024);
}
BENCHMARK_CAPTURE(BM_QvmergeXmlData, xml, true, Notes::kNone)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QvmergeXmlData, field_nominated, false, Notes::kNone)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QvmergeXmlData, rich_notes, true, Notes::kRich)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QvmergeXmlData, plain_notes, true, Notes::kPlain)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
