// The data services library: a 50 MB field-nominated file (100,000 records of 20 fields)
// parsed into the tree and written as types 1 and 2 (MB/s, peak memory); qvdata convert
// reading and writing a 100 MB file as type 4, a whole process, beside awk '{print}'
// copying the same file in the same run (seconds, MB/s, peak memory, ratios); the file opened
// lazily and the last record's Number() asked, and a million field names legalized. The
// references: grep -c over the same file (line-scan speed) and the print agent's record
// reader of datastream_bench.cpp. XML data packages of 10,000 records of 20 fields written
// and read (MB/s, peak memory) beside xmllint --stream on the same package; a 10 MB OLE
// object encoded and decoded in-line and in a sub-stream (MB/s); a 1 MB page of 500
// controls tokenized and merged (ms) beside xmllint --html.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lib/data/qvdtl52.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/struct_file.h"
#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/jobstate.h"
#include "whole_process.h"

namespace qv_data_bench {

constexpr int kRecords = 100000;
constexpr int kFields = 20;

const std::string& DataPath() {
  static std::string path = [] {
    auto tmp = port::TempFile::Create("", "qvdatabench", ".dat");
    std::string name = tmp->Keep();
    port::File f = port::File::Open(name, "w");
    std::string block;
    for (int r = 0; r < kRecords; ++r) {
      for (int i = 0; i < kFields; ++i)
        block += "^field Name" + std::to_string(i) + "\nvalue of record " + std::to_string(r) + "\n";
      block += "^eject\n";
      if (block.size() > (1u << 16)) {
        f.Write(block);
        block.clear();
      }
    }
    f.Write(block);
    f.Close();
    return name;
  }();
  return path;
}

double FileBytes() {
  FILE* f = std::fopen(DataPath().c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const double n = static_cast<double>(std::ftell(f));
  std::fclose(f);
  return n;
}

double SizeOfFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const double n = static_cast<double>(std::ftell(f));
  std::fclose(f);
  return n;
}

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

qvFileId Id(const std::string& path) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  return qvFileId(qvString(path.c_str(), static_cast<uint32_t>(path.size()), utf8.get()));
}

// Opening reads every record into the tree; the walk that counts them loads the rest.
void BM_DataParse(benchmark::State& state) {
  const double bytes = FileBytes();
  for (auto _ : state) {
    qvDataFile file(Id(DataPath()), nullptr);
    benchmark::DoNotOptimize(file.DataSet()->FindTransaction(kRecords - 1)->Number());
  }
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MiB"] = PeakMiB();
}

void Write(benchmark::State& state, qvDataFileType type) {
  const double bytes = FileBytes();
  qvDataFile file(Id(DataPath()), nullptr);
  file.SaveStructured(0);
  file.DataSet()->FindTransaction(kRecords - 1)->Number();
  auto out = port::TempFile::Create("", "qvdatabench_out", ".dat");
  const std::string target = out->Keep();
  for (auto _ : state) file.SaveCopy(Id(target), type);
  std::remove(target.c_str());
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MiB"] = PeakMiB();
}

// The file of data-vs-awk at path: records of 20 fields between ^eject lines, to 100 MB.
void WriteBigData(const std::string& path) {
  port::File f = port::File::Open(path, "w");
  std::string block;
  size_t size = 0;
  for (int r = 0; size < 100000000; ++r) {
    for (int i = 0; i < kFields; ++i)
      block += "^field Name" + std::to_string(i) + "\nvalue of record " + std::to_string(r) + "\n";
    block += "^eject\n";
    if (block.size() > (1u << 16)) {
      size += block.size();
      f.Write(block);
      block.clear();
    }
  }
  f.Write(block);
  f.Close();
}

// Each iteration runs both programs, awk first; the counters are of the last run.
void BM_DataConvertBesideAwk(benchmark::State& state) {
  wholeprocess::ScratchDir dir;
  if (!dir.ok()) return state.SkipWithError("no scratch directory");
  const std::string in = (dir.path() / "in.dat").string();
  WriteBigData(in);
  const double bytes = SizeOfFile(in);
  const std::string out = (dir.path() / "out.dat").string();
  const std::vector<std::string> awk = {"/bin/sh", "-c", "awk '{print}' '" + in + "' > awk.dat"};
  const std::vector<std::string> qvdata = {(wholeprocess::ProgramDir() / "qvdata").string(), "convert", in, out, "--type", "4"};
  wholeprocess::RunResult a, q;
  for (auto _ : state) {
    a = wholeprocess::RunWhole(awk, dir.path(), {}, true);
    q = wholeprocess::RunWhole(qvdata, dir.path(), {}, true);
    if (a.exitCode != 0 || q.exitCode != 0) return state.SkipWithError("awk or qvdata failed");
  }
  if (SizeOfFile(out) < bytes) return state.SkipWithError("qvdata wrote less than it read");
  state.counters["qvdata s"] = q.seconds;
  state.counters["awk s"] = a.seconds;
  state.counters["qvdata MB/s"] = bytes / 1e6 / q.seconds;
  state.counters["qvdata/awk time"] = q.seconds / a.seconds;
  state.counters["qvdata peak MiB"] = static_cast<double>(q.peakKb) / 1024.0;
  state.counters["peak/file"] = static_cast<double>(q.peakKb) * 1024.0 / bytes;
}

void BM_DataWriteType1(benchmark::State& state) { Write(state, kDataFileImplicit); }
void BM_DataWriteType2(benchmark::State& state) { Write(state, kDataFileExplicit); }

// Lazily: the open reads the records, Number() walks the list to the last one.
void BM_DataLastRecordNumber(benchmark::State& state) {
  qvDataFile file(Id(DataPath()), nullptr);
  qvDataTrans* last = file.DataSet()->FindTransaction(kRecords - 1);
  for (auto _ : state) benchmark::DoNotOptimize(last->Number());
}

void BM_DataLegalizeNames(benchmark::State& state) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  std::vector<qvString> names;
  const char* samples[] = {"Customer Name", "Form", "Total-Price", "0x12 odd", "Rate%", "ÄÖÜ name", "select"};
  for (int i = 0; i < 1000; ++i) {
    const std::string s = std::string(samples[i % 7]) + std::to_string(i % 10);
    names.emplace_back(s.c_str(), static_cast<uint32_t>(s.size()), utf8.get());
  }
  int64_t done = 0;
  for (auto _ : state) {
    for (int round = 0; round < 1000; ++round) {
      for (const qvString& n : names) {
        qvString name = n;
        QvDataLegalFieldName(name);
        benchmark::DoNotOptimize(name);
      }
    }
    done += 1000 * static_cast<int64_t>(names.size());
  }
  state.counters["names/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}

// References on the same file.
void BM_DataRefGrepCount(benchmark::State& state) {
  const double bytes = FileBytes();
  const std::string cmd = "grep -c '^\\^field' '" + DataPath() + "' >/dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DataRefPrintAgentReader(benchmark::State& state) {
  const double bytes = FileBytes();
  for (auto _ : state) {
    InitJobState();
    Job().active = Job().def;
    ResetRecordReader();
    OpenDataInput(DataPath(), 0, 0);
    std::string record;
    bool lf = false;
    int64_t records = 0;
    while (ReadRecord(record, '~', lf) >= 0) ++records;
    CloseAllInputs();
    benchmark::DoNotOptimize(records);
  }
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

constexpr int kXmlRecords = 10000;

// The package: written once from a field-nominated file of 10,000 records of 20 fields.
const std::string& XmlPath() {
  static std::string path = [] {
    auto dat = port::TempFile::Create("", "qvdatabench_xml", ".dat");
    const std::string source = dat->Keep();
    std::string block;
    for (int r = 0; r < kXmlRecords; ++r) {
      for (int i = 0; i < kFields; ++i)
        block += "^field Name" + std::to_string(i) + "\nvalue of record " + std::to_string(r) + " & more\n";
      block += "^eject\n";
    }
    port::File f = port::File::Open(source, "w");
    f.Write(block);
    f.Close();
    auto xml = port::TempFile::Create("", "qvdatabench", ".xml");
    const std::string name = xml->Keep();
    qvDataFile file(Id(source), nullptr);
    file.SaveCopy(Id(name), kDataFileXML);
    std::remove(source.c_str());
    return name;
  }();
  return path;
}

double SizeOf(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const double n = static_cast<double>(std::ftell(f));
  std::fclose(f);
  return n;
}

void BM_DataXmlWrite(benchmark::State& state) {
  qvDataFile file(Id(XmlPath()), nullptr);
  auto out = port::TempFile::Create("", "qvdatabench_out", ".xml");
  const std::string target = out->Keep();
  for (auto _ : state) file.SaveCopy(Id(target), kDataFileXML);
  state.counters["MB/s"] = benchmark::Counter(SizeOf(target) / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MiB"] = PeakMiB();
  std::remove(target.c_str());
}

void BM_DataXmlRead(benchmark::State& state) {
  const double bytes = SizeOf(XmlPath());
  for (auto _ : state) {
    qvDataFile file(Id(XmlPath()), nullptr);
    benchmark::DoNotOptimize(file.DataSet()->NumberOfTransactions());
  }
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak MiB"] = PeakMiB();
}

void BM_DataXmlRefXmllintStream(benchmark::State& state) {
  const double bytes = SizeOf(XmlPath());
  const std::string cmd = "xmllint --stream --noout '" + XmlPath() + "'";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

constexpr uint32_t kOleBytes = 10u << 20;

std::unique_ptr<qvDataOle> BigOle(qvDataFormat format) {
  auto ole = std::make_unique<qvDataOle>();
  ole->Format(format);
  std::string bytes(kOleBytes, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  ole->Blob(qvDataNewBlob(kOleBytes, bytes.data()).release());
  return ole;
}

// In-line: the object written as encoded-string lines into memory and read back from them.
void BM_DataOleInline(benchmark::State& state) {
  const std::unique_ptr<qvDataOle> ole = BigOle(kDataFormatFirst);
  for (auto _ : state) {
    qvMemoryStreamFile memory;
    qvDataStreamFile out(u'^', nullptr, &memory);
    ole->Output(out, kDataFileExplicit);
    memory.Flush();
    qvFixedMemoryStreamFile text(static_cast<const char*>(memory), memory.Length());
    qvDataStreamFile in(u'^', nullptr, &text);
    const qvString word = in.ReadNextCmd();
    std::unique_ptr<qvDataNode> back(qvDataOle::CmdOle(in, word));
    benchmark::DoNotOptimize(back.get());
  }
  state.counters["MB/s"] = benchmark::Counter(kOleBytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

// In a sub-stream of a compound document: written, then read back.
void BM_DataOleSubStream(benchmark::State& state) {
  const std::unique_ptr<qvDataOle> ole = BigOle(kDataFormatSecond);
  auto doc = port::TempFile::Create("", "qvdatabench_ole", ".dat");
  const std::string path = doc->Keep();
  for (auto _ : state) {
    {
      qvStructuredFile file;
      file.Open(Id(path), qvFileMode::WriteBinary());
      qvStreamFile data;
      data.Open(file, qvString(u"data"), qvFileMode::WriteBinary());
      qvDataStreamFile out(u'^', nullptr, &data);
      ole->Output(out, kDataFileExplicit);
      data.Close();
      file.Close();
    }
    qvStructuredFile file;
    file.Open(Id(path), qvFileMode::ReadBinary());
    qvStreamFile data;
    data.Open(file, qvString(u"data"), qvFileMode::ReadBinary());
    qvDataStreamFile in(u'^', nullptr, &data);
    const qvString word = in.ReadNextCmd();
    std::unique_ptr<qvDataNode> back(qvDataOle::CmdOle(in, word));
    benchmark::DoNotOptimize(back.get());
  }
  std::remove(path.c_str());
  state.counters["MB/s"] = benchmark::Counter(kOleBytes / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

// A page of about 1 MB: 500 controls among paragraphs of text.
const std::string& PageText() {
  static const std::string page = [] {
    std::string p = "<html><head><title>t</title></head><body><form name=\"f\">\n";
    const std::string filler(1900, 'x');
    for (int i = 0; i < 500; ++i) {
      p += "<p>" + filler + "</p>\n";
      switch (i % 4) {
        case 0: p += "<input type=\"text\" name=\"n" + std::to_string(i) + "\">\n"; break;
        case 1: p += "<input type=\"checkbox\" name=\"n" + std::to_string(i) + "\">\n"; break;
        case 2: p += "<select name=\"n" + std::to_string(i) + "\"><option>a</option><option>b</option></select>\n"; break;
        default: p += "<textarea name=\"n" + std::to_string(i) + "\"></textarea>\n"; break;
      }
    }
    return p + "</form></body></html>\n";
  }();
  return page;
}

void BM_HtmlMerge(benchmark::State& state) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  const qvString text(PageText().c_str(), static_cast<uint32_t>(PageText().size()), utf8.get());
  qvStorage<qvNameValue> pairs;
  for (int i = 0; i < 500; ++i) {
    const std::string name = "n" + std::to_string(i);
    pairs.Append(qvNameValue{qvString(name.c_str(), static_cast<uint32_t>(name.size()), utf8.get()), qvString(u"b")});
  }
  for (auto _ : state) {
    qvHTMLParse page(text);
    page.Tokenize();
    page.MergeData(pairs, nullptr);
    benchmark::DoNotOptimize(page.Length());
  }
  state.counters["page MB"] = static_cast<double>(PageText().size()) / 1e6;
}

void BM_HtmlRefXmllint(benchmark::State& state) {
  auto tmp = port::TempFile::Create("", "qvdatabench", ".html");
  const std::string path = tmp->Keep();
  port::File f = port::File::Open(path, "w");
  f.Write(PageText());
  f.Close();
  const std::string cmd = "xmllint --html --noout '" + path + "'";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  std::remove(path.c_str());
}

}  // namespace qv_data_bench

using namespace qv_data_bench;

BENCHMARK(BM_DataParse)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataConvertBesideAwk)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DataWriteType1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataWriteType2)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataLastRecordNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataLegalizeNames)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DataRefGrepCount)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataRefPrintAgentReader)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataXmlWrite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataXmlRead)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataXmlRefXmllintStream)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DataOleInline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DataOleSubStream)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HtmlMerge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HtmlRefXmllint)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
