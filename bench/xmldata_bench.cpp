// The XML data import's writers: a record of ten plain values written as field-nominated
// data (the writers alone, and the walk of a loaded data model with its writers), values
// whose lines clash with the command prefix, and the prefix choice over one long value.
// Throughput is the bytes of translation written. The walk of 10,000 records with one 1 KB
// rich value each (XHTML translated into in-line commands) beside the same records with
// the value's text plain: records per second and the process's peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>

#include "lib/dom/qvdom.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/platform/memory_stream.h"
#include "lib/xmldata/dat_group.h"
#include "lib/xmldata/dat_value.h"
#include "lib/xmldata/xml_to_dat_walk.h"

namespace {

// Records of ten values, the kind of data an invoice export holds; with clash, every value
// has a second line beginning with the prefix and one with "~".
std::string XmlRecords(int records, bool clash) {
  std::string xml = "<all>";
  for (int r = 0; r < records; ++r) {
    xml += "<rec>";
    for (int v = 0; v < 10; ++v) {
      const std::string n = "v" + std::to_string(v);
      xml += "<" + n + ">Value " + std::to_string(r * 10 + v) + " of the record";
      if (clash) xml += "\n^second line\n~third";
      xml += "</" + n + ">";
    }
    xml += "</rec>";
  }
  return xml + "</all>";
}

struct LoadedData {
  std::string xml;
  std::unique_ptr<qvFixedMemoryStreamFile> stream;
  qvDomDocument doc;
  KivoDataModel model;
};

std::unique_ptr<LoadedData> Load(const std::string& xml) {
  auto load = std::make_unique<LoadedData>();
  load->xml = xml;
  load->stream = std::make_unique<qvFixedMemoryStreamFile>(load->xml.data(), static_cast<uint32_t>(load->xml.size()));
  KivoDataModelFactory factory;
  factory.setOption(qvString(u"record"), qvString(u"2"), 0);
  load->doc = qvDomDocument::load(*load->stream, 0);
  KivoNode none;
  qvDomNode top = load->doc.getDocumentElement();
  load->model = KivoDataModel(factory.newModel(none, top));
  load->model.getImpl()->loadChildren(top, qvString());
  return load;
}

// The writers alone: one record's tree, built once, written again and again.
void BM_DatWritersRecord(benchmark::State& state) {
  const bool clash = state.range(0) != 0;
  auto load = Load(XmlRecords(1, clash));
  KivoDataGroup record = load->model.getDataWindow().record(0);
  qvDatTrans trans;
  auto* group = new qvDatGroup(u"rec", u"G_", u"G_END_", 0, 1, 0, 0);
  trans.appendChild(group);
  KivoNodeList values = record.getNodes();
  for (unsigned i = 1; i <= values.length(); ++i)
    group->appendChild(new qvDatValue(KivoDataValue(static_cast<const qvObjWrap&>(values.item(i))), 0, 0));
  int64_t bytes = 0;
  for (auto _ : state) {
    qvMemoryStreamFile out;
    trans.output(out);
    out.Flush();
    bytes += out.Length();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DatWritersRecord)->Arg(0)->Arg(1);

// The walk and the writers over a loaded model once an iteration, from its first record.
template <typename Model>
void WalkEachIteration(benchmark::State& state, Model& model) {
  qvXMLImportSettings settings;
  int64_t bytes = 0;
  for (auto _ : state) {
    model.getDataWindow().gotoRecord(1);
    qvMemoryStreamFile out;
    qvXMLToDatWalker walker(settings);
    walker.Translate(&out, model);
    out.Flush();
    bytes += out.Length();
  }
  state.SetBytesProcessed(bytes);
}

// The walk and the writers over a loaded model of 1,000 records, record trees made and
// deleted as they go.
void BM_XmlToDatWalk(benchmark::State& state) {
  auto load = Load(XmlRecords(1000, false));
  WalkEachIteration(state, load->model);
}
BENCHMARK(BM_XmlToDatWalk)->Unit(benchmark::kMillisecond);

// The prefix choice over one value of 10,000 lines that take "^" and the first candidates.
void BM_DatChoosePrefix(benchmark::State& state) {
  std::string text;
  const char starts[] = "^~`!@#a";
  for (int i = 0; i < 10000; ++i) text += std::string(1, starts[i % 7]) + "line of the value\n";
  const qvString value(text.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(qvDatChoosePrefix(value, qvDatLineRules::Defaults()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DatChoosePrefix);

// Records of a customer and one note of about 1 KB: XHTML paragraphs with bold and italic
// spans and a margin (rich), or the same words as plain text.
std::string NoteRecords(int records, bool rich) {
  std::string xml = "<all>";
  for (int r = 0; r < records; ++r) {
    xml += "<rec><customer>Customer " + std::to_string(r) + "</customer><note>";
    if (rich) xml += "<h:body xmlns:h=\"http://www.w3.org/1999/xhtml\">";
    for (int p = 0; p < 8; ++p) {
      const std::string words = "Paragraph " + std::to_string(p) + " of the note: paid in full, thank you";
      if (rich)
        xml += std::string("<h:p") + (p % 2 ? " style=\"margin-left:0.5in\"" : "") + ">" + words +
               " <h:b>bold</h:b> and <h:i>italic</h:i>.</h:p>";
      else
        xml += words + " bold and italic.\n";
    }
    xml += rich ? "</h:body></note></rec>" : "</note></rec>";
  }
  return xml + "</all>";
}

void BM_XmlToDatWalkNotes(benchmark::State& state) {
  const bool rich = state.range(0) != 0;
  constexpr int kRecords = 10000;
  auto load = Load(NoteRecords(kRecords, rich));
  WalkEachIteration(state, load->model);
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(kRecords) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["process_peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
// 0: the notes plain; 1: rich.
BENCHMARK(BM_XmlToDatWalkNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
