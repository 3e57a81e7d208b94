// The utility library's hot paths against the standard library's (std::u16string,
// std::multimap, std::recursive_mutex): string copies, appending one unit at a time,
// case-insensitive comparison and search, code-page conversion and Base64 of 50 MB (bytes
// per second; compare the iconv and base64 programs on the same data),
// sorted-map insertion and lookup, and an uncontended mutex. Files and streams: qvStreamFile
// writing and reading 100 MB in pieces of 1, 64 and 4096 bytes (compare dd at those block
// sizes), the lines of a 50 MB text file (compare wc -l), 1M small nested archive records,
// 100 MB into a qvMemoryStreamFile, and Get of 100 MB from a private nginx (compare
// curl -o). Texts from data at 12,500 and 50,000 units: a formatted amount read by the
// currency setting, and a file id of many directories shortened for display; at four
// times the text each takes about four times as long.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/encodings.h"
#include "lib/core/lookup_map.h"
#include "lib/core/qvcurrency.h"
#include "lib/core/qvstring.h"
#include "lib/platform/fileid.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/mutex.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/tests/nginx_server.h"
#include "lib/platform/w3c_protocol.h"

namespace {

constexpr size_t kBigText = 50u << 20;
constexpr uint32_t kMegabyteUnits = (1u << 20) / 2;  // 1 MB of UCS-2
constexpr int kPairs = 1 << 20;
constexpr int kKeys = 100000;

const char16_t kSample[] = u"Invoice 2024-05 for Stra\u00DFe 12, D\u00FCsseldorf: amount due";

void QvStringCopy(benchmark::State& state) {
  qvString s(kSample);
  for (auto _ : state) {
    qvString copy(s);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(QvStringCopy);

void U16StringCopy(benchmark::State& state) {
  std::u16string s(kSample);
  for (auto _ : state) {
    std::u16string copy(s);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(U16StringCopy);

void QvStringAppendUnits(benchmark::State& state) {
  for (auto _ : state) {
    qvString s;
    for (uint32_t i = 0; i < kMegabyteUnits; ++i) s += static_cast<char16_t>(u'a' + i % 26);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kMegabyteUnits * 2);
}
BENCHMARK(QvStringAppendUnits)->Unit(benchmark::kMillisecond);

void U16StringAppendUnits(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s;
    for (uint32_t i = 0; i < kMegabyteUnits; ++i) s += static_cast<char16_t>(u'a' + i % 26);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kMegabyteUnits * 2);
}
BENCHMARK(U16StringAppendUnits)->Unit(benchmark::kMillisecond);

// Pairs of words that differ in case and, every other pair, in one letter.
std::vector<std::pair<std::u16string, std::u16string>> WordPairs() {
  std::mt19937 gen(1);
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (int i = 0; i < 1024; ++i) {
    std::u16string a, b;
    for (int k = 0; k < 12; ++k) {
      char16_t c = static_cast<char16_t>(u'a' + gen() % 26);
      a += c;
      b += (k % 2) ? static_cast<char16_t>(c - 32) : c;
    }
    if (i % 2) b[11] = u'Z';
    pairs.emplace_back(a, b);
  }
  return pairs;
}

void QvStringCompareNoCase(benchmark::State& state) {
  std::vector<std::pair<qvString, qvString>> pairs;
  for (auto& [a, b] : WordPairs()) pairs.emplace_back(qvString(a.c_str()), qvString(b.c_str()));
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < kPairs; ++i) sum += pairs[i & 1023].first.CompareNoCase(pairs[i & 1023].second);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kPairs);
}
BENCHMARK(QvStringCompareNoCase)->Unit(benchmark::kMillisecond);

// The standard library's nearest: a case-sensitive compare.
void U16StringCompare(benchmark::State& state) {
  auto pairs = WordPairs();
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < kPairs; ++i) sum += pairs[i & 1023].first.compare(pairs[i & 1023].second);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kPairs);
}
BENCHMARK(U16StringCompare)->Unit(benchmark::kMillisecond);

void QvStringFindNoCase(benchmark::State& state) {
  qvString text(u"the quick brown fox jumps over the lazy dog; THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");
  qvString word(u"LAZY dog;");
  for (auto _ : state) {
    uint32_t sum = 0, pos = 0;
    for (int i = 0; i < kPairs; ++i) sum += text.FindNoCase(word, pos, i & 7) + pos;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kPairs);
}
BENCHMARK(QvStringFindNoCase)->Unit(benchmark::kMillisecond);

void U16StringFind(benchmark::State& state) {
  std::u16string text(u"the quick brown fox jumps over the lazy dog; THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");
  std::u16string word(u"lazy dog;");
  for (auto _ : state) {
    size_t sum = 0;
    for (int i = 0; i < kPairs; ++i) sum += text.find(word, static_cast<size_t>(i & 7));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kPairs);
}
BENCHMARK(U16StringFind)->Unit(benchmark::kMillisecond);

std::string Utf8Text() {
  const std::string pieces[] = {"Invoice 2024-05 ", "Stra\xC3\x9F" "e ", "\xE2\x82\xAC 12,50 ", "\xE6\x97\xA5\xE6\x9C\xAC ",
                                "\xF0\x9F\x98\x80 "};
  std::string text;
  for (size_t i = 0; text.size() < kBigText; ++i) text += pieces[i % std::size(pieces)];
  return text;
}

std::string Cp1252Text() {
  std::string text(kBigText, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(0x20 + i % 0x60 + (i % 7 == 0 ? 0x80 : 0));
  return text;
}

void Decode(benchmark::State& state, const qvCharConverter& conv, const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  for (auto _ : state) {
    uint32_t n = conv.ConvertFromMB(out.data(), static_cast<uint32_t>(out.size()), text.data(),
                                    static_cast<uint32_t>(text.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * static_cast<int64_t>(text.size()));
}

// The system's own UTF-8 routines (a converter named "UTF-8").
void Utf8ToUcs2(benchmark::State& state) { Decode(state, qvMsCharConverter(u"UTF-8"), Utf8Text()); }
BENCHMARK(Utf8ToUcs2)->Unit(benchmark::kMillisecond);

// Through iconv (a converter made by number).
void Utf8ToUcs2ByIconv(benchmark::State& state) { Decode(state, qvMsCharConverter(65001), Utf8Text()); }
BENCHMARK(Utf8ToUcs2ByIconv)->Unit(benchmark::kMillisecond);

void Cp1252ToUcs2(benchmark::State& state) { Decode(state, qvMsCharConverter(1252), Cp1252Text()); }
BENCHMARK(Cp1252ToUcs2)->Unit(benchmark::kMillisecond);

void Base64Encode50MB(benchmark::State& state) {
  std::string data = Cp1252Text();
  std::string out(Base64EncodeLength(static_cast<uint32_t>(data.size()), 1), '\0');
  for (auto _ : state) {
    Base64Encode(out.data(), data.data(), static_cast<uint32_t>(data.size()), 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * static_cast<int64_t>(data.size()));
}
BENCHMARK(Base64Encode50MB)->Unit(benchmark::kMillisecond);

void Base64Decode50MB(benchmark::State& state) {
  std::string data = Cp1252Text();
  std::string text(Base64EncodeLength(static_cast<uint32_t>(data.size()), 1), '\0');
  Base64Encode(text.data(), data.data(), static_cast<uint32_t>(data.size()), 1);
  std::string out(data.size() + 3, '\0');
  for (auto _ : state) {
    uint32_t n = static_cast<uint32_t>(out.size());
    Base64Decode(out.data(), n, text.data(), static_cast<uint32_t>(text.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * static_cast<int64_t>(data.size()));
}
BENCHMARK(Base64Decode50MB)->Unit(benchmark::kMillisecond);

std::vector<int> RandomKeys() {
  std::mt19937 gen(2);
  std::vector<int> keys(kKeys);
  for (auto& k : keys) k = static_cast<int>(gen() % 1000000);
  return keys;
}

void LookupMapInsert(benchmark::State& state) {
  const auto keys = RandomKeys();
  for (auto _ : state) {
    qvLookupMap<int, int> map(-1);
    map.SetGrowBy(128);  // as the type registry sets it
    for (int k : keys) map.Insert(k, k);
    benchmark::DoNotOptimize(map.Count());
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kKeys);
}
BENCHMARK(LookupMapInsert)->Unit(benchmark::kMillisecond);

void MultimapInsert(benchmark::State& state) {
  const auto keys = RandomKeys();
  for (auto _ : state) {
    std::multimap<int, int> map;
    for (int k : keys) map.emplace(k, k);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kKeys);
}
BENCHMARK(MultimapInsert)->Unit(benchmark::kMillisecond);

void LookupMapLookup(benchmark::State& state) {
  const auto keys = RandomKeys();
  qvLookupMap<int, int> map(-1);
  map.SetGrowBy(128);
  for (int k : keys) map.Insert(k, k);
  for (auto _ : state) {
    long sum = 0;
    for (int k : keys) sum += map.Lookup(k)->value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kKeys);
}
BENCHMARK(LookupMapLookup)->Unit(benchmark::kMillisecond);

void MultimapLookup(benchmark::State& state) {
  const auto keys = RandomKeys();
  std::multimap<int, int> map;
  for (int k : keys) map.emplace(k, k);
  for (auto _ : state) {
    long sum = 0;
    for (int k : keys) sum += map.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kKeys);
}
BENCHMARK(MultimapLookup)->Unit(benchmark::kMillisecond);

void QvMsMutexUncontended(benchmark::State& state) {
  qvMsMutex m;
  for (auto _ : state) {
    m.Acquire();
    m.Release();
  }
}
BENCHMARK(QvMsMutexUncontended);

void RecursiveMutexUncontended(benchmark::State& state) {
  std::recursive_mutex m;
  for (auto _ : state) {
    m.lock();
    m.unlock();
  }
}
BENCHMARK(RecursiveMutexUncontended);


constexpr uint32_t kStreamBytes = 100u << 20;
constexpr uint32_t kLineBytes = 50u << 20;

// A directory of the benchmark's own for its files.
struct BenchDir {
  std::filesystem::path path;
  BenchDir() {
    char tmpl[] = "/tmp/qvbench-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~BenchDir() { std::filesystem::remove_all(path); }
  qvString Name(const char* n) const { return qvString((path / n).c_str()); }
};

void StreamFileWrite(benchmark::State& state) {
  BenchDir dir;
  const auto piece = static_cast<uint32_t>(state.range(0));
  const std::string bytes(piece, 'w');
  for (auto _ : state) {
    qvStreamFile s;
    s.Open(dir.Name("out"), qvFileMode::WriteBinary());
    for (uint32_t done = 0; done < kStreamBytes; done += piece) s.Write(static_cast<const void*>(bytes.data()), piece);
    s.Close();
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kStreamBytes);
}
BENCHMARK(StreamFileWrite)->Arg(1)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

void StreamFileRead(benchmark::State& state) {
  BenchDir dir;
  {
    std::ofstream out(dir.path / "in", std::ios::binary);
    const std::string mb(1u << 20, 'r');
    for (uint32_t i = 0; i < kStreamBytes >> 20; ++i) out << mb;
  }
  const auto piece = static_cast<uint32_t>(state.range(0));
  std::string buf(piece, '\0');
  for (auto _ : state) {
    qvStreamFile s;
    s.Open(dir.Name("in"), qvFileMode::ReadBinary());
    uint64_t total = 0;
    while (uint32_t got = s.Read(static_cast<void*>(buf.data()), piece)) total += got;
    benchmark::DoNotOptimize(total);
    s.Close();
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kStreamBytes);
}
BENCHMARK(StreamFileRead)->Arg(1)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

void StreamFileReadLines(benchmark::State& state) {
  BenchDir dir;
  int64_t lines = 0;
  {
    std::ofstream out(dir.path / "lines.txt", std::ios::binary);
    const std::string line = "Invoice 2024-05 line of a data file, item ";
    for (uint64_t written = 0; written < kLineBytes; ++lines) {
      const std::string l = line + std::to_string(lines) + "\n";
      out << l;
      written += l.size();
    }
  }
  for (auto _ : state) {
    qvStreamFile s;
    s.Open(dir.Name("lines.txt"), qvFileMode::ReadBinary());
    qvString line;
    int64_t n = 0;
    for (;;) {
      s.Read(line);
      if (s.AtEof() && line.IsEmpty()) break;
      ++n;
    }
    benchmark::DoNotOptimize(n);
    s.Close();
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(StreamFileReadLines)->Unit(benchmark::kMillisecond);

constexpr uint32_t kRecords = 1u << 20;

// 1M records of two numbers each, inside one outer record, then read back with the skip of
// a field the reader does not know.
void ArchiveRecordsNested(benchmark::State& state) {
  BenchDir dir;
  for (auto _ : state) {
    {
      qvStreamFile s;
      s.Open(dir.Name("records"), qvFileMode::WriteBinary());
      s.BeginSerialize();
      for (uint32_t i = 0; i < kRecords; ++i) {
        s.BeginSerialize();
        s.WriteNum(i);
        s.WriteNum(int32_t{-7});
        s.EndSerialize();
      }
      s.EndSerialize();
      s.Close();
    }
    qvStreamFile s;
    s.Open(dir.Name("records"), qvFileMode::ReadBinary());
    s.BeginDeserialize();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kRecords; ++i) {
      uint32_t v = 0;
      s.BeginDeserialize();
      s.ReadNum(&v);
      s.EndDeserialize();
      sum += v;
    }
    s.EndDeserialize();
    benchmark::DoNotOptimize(sum);
    s.Close();
  }
  state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(ArchiveRecordsNested)->Unit(benchmark::kMillisecond);

void MemoryStreamFile100MB(benchmark::State& state) {
  const std::string piece(4096, 'm');
  for (auto _ : state) {
    qvMemoryStreamFile m;
    for (uint32_t done = 0; done < kStreamBytes; done += 4096) m.Write(static_cast<const void*>(piece.data()), 4096u);
    benchmark::DoNotOptimize(static_cast<const char*>(m));
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kStreamBytes);
}
BENCHMARK(MemoryStreamFile100MB)->Unit(benchmark::kMillisecond);

// The nginx of the URL tests, serving a 100 MB file over loopback.
void UrlGet100MB(benchmark::State& state) {
  NginxServer nginx;
  if (!nginx.Running()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  {
    std::ofstream out(nginx.Root() / "big", std::ios::binary);
    const std::string mb(1u << 20, 'g');
    for (uint32_t i = 0; i < kStreamBytes >> 20; ++i) out << mb;
  }
  qvW3CProtocol protocol;
  const qvString url(nginx.Url("/big").c_str());
  for (auto _ : state) {
    const qvString local = protocol.Get(url);
    qvFileId(local).Delete(1);
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kStreamBytes);
}
BENCHMARK(UrlGet100MB)->Unit(benchmark::kMillisecond);

// The first units of a text of amounts with signs and separators ("-1,234.56 CR ...").
qvString RepeatedText(std::u16string_view unit, int64_t units) {
  std::u16string s;
  while (s.size() < static_cast<size_t>(units)) s += unit;
  s.resize(static_cast<size_t>(units));
  return qvString(s.c_str(), static_cast<uint32_t>(s.size()));
}

void CurrencyValueOfLongText(benchmark::State& state) {
  const qvString text = RepeatedText(u"-1,234.56 CR ", state.range(0));
  const qvCurrencyOpt option;
  for (auto _ : state) {
    double amount = 0;
    benchmark::DoNotOptimize(option.Value(text, amount));
  }
}
BENCHMARK(CurrencyValueOfLongText)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);

void FileIdDisplayNameOfLongPath(benchmark::State& state) {
  const qvFileId id(RepeatedText(u"dir/", state.range(0) - 8) + qvString(u"name.dat"));
  for (auto _ : state) benchmark::DoNotOptimize(id.DisplayName(64));
}
BENCHMARK(FileIdDisplayNameOfLongPath)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
