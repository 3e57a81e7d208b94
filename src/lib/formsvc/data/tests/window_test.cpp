// The record window: positions and moves over a document loaded whole, loading ahead and
// releasing records over an incremental one, record names, the rebuild after an insert,
// and memory bounded by the window over a large file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "lib/platform/stream_file.h"

#include "lib/formsvc/data/tests/data_fixture.h"

namespace {

std::string records(int n, const char* name = "rec", const char* gap = "") {
  std::string xml = "<all>";
  for (int i = 1; i <= n; ++i) xml += gap + ("<" + std::string(name) + "><no>" + std::to_string(i) + "</no></" + name + ">");
  return xml + gap + "</all>";
}

std::string recordNo(const KivoDataGroup& g) {
  return dataText(KivoDataValue(static_cast<const qvObjWrap&>(g[1])).getValue());
}

TEST(DataWindow, MovesOverAWholeDocument) {
  auto load = dataLoad(records(5), 0, {{"record", "2"}});
  KivoDataWindow w = load->model.getDataWindow();
  EXPECT_EQ(w.currentRecordNumber(), 1u);
  EXPECT_EQ(w.recordsBefore(), 0u);
  EXPECT_EQ(w.recordsAfter(), 4u);
  w.moveCurrentRecord(4);
  EXPECT_EQ(w.currentRecordNumber(), 5u);
  EXPECT_EQ(recordNo(w.record(0)), "5");
  EXPECT_EQ(w.recordsBefore(), 4u);
  EXPECT_EQ(w.recordsAfter(), 0u);
  EXPECT_EQ(recordNo(w.record(-4)), "1");
  w.moveCurrentRecord(1);
  EXPECT_FALSE(w.isDefined());
  EXPECT_EQ(dataRaised([&] { w.recordsAfter(); }), 29215);
  EXPECT_EQ(dataRaised([&] { w.record(0); }), 29215);
  w.gotoRecord(2);
  EXPECT_TRUE(w.isDefined());
  EXPECT_EQ(recordNo(w.record(0)), "2");
}

TEST(DataWindow, Errors) {
  auto load = dataLoad(records(3), 0, {{"record", "2"}});
  KivoDataWindow w = load->model.getDataWindow();
  EXPECT_EQ(dataRaised([&] { w.record(-1); }), 29211);
  EXPECT_EQ(dataRaised([&] { w.record(3); }), 29211);
  EXPECT_EQ(dataRaised([&] { w.gotoRecord(0); }), 29212);
  EXPECT_FALSE(w.isDefined());
}

TEST(DataWindow, IncrementalWindowReleasesOlderRecords) {
  auto load = dataLoad(records(10), 1, {{"record", "2"}, {"window", "1,1"}});
  KivoDataWindow w = load->model.getDataWindow();
  w.gotoRecord(5);
  EXPECT_EQ(recordNo(w.record(-1)), "4");
  EXPECT_EQ(recordNo(w.record(0)), "5");
  EXPECT_EQ(recordNo(w.record(1)), "6");
  EXPECT_EQ(w.windowImpl()->liveRecords(), 3u);
  // The released records left the document with their groups.
  std::string inDocument;
  for (qvDomNode c = load->doc.getDocumentElement().getFirstChild(); !c.isNull(); c = c.getNextSibling())
    inDocument += dataText(c.getFirstChild().getFirstChild().getNodeValue()) + " ";
  EXPECT_EQ(inDocument.substr(0, 6), "4 5 6 ");
  EXPECT_EQ(dataRaised([&] { w.gotoRecord(2); }), 29212);
}

TEST(DataWindow, IncrementalWithoutWindowKeepsOneRecord) {
  auto load = dataLoad(records(4), 1, {{"record", "2"}});
  KivoDataWindow w = load->model.getDataWindow();
  EXPECT_EQ(w.recordsBefore(), 0u);
  EXPECT_EQ(w.recordsAfter(), 0u);
  w.moveCurrentRecord(1);
  EXPECT_EQ(recordNo(w.record(0)), "2");
  EXPECT_EQ(w.windowImpl()->liveRecords(), 1u);
}

TEST(DataWindow, NoLimitNeverReleases) {
  const std::string limit = "0," + std::to_string(UINT32_MAX);
  auto load = dataLoad(records(6), 1, {{"record", "2"}, {"window", limit.c_str()}});
  KivoDataWindow w = load->model.getDataWindow();
  EXPECT_EQ(w.recordsAfter(), 5u);
  w.gotoRecord(6);
  EXPECT_EQ(w.windowImpl()->liveRecords(), 6u);
  auto both = dataLoad(records(6), 1, {{"record", "2"}, {"window", std::to_string(UINT32_MAX).c_str()}});
  both->model.getDataWindow().gotoRecord(6);
  EXPECT_EQ(both->model.getDataWindow().windowImpl()->liveRecords(), 6u);
}

TEST(DataWindow, RecordNameOneLevelDown) {
  const char* xml =
      "<all><batch><invoice><n>1</n></invoice><other><n>x</n></other><invoice><n>2</n></invoice></batch>"
      "<batch><invoice><n>3</n></invoice></batch></all>";
  for (int incremental = 0; incremental < 2; ++incremental) {
    SCOPED_TRACE(incremental);
    auto load = dataLoad(xml, incremental, {{"record", "invoice"}, {"window", "0,5"}});
    KivoDataWindow w = load->model.getDataWindow();
    EXPECT_EQ(w.windowImpl()->recordDepth(), 3u);
    EXPECT_EQ(dataWalk(load->model), "#1 invoice: n=1;|#2 invoice: n=2;|#3 invoice: n=3;|");
  }
  auto load = dataLoad(xml, 0, {{"record", "invoice"}});
  KivoDataGroup other(static_cast<const qvObjWrap&>(load->model.getAliasNode().resolve(qvString(u"all.batch.other"))));
  EXPECT_FALSE(load->model.getDataWindow().isRecordGroup(other));
}

TEST(DataWindow, InsertedRecordRebuildsTheList) {
  auto load = dataLoad(records(3), 0, {{"record", "2"}});
  KivoDataWindow w = load->model.getDataWindow();
  w.gotoRecord(3);
  KivoNode all = load->model.getAliasNode().resolve(qvString(u"all"));
  KivoNode added = load->model.createNode(qvString(u"dataGroup"), qvString(u"rec"));
  KivoNode first = all[1];
  all.insertNode(added, first);
  EXPECT_EQ(w.currentRecordNumber(), 1u);
  EXPECT_EQ(w.recordsAfter(), 3u);
  EXPECT_EQ(w.record(0), KivoDataGroup(static_cast<const qvObjWrap&>(added)));
}

// Every node in the tree below `top`, text included.
uint32_t nodesIn(const qvDomNode& top) {
  uint32_t n = 0;
  std::vector<qvDomNode> work{top};
  while (!work.empty()) {
    qvDomNode at = work.back();
    work.pop_back();
    ++n;
    for (qvDomNode c = at.getFirstChild(); !c.isNull(); c = c.getNextSibling()) work.push_back(c);
  }
  return n;
}

struct WalkPeak {
  int walked = 0;
  uint32_t records = 0;
  uint32_t nodes = 0;
};

// From a file, as the import reads its data.
WalkPeak walkCounting(int count) {
  // The process id keeps two test runs on one machine out of each other's file.
  const std::string path =
      testing::TempDir() + "window_walk_" + std::to_string(::getpid()) + "_" + std::to_string(count) + ".xml";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return WalkPeak();
    // Records on lines of their own, as data files are written.
    const std::string xml = records(count, "rec", "\n  ");
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
  }
  KivoDataModelFactory factory;
  factory.setOption(qvString(u"record"), qvString(u"2"), 0);
  factory.setOption(qvString(u"window"), qvString(u"1,1"), 0);
  qvStreamFile in;
  in.Open(qvString(path.c_str()), qvFileMode::ReadBinary());
  qvDomDocument doc = qvDomDocument::createDocument(in);
  doc.loadToNextElement(nullptr);
  KivoNode none;
  qvDomNode top = doc.getDocumentElement();
  KivoDataModel model(factory.newModel(none, top));
  model.getImpl()->loadChildren(top, qvString());
  KivoDataWindow w = model.getDataWindow();
  WalkPeak peak;
  while (w.isDefined()) {
    ++peak.walked;
    peak.records = std::max(peak.records, w.windowImpl()->liveRecords());
    if (peak.walked % 50 == 1) peak.nodes = std::max(peak.nodes, nodesIn(doc.getDocumentElement()));
    w.moveCurrentRecord(1);
  }
  std::remove(path.c_str());
  return peak;
}

TEST(DataWindow, MemoryOfAnIncrementalWalkIsBoundedByTheWindow) {
  const WalkPeak small = walkCounting(2000);
  const WalkPeak large = walkCounting(100000);
  EXPECT_EQ(large.walked, 100000);
  // The window holds its three records and keeps nothing for those it released.
  EXPECT_LE(large.records, 3u);
  // What stays in the document is the window's records and what the parser has read
  // ahead of them, blank lines included: the same for a file fifty times the size.
  // (The parser reads ahead in blocks of bytes, so a few nodes either way.)
  EXPECT_LE(large.nodes, small.nodes + 50u);
  EXPECT_LT(large.nodes, 2000u);
}

}  // namespace
