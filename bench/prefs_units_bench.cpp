// Preferences and lengths: a yes/no preference looked up through the program's map (loaded,
// and on its first lookup, which reads the store's file), SaveChanges with 100 and 1,000
// changed preferences over the INI store, mixed-unit addition and comparison of lengths
// (one unit family against two), and the rotation of a rectangle by 30 degrees.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/qvgeometry.h"
#include "lib/core/qvunitspan.h"
#include "lib/platform/qvpref.h"
#include "lib/platform/qvprefhandler.h"
#include "lib/platform/qvprefmap.h"

namespace {

// A private store with 50 values in 5 sections, removed at the end.
class BenchStore {
 public:
  BenchStore() {
    char dir[] = "/tmp/qvprefbench-XXXXXX";
    if (::mkdtemp(dir)) dir_ = dir;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    handler_ = std::make_unique<qvTestPrefHandler>();
    for (int s = 0; s < 5; ++s)
      for (int k = 0; k < 10; ++k)
        handler_->Save(qvString(("Section" + std::to_string(s)).c_str()), qvString(("Key" + std::to_string(k)).c_str()),
                       qvString(k % 2 ? "yes" : "no"));
  }
  ~BenchStore() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  qvPrefHandler& Handler() { return *handler_; }

 private:
  std::string dir_;
  std::unique_ptr<qvTestPrefHandler> handler_;
};

qvPrefBool* NewBool(uint16_t id, const std::string& section, const std::string& key) {
  auto* p = new qvPrefBool(id, 0);
  p->Name(qvString(key.c_str()));
  p->Section(qvString(section.c_str()));
  return p;
}

void PrefBoolLoaded(benchmark::State& state) {
  BenchStore store;
  qvPrefMap map(&store.Handler());
  for (uint16_t id = 1; id <= 50; ++id) {
    qvPrefBool* p = NewBool(id, "Section" + std::to_string((id - 1) / 10), "Key" + std::to_string((id - 1) % 10));
    map.ConnectToPref(p);
    p->RemoveRef();
  }
  uint16_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.LookupBool(static_cast<uint16_t>(id % 50 + 1), 0));
    ++id;
  }
}
BENCHMARK(PrefBoolLoaded);

void PrefBoolFirstLookup(benchmark::State& state) {
  BenchStore store;
  qvPrefMap map(&store.Handler());
  qvPrefBool* p = NewBool(7, "Section3", "Key5");
  map.ConnectToPref(p);
  for (auto _ : state) {
    p->Loaded(0);  // as if never looked up: the lookup reads the file
    benchmark::DoNotOptimize(map.LookupBool(7, 0));
  }
  p->RemoveRef();
}
BENCHMARK(PrefBoolFirstLookup)->Unit(benchmark::kMicrosecond);

void SaveChanges(benchmark::State& state) {
  BenchStore store;
  qvPrefMap map(&store.Handler());
  std::vector<qvPrefNum*> prefs;
  for (int i = 0; i < state.range(0); ++i) {
    auto* p = new qvPrefNum(static_cast<uint16_t>(i + 1));
    p->Name(qvString(("Value" + std::to_string(i)).c_str()));
    p->Section(qvString(("Changed" + std::to_string(i % 10)).c_str()));
    map.ConnectToPref(p);
    p->RemoveRef();
    prefs.push_back(p);
  }
  int32_t round = 0;
  for (auto _ : state) {
    ++round;
    for (qvPrefNum* p : prefs) p->Pref(round);
    map.SaveChanges();
  }
}
BENCHMARK(SaveChanges)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

constexpr int kSpanOps = 10000000;

// Adds and compares in a loop of 10M: the right operand in the left one's family (codes
// 19 and 35 both count millipoints) or in another family (inches against centimetres).
void SpanMixed(benchmark::State& state, qvUnitSpan::UnitCode left, qvUnitSpan::UnitCode right) {
  for (auto _ : state) {
    qvUnitSpan sum(left, 0);
    const qvUnitSpan step(right, 3);
    int less = 0;
    for (int i = 0; i < kSpanOps; ++i) {
      sum += step;
      less += sum < qvUnitSpan(right, i);
      if (i % 100000 == 0) sum.Value(0);
    }
    benchmark::DoNotOptimize(less);
  }
  state.SetItemsProcessed(int64_t{state.iterations()} * kSpanOps * 2);
}
BENCHMARK_CAPTURE(SpanMixed, same_family, qvUnitSpan::UnitPoint, qvUnitSpan::UnitMillipoint)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SpanMixed, other_family, qvUnitSpan::UnitInch, qvUnitSpan::UnitCentimetre)
    ->Unit(benchmark::kMillisecond);

void RectRotate30(benchmark::State& state) {
  const qvRect start(qvUnitSpan(qvUnitSpan::UnitInch, 7200), qvUnitSpan(qvUnitSpan::UnitInch, 14400),
                     qvUnitSpan(qvUnitSpan::UnitInch, 540000), qvUnitSpan(qvUnitSpan::UnitInch, 720000));
  const qvCoordPair centre(qvUnitSpan(qvUnitSpan::UnitInch, 306000), qvUnitSpan(qvUnitSpan::UnitInch, 396000));
  const qvAngle angle(30.0);
  for (auto _ : state) {
    qvRect r(start);
    r.Rotate(centre, angle);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(RectRotate30);

}  // namespace
