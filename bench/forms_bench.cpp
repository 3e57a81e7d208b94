// The forms library: typed values read from attribute texts through the schema defaults'
// value-from-text operation (one million mixed texts a pass), and options set over the six
// value formats that the factories use.
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/core/qvexception.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivooption.h"

namespace {

struct AttributeText {
  KivoAttribute defaultValue;
  qvString text;
};

// The kinds a node schema's defaults have, each with a text it reads in documents.
std::vector<AttributeText> mixedAttributeTexts() {
  const AttributeText kinds[] = {
      {KivoBool::False, u"1"},
      {KivoInt(0), u"1250"},
      {KivoDouble(0.0, 8), u"0.75"},
      {KivoMeasurement(qvString(u"0pt")), u"12.5pt"},
      {KivoString(u"Courier"), u"Helvetica"},
      {KivoPitchEnum(), u"variable"},
      {KivoSelectEnum(), u"embed"},
      {KivoUnitEnum(), u"mm"},
      {KivoUseTypeEnum(), u"byRef"},
  };
  std::vector<AttributeText> texts;
  for (int i = 0; i < 1000000; ++i) texts.push_back(kinds[i % std::size(kinds)]);
  return texts;
}

void BM_FormsValuesFromText(benchmark::State& state) {
  const std::vector<AttributeText> texts = mixedAttributeTexts();
  for (auto _ : state)
    for (const AttributeText& t : texts) benchmark::DoNotOptimize(t.defaultValue.newAttribute(t.text));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_FormsValuesFromText)->Unit(benchmark::kMillisecond);

void BM_FormsOptionSetValue(benchmark::State& state) {
  struct Case {
    KivoOption option;
    qvString value;
  };
  Case cases[] = {
      {KivoOption(u"window", u"%d|%s"), u"12"},       {KivoOption(u"uri", u"%s"), u"data.xml"},
      {KivoOption(u"flatten", u"%b"), u"1"},          {KivoOption(u"scale", u"%lf"), u"2.5"},
      {KivoOption(u"ns", u"delegate|ignore|preserve"), u"preserve"},
      {KivoOption(u"format", u"raw|simple|pretty"), u"pretty"},
  };
  for (auto _ : state)
    for (Case& c : cases) c.option.setValue(c.value, 0);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(cases)));
}
BENCHMARK(BM_FormsOptionSetValue);

}  // namespace
