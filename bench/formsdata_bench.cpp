// The forms data model on generated merge data: a file of records loaded whole and walked,
// loaded record by record with a window of 1,1 (its resident memory at 5 MB and at 50 MB
// must stay flat; the peak of a walk over 100,000 and over 1,000,000 orders must be the
// same but for a few MiB), per-record XSLT, and a package save; xmllint (whole and
// streaming) and xsltproc on the same files for comparison.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "lib/dom/document_impl.h"
#include "lib/dom/qvdom.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/stream_file.h"

namespace {

namespace fs = std::filesystem;

// Records of about 250 bytes: a header value, two line groups, an attribute.
const std::string& InvoiceFile(size_t megabytes) {
  // A non-empty slot means this process has already written the file, so later calls return at
  // once. Sizes that are equal modulo 64 share a slot, so the sizes in use must differ there, as 5
  // and 50 do.
  static std::string paths[64];
  std::string& path = paths[megabytes % 64];
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / ("formsdata_bench_" + std::to_string(megabytes) + "mb.xml")).string();
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<invoices>\n";
  size_t written = 0;
  // Record bytes are counted against megabytes * 2^20 (5 gives 5,242,880). The test comes before
  // each record, so the file ends on a whole record and runs slightly past the size asked for.
  for (size_t i = 0; written < megabytes << 20; ++i) {
    // The amounts vary by record: number 1000 gets 1000 % 997 = 3 and 1000 % 13 = 12, which the
    // stylesheet below sums to 15.
    const std::string rec = "  <invoice no=\"" + std::to_string(i) + "\"><customer>Customer " + std::to_string(i * 7) +
                            "</customer><line><item>pen</item><amount>" + std::to_string(i % 997) +
                            "</amount></line><line><item>ink and paper</item><amount>" + std::to_string(i % 13) +
                            "</amount></line><note>Thank you for <b>your</b> order</note></invoice>\n";
    out << rec;
    written += rec.size();
  }
  out << "</invoices>\n";
  return path;
}

// `count` orders of about 120 bytes, one a line.
const std::string& OrderFile(size_t count) {
  // A map keeps references to its values valid when other counts are added, so the returned
  // reference stays good for later calls.
  static std::map<size_t, std::string> paths;
  std::string& path = paths[count];
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / ("formsdata_bench_" + std::to_string(count) + "_orders.xml")).string();
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<orders>\n";
  // Order 10000 gets customer 27, qty 5 and total 30.50. The values repeat in short cycles, so a
  // file with ten times the orders has hardly longer records, and the two sizes differ in count
  // alone.
  for (size_t i = 0; i < count; ++i)
    out << "  <order no=\"" << i << "\"><customer>Customer " << i % 9973 << "</customer><item qty=\"" << i % 7 + 1
        << "\">pen</item><total>" << i % 997 << ".50</total></order>\n";
  out << "</orders>\n";
  return path;
}

const std::string& Stylesheet() {
  static std::string path;
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / "formsdata_bench.xsl").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out.
  std::ofstream(path) << "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:template match='invoice'><invoice><who><xsl:value-of select='customer'/></who>"
                         "<total><xsl:value-of select='sum(line/amount)'/></total></invoice></xsl:template>"
                         "<xsl:template match='/'><xsl:apply-templates/></xsl:template></xsl:stylesheet>";
  return path;
}

// Multiplies the second number of statm, the resident pages, by the page size: 25,600 pages of
// 4,096 bytes are 100 MB. A failed read gives 0, which cannot raise the maximum that Walk keeps.
double ResidentMB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  // The colon makes the whole field name match, and rfind from position 0 tests the start of the
  // line alone. atol then skips the blanks after the colon and stops at the unit.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// Sets the process's peak resident size back to its present size (the kernel's
// clear_refs 5); false when the kernel refuses.
bool ResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  // The stream buffers the write, so a refusal by the kernel shows in its state once it has been
  // flushed; the test below depends on this.
  refs.flush();
  return static_cast<bool>(refs);
}

// Linux gives ru_maxrss in kB. It is the peak of the whole process, so benchmarks run earlier in
// the same process can raise it.
double PeakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The member order matters: destruction runs from the last member up, so the model goes before its
// document and the document before the stream it was made from. The stream is held by pointer, so
// its address stays the same when a Loaded is moved.
struct Loaded {
  std::unique_ptr<qvStreamFile> in;
  qvDomDocument doc;
  KivoDataModel model;
};

// Opens the file and builds a data model on its top element, either from a complete parse or, when
// incremental is non-zero, from a document that is read on as the window moves. A null window
// leaves that option of the factory unset, and an empty sheet sets no stylesheet.
Loaded Load(const std::string& path, int incremental, const char* window, const std::string& sheet = {}) {
  Loaded l;
  KivoDataModelFactory factory;
  factory.setOption(qvString(u"record"), qvString(u"2"), 0);
  if (window) factory.setOption(qvString(u"window"), qvString(window), 0);
  l.in = std::make_unique<qvStreamFile>();
  l.in->Open(qvString(path.c_str()), qvFileMode::ReadBinary());
  l.doc = incremental ? qvDomDocument::createDocument(*l.in) : qvDomDocument::load(*l.in, 0);
  // The stylesheet has to be set before the first element is loaded, on the next line; a whole
  // load has already parsed the document by this point.
  if (!sheet.empty()) static_cast<qvDocumentImpl*>(l.doc.getImpl())->setStylesheetLocation(qvString(sheet.c_str()));
  // An incremental document is brought to its first element here, before getDocumentElement is
  // asked for it.
  if (incremental) l.doc.loadToNextElement(nullptr);
  KivoNode none;
  qvDomNode top = l.doc.getDocumentElement();
  l.model = KivoDataModel(factory.newModel(none, top));
  l.model.getImpl()->loadChildren(top, qvString());
  return l;
}

// Steps the window through the records until it is no longer defined and returns how many it
// passed. With resident given, it also raises that value to the highest resident size sampled on
// the way.
size_t Walk(const KivoDataModel& model, double* resident) {
  KivoDataWindow w = model.getDataWindow();
  size_t n = 0;
  while (w.isDefined()) {
    benchmark::DoNotOptimize(w.record(0).getName());
    // The increment stands first, so records are counted even when resident is null. Sampling one
    // record in 4,096 keeps the reads of /proc rare: a 5 MB file gives about five samples, and a
    // file with fewer records than that gives none.
    if (++n % 4096 == 0 && resident) *resident = std::max(*resident, ResidentMB());
    w.moveCurrentRecord(1);
  }
  return n;
}

void BM_FormsDataWhole(benchmark::State& state) {
  const std::string& path = InvoiceFile(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    Loaded l = Load(path, 0, nullptr);
    benchmark::DoNotOptimize(Walk(l.model, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
  state.counters["peak_MB"] = PeakMB();
}
BENCHMARK(BM_FormsDataWhole)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FormsDataIncremental(benchmark::State& state) {
  const std::string& path = InvoiceFile(static_cast<size_t>(state.range(0)));
  double resident = 0;
  size_t records = 0;
  for (auto _ : state) {
    // Hands free heap pages back to the system, so that memory left over from an earlier benchmark
    // weighs less in the resident size sampled during this walk.
    malloc_trim(0);
    Loaded l = Load(path, 1, "1,1");
    records = Walk(l.model, &resident);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
  state.counters["records"] = static_cast<double>(records);
  state.counters["resident_MB"] = resident;
}
BENCHMARK(BM_FormsDataIncremental)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak of a whole incremental walk with the window 1,1, load included, above the
// resident size before it: the same for 100,000 and 1,000,000 orders but for a few MiB
// when a record leaves nothing behind once it has left the window.
void BM_FormsDataWindowPeak(benchmark::State& state) {
  const std::string& path = OrderFile(static_cast<size_t>(state.range(0)));
  double grown = 0;
  size_t records = 0;
  for (auto _ : state) {
    malloc_trim(0);
    // Read after the trim and before the reset: the reset lowers the peak to the present size, so
    // what VmHWM shows later above this value is growth from the load and the walk.
    const long before = StatusKb("VmRSS");
    if (!ResetPeak() || before < 0) {
      state.SkipWithError("the peak resident size cannot be reset (/proc/self/clear_refs)");
      return;
    }
    {
      Loaded l = Load(path, 1, "1,1");
      records = Walk(l.model, nullptr);
    }
    // VmHWM keeps its peak after the model is gone, so it can be read outside the block. With
    // 20,480 kB before and a peak of 28,672 kB, the result is 8 MiB.
    grown = static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_above_start_MiB"] = grown;
}
BENCHMARK(BM_FormsDataWindowPeak)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FormsDataXsltPerRecord(benchmark::State& state) {
  const std::string& path = InvoiceFile(5);
  size_t records = 0;
  for (auto _ : state) {
    Loaded l = Load(path, 1, "0,0", Stylesheet());
    records = Walk(l.model, nullptr);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
}
BENCHMARK(BM_FormsDataXsltPerRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FormsDataPackageSave(benchmark::State& state) {
  const std::string& path = InvoiceFile(5);
  size_t bytes = 0;
  for (auto _ : state) {
    // The parse is kept out of the timing. The clock then covers the format change, preSave, the
    // fetch of the document and its writing to memory.
    state.PauseTiming();
    Loaded l = Load(path, 0, nullptr);
    state.ResumeTiming();
    l.model.setSaveFormat(KivoDataModel::kPackage);
    l.model.getImpl()->preSave();
    qvMemoryStreamFile out;
    qvDomDocument doc = l.model.getImpl()->domDocument();
    doc.saveAs(out, doc, qvDomDocument::kRaw);
    bytes = out.Length();
  }
  // The rate is based on the bytes of the saved package, not on the size of the input file.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FormsDataPackageSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each pass starts a shell and the tool, so the time includes process start as well as the work on
// the file. The path serves for the byte rate; the command must already contain it.
void RunTool(benchmark::State& state, const std::string& command, const std::string& path) {
  for (auto _ : state) benchmark::DoNotOptimize(std::system((command + " >/dev/null 2>&1").c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
}

void BM_FormsDataXmllintNoout(benchmark::State& state) {
  const std::string& path = InvoiceFile(static_cast<size_t>(state.range(0)));
  RunTool(state, "xmllint --noout " + path, path);
}
BENCHMARK(BM_FormsDataXmllintNoout)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FormsDataXmllintStream(benchmark::State& state) {
  const std::string& path = InvoiceFile(static_cast<size_t>(state.range(0)));
  RunTool(state, "xmllint --stream --noout " + path, path);
}
BENCHMARK(BM_FormsDataXmllintStream)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// Uses the same file and stylesheet as BM_FormsDataXsltPerRecord, but transforms the document as a
// whole. This one reports bytes and the other records, so compare the times and not the rates.
void BM_FormsDataXsltprocWhole(benchmark::State& state) {
  const std::string& path = InvoiceFile(5);
  RunTool(state, "xsltproc " + Stylesheet() + " " + path, path);
}
BENCHMARK(BM_FormsDataXsltprocWhole)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
