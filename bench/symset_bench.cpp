// Symbol-set conversion throughput: a single-byte set (WinLatin1) to UTF-8, and Shift-JIS
// to and from UTF-8, through the shipped key file and translation tables. Each text is
// 1 MiB; the figure is bytes of source per second.
#include <benchmark/benchmark.h>

#include <string>

#include "port/file.h"
#include "port/paths.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

constexpr std::size_t kTextSize = 1 << 20;

// The shipped key file as the build tree holds it (share/ beside bin/), else the install's.
bool StartSymSets() {
  std::string tree = port::ProgramDirectory() + "/../share/VorlKeys.ini";
  SymSetInit(port::FileExists(tree) ? tree.c_str() : "VorlKeys.ini", nullptr, 0, 1, 0);
  return SymSetCanConvert(kSymSetWinLatin1, kSymSetUTF8) && SymSetCanConvert(kSymSetShiftJIS, kSymSetUTF8);
}

std::string Latin1Text() {
  std::string text;
  while (text.size() < kTextSize) text += static_cast<char>(0x20 + text.size() % 0xE0);
  return text;
}

// Half-width ASCII, katakana and kanji, as Japanese data mixes them.
std::string ShiftJISText() {
  const std::string pieces[] = {"Invoice 2024-05 ", "\x93\x8C\x8B\x9E\x93\x73", "\xB1\xB2\xB3",
                                "\x82\xA0\x82\xA2\x82\xA4", "\x8A\xBF\x8E\x9A "};
  std::string text;
  for (std::size_t i = 0; text.size() < kTextSize; ++i) text += pieces[i % std::size(pieces)];
  return text;
}

void Run(benchmark::State& state, SymSetId from, SymSetId to, const std::string& text) {
  if (!StartSymSets()) {
    state.SkipWithError("the shipped key file was not found");
    return;
  }
  std::string out(SymSetConvertedLength(from, to, text.data(), text.size()), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(SymSetConvert(from, to, text.data(), text.size(), out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  SymSetTerm();
}

void BM_SymSetWinLatin1ToUtf8(benchmark::State& state) { Run(state, kSymSetWinLatin1, kSymSetUTF8, Latin1Text()); }

void BM_SymSetShiftJISToUtf8(benchmark::State& state) { Run(state, kSymSetShiftJIS, kSymSetUTF8, ShiftJISText()); }

void BM_SymSetUtf8ToShiftJIS(benchmark::State& state) {
  if (!StartSymSets()) {
    state.SkipWithError("the shipped key file was not found");
    return;
  }
  std::string sjis = ShiftJISText();
  std::string utf8;
  SymSetConvertAlloc(kSymSetShiftJIS, kSymSetUTF8, sjis.data(), sjis.size(), utf8);
  Run(state, kSymSetUTF8, kSymSetShiftJIS, utf8);
}

BENCHMARK(BM_SymSetWinLatin1ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymSetShiftJISToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymSetUtf8ToShiftJIS)->Unit(benchmark::kMillisecond);

}  // namespace
