// The utility library's files of files: a compound file of 1,000 streams (100 MB) written
// and read through structured files, against libgsf's own tool (gsf createole from a
// directory of the same files, gsf cat of every stream); packing and unpacking 50 files
// (100 MB) against tar cf and tar xf; an undo journal of 100k changes recorded, undone
// and redone (time per change); MatchPattern of 1M names against "*.qvm".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/core/pattern_matcher.h"
#include "lib/platform/packed_file.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/struct_file.h"
#include "lib/platform/undo.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kTotalBytes = 100u << 20;

// A directory under /tmp with n random files totalling kTotalBytes, removed at the end.
struct BenchFiles {
  fs::path dir;
  std::vector<std::string> names;
  explicit BenchFiles(int n) {
    char tmpl[] = "/tmp/qvcompound-bench-XXXXXX";
    dir = ::mkdtemp(tmpl);
    fs::create_directories(dir / "tree");
    std::mt19937 gen(5);
    std::string bytes(kTotalBytes / n, '\0');
    for (auto& c : bytes) c = static_cast<char>(gen());
    for (int i = 0; i < n; ++i) {
      names.push_back("stream " + std::to_string(i));
      bytes[0] = static_cast<char>(i);
      std::ofstream(dir / "tree" / names.back(), std::ios::binary) << bytes;
    }
  }
  ~BenchFiles() { fs::remove_all(dir); }
  std::string Path(const std::string& n) const { return (dir / n).string(); }
};

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

void CompoundWrite(benchmark::State& state) {
  BenchFiles files(1000);
  std::vector<std::string> data;
  for (const auto& n : files.names) {
    std::ifstream in(files.dir / "tree" / n, std::ios::binary);
    data.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (auto _ : state) {
    qvStructuredFile f;
    f.Open(qvString(files.Path("bench.cfb").c_str()), qvFileMode::WriteBinary());
    for (size_t i = 0; i < data.size(); ++i) {
      qvStreamFile s;
      f.OpenStream(qvString(files.names[i].c_str()), qvFileMode::WriteBinary(), s);
      s.Write(data[i].data(), static_cast<uint32_t>(data[i].size()));
      s.Close();
    }
    f.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(CompoundWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void GsfCreateole(benchmark::State& state) {
  BenchFiles files(1000);
  for (auto _ : state) Run("cd " + files.dir.string() + " && gsf createole gsf.cfb tree >/dev/null 2>&1");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(GsfCreateole)->Unit(benchmark::kMillisecond)->UseRealTime();

void CompoundRead(benchmark::State& state) {
  BenchFiles files(1000);
  Run("cd " + files.dir.string() + " && gsf createole gsf.cfb tree >/dev/null 2>&1");
  std::vector<char> buf(1 << 16);
  for (auto _ : state) {
    qvStructuredFile f, tree;
    f.Open(qvString(files.Path("gsf.cfb").c_str()), qvFileMode::ReadBinary());
    f.OpenStruct(qvString(u"tree"), qvFileMode::ReadBinary(), tree);
    for (const auto& n : files.names) {
      qvStreamFile s;
      tree.OpenStream(qvString(n.c_str()), qvFileMode::ReadBinary(), s);
      while (s.Read(buf.data(), static_cast<uint32_t>(buf.size())) > 0) {
      }
      s.Close();
    }
    tree.Close();
    f.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(CompoundRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void GsfCat(benchmark::State& state) {
  BenchFiles files(1000);
  Run("cd " + files.dir.string() + " && gsf createole gsf.cfb tree >/dev/null 2>&1");
  std::string command = "cd " + files.dir.string() + " && gsf cat gsf.cfb";
  for (const auto& n : files.names) command += " 'tree/" + n + "'";
  command += " >/dev/null";
  for (auto _ : state) Run(command);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(GsfCat)->Unit(benchmark::kMillisecond)->UseRealTime();

void PackFiles(benchmark::State& state) {
  BenchFiles files(50);
  qvArray<qvFileId> ids;
  for (const auto& n : files.names) ids.Append(qvFileId(qvString((files.dir / "tree" / n).c_str())));
  for (auto _ : state) {
    qvPackedFileMin p;
    p.Encryption(static_cast<int>(state.range(0)));
    p.PackFiles(qvFileId(qvString(files.Path("bench.qvm").c_str())), ids, nullptr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(PackFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnpackFiles(benchmark::State& state) {
  BenchFiles files(50);
  qvArray<qvFileId> ids;
  for (const auto& n : files.names) ids.Append(qvFileId(qvString((files.dir / "tree" / n).c_str())));
  qvPackedFileMin packer;
  packer.Encryption(static_cast<int>(state.range(0)));
  packer.PackFiles(qvFileId(qvString(files.Path("bench.qvm").c_str())), ids, nullptr);
  ::setenv("TMPDIR", files.dir.c_str(), 1);
  for (auto _ : state) {
    qvPackedFileMin p;
    p.UnpackFiles(qvFileId(qvString(files.Path("bench.qvm").c_str())));
    state.PauseTiming();
    for (uint32_t i = 0; i < p.CurrentFiles().Count(); ++i) p.CurrentFiles()[i].SafeDelete(1);
    state.ResumeTiming();
  }
  ::unsetenv("TMPDIR");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(UnpackFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void TarCreate(benchmark::State& state) {
  BenchFiles files(50);
  for (auto _ : state) Run("cd " + files.dir.string() + " && tar cf bench.tar tree");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(TarCreate)->Unit(benchmark::kMillisecond)->UseRealTime();

void TarExtract(benchmark::State& state) {
  BenchFiles files(50);
  Run("cd " + files.dir.string() + " && tar cf bench.tar tree && mkdir out");
  for (auto _ : state) Run("cd " + files.dir.string() + "/out && tar xf ../bench.tar");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(TarExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

class BenchCounter : public qvUndoObj {
 public:
  void Set(int32_t v) {
    qvStreamFile* journal = nullptr;
    ChangeStart(1, &journal);
    if (journal) *journal << value << v;
    ChangeEnd();
    value = v;
  }
  void Undo(unsigned short, qvStreamFile* j) override {
    int32_t old = 0, now = 0;
    *j >> old >> now;
    value = old;
  }
  void Redo(unsigned short, qvStreamFile* j) override {
    int32_t old = 0, now = 0;
    *j >> old >> now;
    value = now;
  }
  int32_t value = 0;
};

// 100k changes in 1,000 groups: recorded, all undone, all redone; the time is per change
// and pass.
void UndoJournal(benchmark::State& state) {
  constexpr int kChanges = 100000, kGroups = 1000;
  char tmpl[] = "/tmp/qvundo-bench-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  ::close(fd);
  for (auto _ : state) {
    qvUndoContext c{qvFileId(qvString(tmpl))};
    BenchCounter counter;
    counter.UndoContext(&c);
    c.Record(qvUndoContext::kFresh);
    for (int g = 0; g < kGroups; ++g) {
      c.Mark(qvString(u"group"));
      for (int i = 0; i < kChanges / kGroups; ++i) counter.Set(g * 1000 + i);
    }
    c.Undo(kGroups, 0);
    c.Redo(kGroups);
    benchmark::DoNotOptimize(counter.value);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChanges * 3);
}
BENCHMARK(UndoJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

void MatchQvmNames(benchmark::State& state) {
  std::vector<qvString> names;
  std::mt19937 gen(3);
  const char* ext[] = {".qvm", ".QVM", ".dat", ".qvm.bak"};
  for (int i = 0; i < 1000000; ++i)
    names.emplace_back(("item" + std::to_string(gen() % 100000) + ext[gen() % 4]).c_str());
  qvPatternMatcher m(qvString(u"*.qvm"), 0, 1, 1);
  for (auto _ : state) {
    int matched = 0;
    for (const qvString& n : names) {
      unsigned start = 0, length = 0;
      matched += m.MatchPattern(n, start, length);
    }
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}
BENCHMARK(MatchQvmNames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
