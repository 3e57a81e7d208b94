// The forms storage service on 50 MB documents: base64+gzip decoding and encoding beside
// `base64 -d | gzip -dc` and `gzip -c | base64 -w 76`, and the conversion of an ISO-8859-1
// document to UTF-8 by the normaliser beside iconv. Rates are of the uncompressed bytes, by
// wall time, since the outside tools run in processes of their own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/xml_normalize.h"
#include "lib/platform/stream_file.h"

namespace {

namespace fs = std::filesystem;

// Shifted left by 20 where it is used, so it counts binary megabytes: 50 << 20 is 52,428,800
// bytes.
constexpr size_t kMegabytes = 50;

// The names are fixed, without a process number, so a later run finds and rewrites the same paths
// in the temporary directory.
std::string BenchPath(const std::string& name) { return (fs::temp_directory_path() / ("formsvc_bench_" + name)).string(); }

// Records of about 70 bytes; latin adds ISO-8859-1 letters and declares that encoding.
const std::string& Document(bool latin) {
  static std::string paths[2];
  // The bool is the index: false picks slot 0 for the plain document, true slot 1 for the latin
  // one. An empty slot means not made yet, so each document is written at most once in a process,
  // and the returned reference stays valid because the array is static.
  std::string& path = paths[latin];
  if (!path.empty()) return path;
  path = BenchPath(latin ? "latin.xml" : "plain.xml");
  // The stream closes, and its last buffer is flushed, when the function returns, so callers can
  // measure or read the file at once.
  std::ofstream out(path, std::ios::binary);
  out << (latin ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<data>\n" : "<?xml version=\"1.0\"?>\n<data>\n");
  // The shift binds tighter than the comparison. Only record bytes are counted, so the file ends
  // up larger than 50 MB by the header, the closing tag and the overshoot of the last record.
  for (size_t i = 0, written = 0; written < kMegabytes << 20; ++i) {
    // Both name texts are six bytes long, so the two documents hold the same number of records.
    // For i = 1000 the plain record has n="1000", name "cafe u7000" and v "3", since 1000 % 997 is
    // 3.
    const std::string rec = "  <rec n=\"" + std::to_string(i) + "\"><name>" + (latin ? "caf\xE9 \xFC" : "cafe u") +
                            std::to_string(i * 7) + "</name><v>" + std::to_string(i % 997) + "</v></rec>\n";
    out << rec;
    written += rec.size();
  }
  out << "</data>\n";
  return path;
}

// Compresses the plain document with the outside tools on first use, so the decoder is measured on
// input that our own encoder did not make.
const std::string& Encoded() {
  static std::string path;
  if (path.empty()) {
    path = BenchPath("plain.b64");
    // Document(false) writes the plain file first if it is not there yet. A non-zero status
    // empties the path again, so the next call retries instead of handing out a failed file.
    if (std::system(("gzip -c " + Document(false) + " | base64 -w 76 > " + path).c_str()) != 0) path.clear();
  }
  return path;
}

// Reading to the end is what makes the pushed transformer do its work; the bytes themselves are
// dropped. The block is static and shared by every call, so two threads must not drain at the same
// time.
void Drain(qvStreamFile& s) {
  static unsigned char block[1 << 16];
  while (s.Read(block, sizeof block) > 0) {
  }
}

int64_t SizeOf(const std::string& path) { return static_cast<int64_t>(fs::file_size(path)); }

void BM_Base64GzipDecode(benchmark::State& state) {
  // Fetched before the loop, so that making the document and its encoded form is not timed.
  const std::string& in = Encoded();
  for (auto _ : state) {
    qvStreamFile s;
    s.Open(qvString(in.c_str()), qvFileMode::ReadBinary());
    // Each iteration opens a new stream and pushes a new transformer, so decoding starts from the
    // first byte every time.
    s.PushTransformer(qvBase64GZipRead());
    Drain(s);
  }
  // The size is that of the plain document, not of the smaller encoded file that is read, which
  // keeps the rate comparable with the shell pipeline.
  state.SetBytesProcessed(state.iterations() * SizeOf(Document(false)));
}
BENCHMARK(BM_Base64GzipDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Base64GzipDecodeShell(benchmark::State& state) {
  // Building the command here also creates the encoded file if needed, outside the timed loop.
  const std::string command = "base64 -d " + Encoded() + " | gzip -dc > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("base64 | gzip failed");
  state.SetBytesProcessed(state.iterations() * SizeOf(Document(false)));
}
BENCHMARK(BM_Base64GzipDecodeShell)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Base64GzipEncode(benchmark::State& state) {
  const std::string& in = Document(false);
  const std::string out = BenchPath("encoded.b64");
  for (auto _ : state) {
    qvStreamFile source, target;
    source.Open(qvString(in.c_str()), qvFileMode::ReadBinary());
    target.Open(qvString(out.c_str()), qvFileMode::WriteBinary());
    target.PushTransformer(qvBase64GZipWrite());
    static unsigned char block[1 << 16];
    // The last block is usually short, so only the bytes actually read are passed on; a read of 0
    // ends the copy.
    for (uint32_t got; (got = source.Read(block, sizeof block)) > 0;) target.Write(block, got);
    // The transformer comes off while the target is still open, and both this and the close are
    // inside the timing.
    target.PopTransformer();
    target.Close();
  }
  state.SetBytesProcessed(state.iterations() * SizeOf(in));
}
BENCHMARK(BM_Base64GzipEncode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Base64GzipEncodeShell(benchmark::State& state) {
  const std::string command = "gzip -c " + Document(false) + " | base64 -w 76 > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("gzip | base64 failed");
  state.SetBytesProcessed(state.iterations() * SizeOf(Document(false)));
}
BENCHMARK(BM_Base64GzipEncodeShell)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Opens the file and builds a new normaliser in every iteration, because the conversion reads its
// stream from the start.
void BM_NormalizeToUtf8(benchmark::State& state) {
  const std::string& in = Document(true);
  for (auto _ : state) {
    qvStreamFile s;
    s.Open(qvString(in.c_str()), qvFileMode::ReadBinary());
    XMLNormalize n(s, 1);
    n.normalizeCodePage(1);
    benchmark::DoNotOptimize(n.output());
  }
  // Counts the ISO-8859-1 input. The UTF-8 text is two bytes longer per record, as \xE9 and \xFC
  // each become two bytes.
  state.SetBytesProcessed(state.iterations() * SizeOf(in));
}
BENCHMARK(BM_NormalizeToUtf8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_NormalizeToUtf8Iconv(benchmark::State& state) {
  const std::string command = "iconv -f ISO-8859-1 -t UTF-8 " + Document(true) + " > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("iconv failed");
  state.SetBytesProcessed(state.iterations() * SizeOf(Document(true)));
}
BENCHMARK(BM_NormalizeToUtf8Iconv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// ---------------------------------------------------------------------------------------
// The configuration paid on every XML job: the import's built-in configuration text loaded
// and a 100-setting configuration file merged over it, in microseconds per run.
// ---------------------------------------------------------------------------------------
#include "lib/dom/qvdom.h"
#include "lib/forms/app_model.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/platform/memory_stream.h"

namespace {

const std::string& KciImportBuiltIn() {
  static const std::string text = [] {
    // The macro must expand to a string literal, since it is joined to the file name at compile
    // time. A file that cannot be opened yields an empty text.
    std::ifstream in(QV_BENCH_KCI_DATA "/import_builtin.kci", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return text;
}

// 100 settings: 20 single values, 40 excluded namespaces and 20 messages of two values each.
const std::string& KciHundredSettings() {
  static const std::string text = [] {
    std::string x = "<kivo><config><quillex><common><data><uri>orders.xml</uri><record>order</record>";
    for (int i = 0; i < 40; ++i) x += "<excludeNS>urn:bench:" + std::to_string(i) + "</excludeNS>";
    x += "<flatten>1</flatten><startNode>kivosom(orders)</startNode><attributes>preserve</attributes>"
         "<incrementalLoad>1</incrementalLoad></data><log><to>memory</to></log><messaging>";
    // The ids run from 29230 to 29249, so no two messages share one.
    for (int i = 0; i < 20; ++i)
      x += "<message><msgId>" + std::to_string(29230 + i) + "</msgId><severity>WARNING</severity></message>";
    x += "</messaging></common><useDataGroup>1</useDataGroup><useFormCommand>1</useFormCommand><order>document</order>"
         "<codepage>UTF-8</codepage><suppressBanner>1</suppressBanner><useEndGroup>1</useEndGroup>"
         "<startGroupPrefix>S_</startGroupPrefix><endGroupPrefix>E_</endGroupPrefix><output><uri>out.dat</uri></output>"
         "</quillex><pa><copies>2</copies><output><uri>x.pdf</uri></output></pa><tp><kpr><uri>form.kpr</uri></kpr></tp>"
         "</config></kivo>";
    return x;
  }();
  return text;
}

// Parses the text into a DOM, then loads the children of its root element into the app. The model
// returned is taken from the app, so the caller keeps the app alive while using it.
KivoConfigurationModel KciLoad(KivoAppModel& app, const std::string& text) {
  qvFixedMemoryStreamFile in(text.data(), static_cast<uint32_t>(text.size()));
  qvDomDocument doc = qvDomDocument::load(in, 0);
  // The factory is registered before the children are loaded, as StorageLoad does for the data
  // model.
  app.addFactory(KivoConfigurationModelFactory());
  qvDomNode top = doc.getDocumentElement();
  app.getImpl()->loadChildren(top, qvString());
  return KivoConfigurationModel::getConfigurationModel(app);
}

void BM_KciImportBuiltInAndMerge(benchmark::State& state) {
  for (auto _ : state) {
    // Two apps, so that both models exist side by side for the merge. They are new in every
    // iteration because merging changes the first model, and a second merge into it would measure
    // something else.
    KivoAppModel base, over;
    KivoConfigurationModel config = KciLoad(base, KciImportBuiltIn());
    KivoConfigurationModel settings = KciLoad(over, KciHundredSettings());
    config.mergeModel(settings);
    // Reading the error count after the merge gives the optimiser a result it must keep.
    benchmark::DoNotOptimize(config.getErrorList().Count());
  }
}
BENCHMARK(BM_KciImportBuiltInAndMerge)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---------------------------------------------------------------------------------------
// The storage's loads of the 50 MB document into the data model, beside xmllint on the
// same file: a whole load beside `xmllint --noout` (both build the whole tree), a load
// record by record, walked to the end through the record window, beside `xmllint
// --stream`. MB/s of the document, by wall time.
// ---------------------------------------------------------------------------------------
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/storage/xml_storage.h"

namespace {

// Shared by the whole and the incremental benchmark, which differ only in the options string, so
// both pay for the same set-up and the same walk over the records.
void StorageLoad(benchmark::State& state, const char* options) {
  const std::string& in = Document(false);
  for (auto _ : state) {
    KivoAppModel app;
    app.addFactory(KivoDataModelFactory());
    KivoXMLStorage storage;
    // Declared in the same scope as the window below, so the stream outlives the walk, which in an
    // incremental load still needs records from it.
    qvStreamFile s;
    s.Open(qvString(in.c_str()), qvFileMode::ReadBinary());
    storage.loadModel(app, s, qvString(options), qvString());
    KivoDataWindow window = KivoDataModel::getDataModel(app, 0).getDataWindow();
    uint32_t records = 0;
    // Steps one record at a time until the window has no current record. An incremental load
    // reaches the end of the document only through this walk, and the byte rate below relies on
    // that.
    for (; window.isDefined(); window.moveCurrentRecord(1)) ++records;
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(state.iterations() * SizeOf(in));
}

// The record name matches the rec elements that Document writes; without it the walk would not
// step over them as records.
void BM_StorageLoadWhole(benchmark::State& state) { StorageLoad(state, "data_record='rec'"); }
BENCHMARK(BM_StorageLoadWhole)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_StorageLoadWholeXmllint(benchmark::State& state) {
  const std::string command = "xmllint --noout " + Document(false);
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint failed");
  state.SetBytesProcessed(state.iterations() * SizeOf(Document(false)));
}
BENCHMARK(BM_StorageLoadWholeXmllint)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_StorageLoadIncremental(benchmark::State& state) {
  StorageLoad(state, "data_record='rec' incrementalLoad='1' data_window='0,0'");
}
BENCHMARK(BM_StorageLoadIncremental)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_StorageLoadIncrementalXmllint(benchmark::State& state) {
  const std::string command = "xmllint --stream --noout " + Document(false);
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint --stream failed");
  state.SetBytesProcessed(state.iterations() * SizeOf(Document(false)));
}
BENCHMARK(BM_StorageLoadIncrementalXmllint)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
