// The XML document model: parsing a 50 MB data file (whole and element by element, with the
// process's peak memory), saving it raw and pretty, streamed writing of 1M elements and an
// XSLT identity of 10 MB; xmllint and xsltproc on the same files for comparison.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/dom/local_path.h"
#include "lib/dom/parse_handler.h"
#include "lib/dom/qvdom.h"
#include "lib/platform/file.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/stream_file.h"

namespace {

namespace fs = std::filesystem;

// A data file of records of about 60 bytes each, made once per run.
const std::string& DataFile(size_t megabytes) {
  // One slot per size, an empty string meaning not yet made. Sizes must differ modulo 64: 10 and
  // 50 have slots of their own, while 74 would be handed the 10 MB file.
  static std::string paths[64];
  std::string& path = paths[megabytes % 64];
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / ("qvdom_bench_" + std::to_string(megabytes) + "mb.xml")).string();
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<data>\n";
  size_t written = 0;
  // Only the record bytes are counted, so the file ends up larger than asked by the prolog, the
  // root tags and less than one record.
  for (size_t i = 0; written < megabytes << 20; ++i) {
    // The &amp; gives the parser an entity to resolve in each name, and the varying numbers keep
    // the records from being identical.
    const std::string rec = "  <rec n=\"" + std::to_string(i) + "\"><name>item &amp; " + std::to_string(i * 7) +
                            "</name><v>" + std::to_string(i % 997) + "</v></rec>\n";
    out << rec;
    written += rec.size();
  }
  out << "</data>\n";
  return path;
}

// On Linux ru_maxrss is in KiB, hence the division by 1024 in the callers. It is a high-water mark
// for the whole process and does not fall when memory is released.
long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

qvString Name(const std::string& p) { return qvDomFromUtf8(p); }

// Runs the tool through the shell with its output discarded, so each iteration includes starting a
// process. A nonzero status, whether the tool failed or could not be found, marks the benchmark as
// an error.
void Tool(benchmark::State& state, const std::string& command, const std::string& file) {
  for (auto _ : state)
    if (std::system((command + " " + file + " >/dev/null 2>&1").c_str()) != 0) state.SkipWithError("tool failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

void BM_DomLoad50MB(benchmark::State& state) {
  const std::string& file = DataFile(50);
  // The loaded document is a temporary that dies at the end of the statement, so the time includes
  // tearing the tree down and two trees do not exist at once.
  for (auto _ : state) benchmark::DoNotOptimize(qvDomDocument::load(Name(file), 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
  state.counters["peak_MB"] = static_cast<double>(PeakKb()) / 1024;
}

void BM_XmllintNoout50MB(benchmark::State& state) { Tool(state, "xmllint --noout", DataFile(50)); }
void BM_XmllintStream50MB(benchmark::State& state) { Tool(state, "xmllint --stream --noout", DataFile(50)); }
void BM_XmllintFormat50MB(benchmark::State& state) { Tool(state, "xmllint --format", DataFile(50)); }

// The document is loaded once before timing. Each iteration saves to the same output path, and the
// throughput is based on the size of the input file, so raw and pretty output share one scale.
void Save(benchmark::State& state, qvDomDocument::qvNodeDisplayFmt fmt) {
  const std::string& file = DataFile(50);
  qvDomDocument doc = qvDomDocument::load(Name(file), 0);
  const std::string out = file + ".out";
  for (auto _ : state) doc.saveAs(Name(out), qvString(u"UTF-8"), qvDomNode(), fmt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
  fs::remove(out);
}
void BM_DomSaveRaw50MB(benchmark::State& state) { Save(state, qvDomDocument::kRaw); }
void BM_DomSavePretty50MB(benchmark::State& state) { Save(state, qvDomDocument::kPretty); }

// Each record is released once the next one starts, with the white space before it, so the
// peak stays near a block's worth.
void BM_DomIncremental50MB(benchmark::State& state) {
  const std::string& file = DataFile(50);
  // The peak cannot fall, so the growth reported below is measured from the highest point reached
  // earlier in the process.
  const long before = PeakKb();
  for (auto _ : state) {
    // Declared ahead of the document because the document goes on reading from it with each
    // loadToNextElement, so the stream must outlive that loop.
    qvStreamFile in;
    in.Open(Name(file), qvFileMode::ReadBinary());
    qvDomDocument doc = qvDomDocument::createDocument(in);
    for (qvDomElement e = doc.loadToNextElement(nullptr); !e.isNull(); e = doc.loadToNextElement(nullptr)) {
      qvDomElement data = doc.getDocumentElement();
      // Skips the root itself, whose parent is the document, and the name and v elements inside a
      // record. Just a new record gets past this test, and it is a child of data, so the removal
      // loop below is sure to reach it and stop.
      if (e.getParentNode() != data) continue;
      while (data.getFirstChild() != e) data.removeChild(data.getFirstChild());
    }
    in.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
  state.counters["peak_growth_MB"] = static_cast<double>(PeakKb() - before) / 1024;
}

void BM_DomStreamedWrite1M(benchmark::State& state) {
  const std::string out = (fs::temp_directory_path() / "qvdom_bench_stream.xml").string();
  for (auto _ : state) {
    qvDomDocument doc = qvDomDocument::createDocument();
    qvDomElement root = doc.createElementNS(qvString(), qvString(u"data"));
    // The root has to be in the document before writing starts on it; the elements appended later
    // then go out through the open stream.
    doc.appendChild(root);
    qvStreamFile file;
    file.Open(Name(out), qvFileMode::WriteText());
    file.CharConverter(qvDomParseHandler::gpoExpatConverter());
    doc.startWriteInternal(root, &file, qvDomDocument::kRaw);
    for (int i = 0; i < 1000000; ++i) {
      qvDomElement e = doc.createElementNS(qvString(), qvString(u"e"));
      e.setAttributeNS(qvString(), qvString(u"n"), qvString(u"value"));
      root.appendChild(e);
      // Flushes after the 1,000th element, the 2,000th and so on. The last flush falls on i =
      // 999999, so no batch is left over when the loop ends.
      if (i % 1000 == 999) doc.flushWrite();
    }
    // The document was given a pointer to file, so writing is stopped while the file is still
    // open.
    doc.stopWrite();
    file.Close();
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
  fs::remove(out);
}

void BM_DomXsltIdentity10MB(benchmark::State& state) {
  const std::string& file = DataFile(10);
  const std::string sheet = std::string(QV_BENCH_DOM_DATA) + "/identity.xsl";
  qvStreamFile s;
  s.Open(Name(sheet), qvFileMode::ReadText());
  // The stylesheet is read once, outside the timed loop. The xsltproc run loads it again in each
  // iteration, along with its process start, which matters when the two figures are compared.
  qvXSLTranslator t(s, qvString());
  for (auto _ : state) {
    // A new input stream per pass starts again at the beginning of the file. The output goes to
    // memory, so no disk write is timed.
    qvStreamFile in;
    in.Open(Name(file), qvFileMode::ReadBinary());
    qvMemoryStreamFile out;
    t.process(in, out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

void BM_XsltprocIdentity10MB(benchmark::State& state) {
  Tool(state, std::string("xsltproc ") + QV_BENCH_DOM_DATA + "/identity.xsl", DataFile(10));
}

// Benchmarks run in the order they are registered, which matters for the memory counters because
// the process peak carries over from one to the next.
BENCHMARK(BM_DomLoad50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmllintNoout50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmllintStream50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DomSaveRaw50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DomSavePretty50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmllintFormat50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DomIncremental50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DomStreamedWrite1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DomXsltIdentity10MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XsltprocIdentity10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
