// The forms library: typed values read from attribute texts through the schema defaults'
// value-from-text operation (one million mixed texts a pass), and options set over the six
// value formats that the factories use. Then path expressions and prototypes, and forms
// trees over a large document (each their own block below).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/kivooption.h"
#include "lib/forms/testing/proto_test_model.h"
#include "lib/forms/testing/test_model.h"
#include "lib/platform/memory_stream.h"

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

// Path expressions and prototypes over forms trees loaded into the test models: a five-section
// absolute path, "item[*]" over 10,000 siblings and a first section found by the upward
// search from depth 8, with xmllint's XPath on the same child paths of the same document as
// the reference (a whole process: parse and query); a property read through a chain of
// three by-reference prototypes; a model's prototype resolution over 10,000 users.
namespace {

// <datasets> with a five-level path, 10,000 items and a chain eight levels deep.
const std::string& SomBenchFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() / "kivo_som_bench.xml").string();
  std::ofstream out(path);
  out << "<datasets><a><b><c><d><e/></d></c></b></a><list>";
  for (int i = 0; i < 10000; ++i) out << "<item/>";
  out << "</list><target/><l1><l2><l3><l4><l5><l6><l7><l8/></l7></l6></l5></l4></l3></l2></l1></datasets>\n";
  return path;
}

const KivoModel& SomBenchModel() {
  static const KivoModel model = KivoLoadTestModel(qvString(SomBenchFile().c_str()));
  return model;
}

void SomResolve(benchmark::State& state, const KivoNode& start, const char16_t* expression, unsigned expected) {
  for (auto _ : state) {
    const KivoNodeList found = start.resolveAll(expression);
    if (found.length() != expected) state.SkipWithError("wrong number of matches");
    benchmark::DoNotOptimize(found);
  }
}

void BM_SomFiveSections(benchmark::State& state) {
  SomResolve(state, SomBenchModel()[1], u"datasets.a.b.c.d.e", 1);
}
BENCHMARK(BM_SomFiveSections);

void BM_SomAllOf10kSiblings(benchmark::State& state) {
  SomResolve(state, SomBenchModel()[1][2], u"item[*]", 10000);
}
BENCHMARK(BM_SomAllOf10kSiblings)->Unit(benchmark::kMicrosecond);

void BM_SomUpwardFromDepth8(benchmark::State& state) {
  const KivoNode deep = SomBenchModel()[1].resolve(u"l1.l2.l3.l4.l5.l6.l7.l8");
  SomResolve(state, deep, u"target", 1);
}
BENCHMARK(BM_SomUpwardFromDepth8);

void SomXmllint(benchmark::State& state, const char* xpath) {
  const std::string command = std::string("xmllint --xpath '") + xpath + "' " + SomBenchFile() + " >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint failed");
}

void BM_SomXmllintFiveSections(benchmark::State& state) { SomXmllint(state, "/datasets/a/b/c/d/e"); }
BENCHMARK(BM_SomXmllintFiveSections)->Unit(benchmark::kMillisecond);

void BM_SomXmllintAllOf10kSiblings(benchmark::State& state) { SomXmllint(state, "count(/datasets/list/item)"); }
BENCHMARK(BM_SomXmllintAllOf10kSiblings)->Unit(benchmark::kMillisecond);

void BM_SomXmllintFromDepth8(benchmark::State& state) {
  SomXmllint(state, "/datasets/l1/l2/l3/l4/l5/l6/l7/l8/ancestor::datasets/target");
}
BENCHMARK(BM_SomXmllintFromDepth8)->Unit(benchmark::kMillisecond);

KivoModel ProtoBenchModel(const std::string& document) {
  qvFixedMemoryStreamFile text(document.c_str(), static_cast<uint32_t>(document.size()));
  return KivoLoadProtoTestModel(text);
}

void BM_ProtoByRefChainOfThree(benchmark::State& state) {
  const KivoModel model = ProtoBenchModel(
      "<r><proto><font id='p3' size='7pt'/><font id='p2' use='#p3' useType='byRef'/>"
      "<font id='p1' use='#p2' useType='byRef'/></proto><font name='u' use='#p1' useType='byRef'/></r>");
  const KivoNode user = model[1].resolve(u"u");
  for (auto _ : state) benchmark::DoNotOptimize(user.getProperty(Kivo::sizeTag(), 1));
}
BENCHMARK(BM_ProtoByRefChainOfThree);

void BM_ProtoResolve10kUsers(benchmark::State& state) {
  std::string document = "<r><proto><font id='p' size='7pt'><fill/></font></proto>";
  for (int i = 0; i < 10000; ++i) document += "<font use='#p' useType='byRef'/>";
  document += "</r>";
  for (auto _ : state) {
    state.PauseTiming();
    qvFixedMemoryStreamFile text(document.c_str(), static_cast<uint32_t>(document.size()));
    qvDomDocument doc = qvDomDocument::load(text, 0);
    doc.addId(qvString(), Kivo::IDTag());
    KivoModel model(new KivoProtoTestModelImpl(doc));
    model.getImpl()->loadChildren(doc, qvString());
    state.ResumeTiming();
    model.getImpl()->resolveProtos();
    state.PauseTiming();
    model = KivoModel();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ProtoResolve10kUsers)->Unit(benchmark::kMillisecond);

// Forms trees over a document of 100,001 elements (1,000 groups of 99 items, each with two
// attributes): the test model loads a node per element, as a model does after a parse
// (nodes per second; the parse itself is outside the timing), and the heap the loaded
// tree holds per node (malloc's in-use bytes after the load less those before it).
std::string TreeBenchDocument() {
  std::string document = "<root>";
  for (int g = 0; g < 1000; ++g) {
    document += "<g name='g" + std::to_string(g) + "'>";
    for (int i = 0; i < 99; ++i) document += "<item name='i' a='1'/>";
    document += "</g>";
  }
  return document + "</root>";
}

void BM_FormsTreeOver100kElements(benchmark::State& state) {
  const std::string document = TreeBenchDocument();
  qvFixedMemoryStreamFile text(document.c_str(), static_cast<uint32_t>(document.size()));
  qvDomDocument doc = qvDomDocument::load(text, 0);
  uint64_t nodes = 0;
  double bytesPerNode = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    KivoModel model(new KivoTestModelImpl(doc));
    model.getImpl()->loadChildren(doc, qvString());
    state.PauseTiming();
    KivoNodeList all;
    all.filterNodes(nullptr, model, 0);
    nodes = all.length();
    all = KivoNodeList();
    bytesPerNode = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(nodes);
    model = KivoModel();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nodes));
  state.counters["bytes_per_node"] = bytesPerNode;
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_FormsTreeOver100kElements)->Unit(benchmark::kMillisecond);

}  // namespace
