// The text path of an invoice page: 99 short field values in UTF-8 data, printed in a
// PC-850 font with the font chosen per character, each laid out into its line (converted
// and measured character by character) and converted into the font's set as the device
// gets it. The figure is fields per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "port/file.h"
#include "port/paths.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/line_break.h"
#include "printagent/render/text_measure.h"
#include "runtime/symset.h"
#include "runtime/symset_convert.h"

namespace {

// The shipped key file as the build tree holds it (share/ beside bin/), else the install's.
bool StartInvoiceSymSets() {
  std::string tree = port::ProgramDirectory() + "/../share/VorlKeys.ini";
  SymSetInit(port::FileExists(tree) ? tree.c_str() : "VorlKeys.ini", nullptr, 0, 1, 0);
  return SymSetCanConvert(kSymSetUTF8, kSymSetPC850);
}

std::vector<std::string> InvoiceFields() {
  static const char* const kServices[] = {"Calibration service", "Pressure gauge, 0-16 bar", "Thermocouple type K",
                                          "Site visit and report", "Replacement seal kit", ("Kalibrierung \xC3\xBC" "ber 5 \xE2\x82\xAC")};
  std::vector<std::string> fields = {"Customer 17 Trading Ltd", "17 Quay Street", "Harbour Town", "HT17 4QX",
                                     "INV-2026-17", "17.12.2026", "C17", "30 days net"};
  for (int line = 1; line <= 30; ++line) {
    fields.push_back(kServices[line % 6]);
    fields.push_back(std::to_string(1 + line % 9));
    fields.push_back(std::to_string(125 * line) + ".00");
  }
  fields.push_back("48230.00");
  return fields;
}

void BM_InvoiceFieldTextPath(benchmark::State& state) {
  if (!StartInvoiceSymSets()) {
    state.SkipWithError("the shipped key file was not found");
    return;
  }
  InitJobState();
  JobState& j = Job();
  j.active.fieldsymbolset = kSymSetUTF8;
  j.active.inputsymbolset = kSymSetPC850;
  j.AutoFontSymbolSet = 1;
  j.regularFonts.assign(2, FontDef{});
  j.regularFonts[1].symbolSet = kSymSetPC850;
  j.regularFonts[1].charWidth = 30;
  j.regularFonts[1].height = 50;
  FormFontSymbolSets() = {};
  ClearCharFontCache();
  const std::vector<std::string> fields = InvoiceFields();
  LayoutRequest request;
  request.resolution = 300;
  request.boxWidth = 1200;
  request.boxHeight = 50;
  request.font = 1;
  std::string converted;
  for (auto _ : state) {
    for (const std::string& field : fields) {
      Layout layout;
      if (BreakLines(field, request, layout) == 0) state.SkipWithError("layout failed");
      benchmark::DoNotOptimize(layout.widest);
      if (SymSetConvertAlloc(kSymSetUTF8, kSymSetPC850, field.data(), field.size(), converted) != 0)
        state.SkipWithError("conversion failed");
      benchmark::DoNotOptimize(converted.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fields.size()));
  FreeJobState();
  SymSetTerm();
}
BENCHMARK(BM_InvoiceFieldTextPath);

}  // namespace
