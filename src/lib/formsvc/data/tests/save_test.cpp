// Saving: plain documents of one and two records, the package with its resources and its
// round trip, the namespace declaration, format errors, and the per-record transformation
// with its XSLT-debug document, checked against xsltproc and xmllint.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "lib/dom/document_impl.h"
#include "lib/forms/kivoarg.h"
#include "lib/formsvc/data/tests/data_fixture.h"
#include "lib/platform/stream_file.h"

namespace {

// Loads small documents, saves them to the temp directory and judges the files from outside: with
// xmllint and xsltproc, by searching their text, and by loading them again and comparing dataWalk
// texts. The transformation tests go through loadTransformed, which sets the stylesheet and the
// debug file on the document before its first element is read, and they examine the debug document
// after the model has been destroyed. File names are fixed within the temp directory, so a later
// write under the same name replaces the earlier file.
#define NS "http://ns.vorlane.com/schema/kivo-data/1.0/"

std::string tempPath(const std::string& name) { return testing::TempDir() + "formsdata_" + name; }

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command's standard output and exit status.
std::pair<std::string, int> run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  // The -1 counts as failure for callers that compare the status with zero.
  if (!p) return {out, -1};
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // This is the raw wait status from pclose, not the exit code itself, so compare it with zero and
  // nothing else. Trailing newlines are cut below so that one-line results equal their literals.
  const int status = pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return {out, status};
}

// Canonical XML evens out attribute order, quoting and the short form of empty elements, so two
// serializers can be compared as strings.
std::string canonical(const std::string& path) { return run("xmllint --c14n " + path).first; }

void saveDocument(const KivoDataModel& model, const std::string& path) {
  // The document is fetched after preSave, so the file shows the tree as preSave leaves it.
  model.getImpl()->preSave();
  qvDomDocument doc = model.getImpl()->domDocument();
  doc.saveAs(qvString(path.c_str()), qvString(u"UTF-8"), doc, qvDomDocument::kSimple);
}

// Reads the name from the DOM, which shows that a format change rebuilt the tree and did not
// merely set a flag.
std::string topName(const KivoDataModel& model) {
  return dataText(model.getImpl()->domDocument().getDocumentElement().getNodeName());
}

TEST(DataSave, PlainDocuments) {
  // A lone record can be the document element itself. Two records need a common parent, as XML
  // allows one document element, and kivo:data takes that place.
  struct Case {
    const char* orders;
    const char* top;
  } cases[] = {{"<order><n>1</n></order>", "order"}, {"<order><n>1</n></order><order><n>2</n></order>", "kivo:data"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    auto load = dataLoad(std::string("<kivo:datasets xmlns:kivo='" NS "'><kivo:data>") + c.orders + "</kivo:data></kivo:datasets>", 0);
    EXPECT_EQ(load->model.getSaveFormat(), KivoDataModel::kPlain);
    const std::string before = dataWalk(load->model);
    // The loaded model reports plain already, although its top element is still kivo:datasets.
    // Going to the package and back forces a real change to plain, after which the top element is
    // the one named in the case.
    load->model.setSaveFormat(KivoDataModel::kPackage);
    try {
      load->model.setSaveFormat(KivoDataModel::kPlain);
    } catch (const qvExFull& e) {
      FAIL() << e.FirstResId();
    }
    EXPECT_EQ(topName(load->model), c.top);
    const std::string path = tempPath("plain.xml");
    saveDocument(load->model, path);
    EXPECT_EQ(run("xmllint --noout " + path).second, 0);
    // The reload gets no record option, so the plain file has to lead to the same records by
    // default; the text compared was taken before the format changes.
    auto again = dataLoad(readFile(path), 0);
    EXPECT_EQ(dataWalk(again->model), before);
  }
}

TEST(DataSave, ModelElementDeclaresTheDataNamespace) {
  auto load = dataLoad("<kivo:datasets xmlns:kivo='" NS "'><kivo:data><order><n>1</n></order></kivo:data></kivo:datasets>", 0);
  const std::string path = tempPath("declared.xml");
  saveDocument(load->model, path);
  const std::string text = readFile(path);
  // The searched text stops before the end of the tag, so further attributes may follow the
  // declaration.
  EXPECT_NE(text.find("<kivo:datasets xmlns:kivo=\"" NS "\""), std::string::npos) << text;
}

TEST(DataSave, PackageStructureAndRoundTrip) {
  auto load = dataLoad("<kivo:datasets xmlns:kivo='" NS "'><kivo:data><order><n>1</n></order><order><n>2</n></order></kivo:data></kivo:datasets>",
                       0, {{"record", "2"}});
  const std::string before = dataWalk(load->model);
  load->model.setSaveFormat(KivoDataModel::kPackage);
  const std::string path = tempPath("package.xml");
  saveDocument(load->model, path);
  // The second save runs preSave on a document that has been through it once. The structure below
  // must still be that of a single save, with two records and not four.
  saveDocument(load->model, path);
  EXPECT_EQ(run("xmllint --noout " + path).second, 0);
  // One concat puts the element names, locations, content types and counts on a single line. The
  // first resource is located under the record's name, order; the second holds the data, with two
  // records below kivo:Data and one child in the first of them.
  const std::string structure = run("xmllint --xpath \"concat(name(/*), ' ', name(/*/*), ' ', /*/*/*[1]/@Location, ' ', "
                                    "/*/*/*[1]/*/@ContentType, ' ', /*/*/*[2]/@Location, ' ', /*/*/*[2]/*/@ContentType, ' ', "
                                    "/*/*/*[2]/*/@Location, ' ', name(/*/*/*[2]/*/*), ' ', count(/*/*/*[2]/*/*/*), ' ', "
                                    "name(/*/*/*[2]/*/*/*[1]), ' ', count(/*/*/*[2]/*/*/*[1]/*))\" " + path).first;
  EXPECT_EQ(structure,
            "qvkpf:KPF qvkpf:Package order application/x-vorlane-cft default.xml text/xml default.xml kivo:Data 2 "
            "kivo:DataGroup 1");
  auto again = dataLoad(readFile(path), 0, {{"record", "4"}});
  // The format was not passed to the load, so it must have been recognised from the document.
  EXPECT_EQ(again->model.getSaveFormat(), KivoDataModel::kPackage);
  EXPECT_EQ(dataWalk(again->model), before);
}

TEST(DataSave, EmptyDataRootPackageAndFormatErrors) {
  auto load = dataLoad("<kivo:datasets xmlns:kivo='" NS "'><kivo:data kivo:dataNode='dataGroup'/></kivo:datasets>", 0);
  load->model.setSaveFormat(KivoDataModel::kPackage);
  const std::string path = tempPath("empty_package.xml");
  saveDocument(load->model, path);
  // Without a record there is no element name to use as the location, and "default" stands in its
  // place.
  EXPECT_EQ(run("xmllint --xpath \"string(/*/*/*[1]/@Location)\" " + path).first, "default");
  EXPECT_EQ(dataRaised([&] { load->model.setSaveFormat(static_cast<KivoDataModel::KivoXMLFormat>(2)); }), 29202);
  KivoDataModelFactory factory;
  KivoNode none;
  qvDomNode top = load->doc.getDocumentElement();
  // This model is built directly by the factory, without the loadChildren call that
  // loadTransformed makes, and refuses the package with the same id as the unknown format above.
  KivoDataModel bare(factory.newModel(none, top));
  EXPECT_EQ(dataRaised([&] { bare.setSaveFormat(KivoDataModel::kPackage); }), 29202);
  KivoArg three;
  three.setInteger(3);
  // A bad number coming through the script property raises a different id, 29216, than the 29202
  // of the direct call.
  EXPECT_EQ(dataRaised([&] { load->model.setScriptProperty(qvString(u"saveFormat"), three); }), 29216);
}

const char* kRecords = "<all><rec><no>1</no></rec><rec><no>2</no></rec><rec><no>3</no></rec></all>";

// A model over `xml` loaded record by record with the stylesheet and debug file set as the
// storage service sets them.
struct Transformed {
  // Members are destroyed in reverse order: the model first, then the document, and last the
  // stream that the document reads from. Keep this order. The stream is held by pointer, so its
  // address stays the same when the struct is moved.
  std::unique_ptr<qvStreamFile> in;
  qvDomDocument doc;
  KivoDataModel model;
};

Transformed loadTransformed(const std::string& dataPath, const std::string& sheetPath, const std::string& debugPath,
                            const std::vector<std::pair<const char*, const char*>>& options = {}) {
  Transformed t;
  KivoDataModelFactory factory;
  factory.setOption(qvString(u"record"), qvString(u"2"), 0);
  factory.setOption(qvString(u"window"), qvString(u"0,10"), 0);
  // The caller's options are set after the two defaults, so a repeated name such as record is set
  // a second time.
  for (const auto& o : options) factory.setOption(qvString(o.first), qvString(o.second), 0);
  t.in = std::make_unique<qvStreamFile>();
  t.in->Open(qvString(dataPath.c_str()), qvFileMode::ReadBinary());
  t.doc = qvDomDocument::createDocument(*t.in);
  auto* impl = static_cast<qvDocumentImpl*>(t.doc.getImpl());
  // Both locations have to be in place before loadToNextElement starts the reading below, because
  // records are transformed as they are loaded.
  impl->setStylesheetLocation(qvString(sheetPath.c_str()));
  impl->setXSLTDebugLocation(qvString(debugPath.c_str()));
  // Reads as far as the top element; until then there is no document element to build the model
  // on.
  t.doc.loadToNextElement(nullptr);
  KivoNode none;
  qvDomNode top = t.doc.getDocumentElement();
  t.model = KivoDataModel(factory.newModel(none, top));
  t.model.getImpl()->loadChildren(top, qvString());
  return t;
}

TEST(DataSave, PerRecordTransformationMatchesXsltprocAndIsRecorded) {
  const std::string data = tempPath("records.xml"), sheet = tempPath("rename.xsl"), debug = tempPath("debug.xml");
  writeFile(data, kRecords);
  // The pattern /rec matches when rec is the document element, so the sheet works if a record is
  // handed over as a document of its own. Given the whole file, whose top element is all, the
  // template would not apply. For record 2 the result is n = 2 * 10 = 20.
  writeFile(sheet,
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:template match='/rec'><rec><n kind='x'><xsl:value-of select='no * 10'/></n></rec></xsl:template>"
            "</xsl:stylesheet>");
  {
    Transformed t = loadTransformed(data, sheet, debug);
    EXPECT_EQ(dataWalk(t.model), "#1 rec: n=10;|#2 rec: n=20;|#3 rec: n=30;|");
    KivoDataWindow w = t.model.getDataWindow();
    for (uint32_t i = 1; i <= 3; ++i) {
      // The walk above has already run to the last record, so this goes back to record 1 and needs
      // the passed records to be reachable still.
      w.gotoRecord(i);
      const std::string record = tempPath("record.xml"), mine = tempPath("mine.xml"), theirs = tempPath("theirs.xml");
      // Rebuilds the source record as a separate document, which makes the xsltproc result a
      // reference for exactly one record.
      writeFile(record, "<rec><no>" + std::to_string(i) + "</no></rec>");
      writeFile(theirs, run("xsltproc " + sheet + " " + record).first);
      qvDomDocument doc = t.model.getImpl()->domDocument();
      // Saves the subtree of the current record alone, as it stands after the transformation.
      doc.saveAs(qvString(mine.c_str()), qvString(u"UTF-8"), w.record(0).nodeImpl()->getDomPeer(), qvDomDocument::kRaw);
      EXPECT_EQ(canonical(mine), canonical(theirs)) << i;
    }
  }
  // Complete once the model is gone.
  EXPECT_EQ(run("xmllint --noout " + debug).second, 0);
  // One result is recorded for each of the three records. local-name() lets the query work without
  // binding a namespace prefix.
  EXPECT_EQ(run("xmllint --xpath \"count(/*[local-name()='xsltDebug']/*[local-name()='xsltResult'])\" " + debug).first, "3");
  const std::string text = readFile(debug);
  // rfind with position 0 tests that the text starts with the declaration.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
}

TEST(DataSave, PerRecordTransformationUnderAStartNodeMatchesXsltproc) {
  // The records lie below a start node, after a header whose element x is at their depth.
  const std::string data = tempPath("batch.xml"), sheet = tempPath("nest.xsl"), debug = tempPath("batch_debug.xml");
  writeFile(data, "<batch><header><x>not data</x></header><all>"
                  "<rec><no>1</no></rec><rec><no>2</no></rec><rec><no>3</no></rec></all></batch>");
  // The same for one record and for the whole document: each number times ten, one level down.
  writeFile(sheet,
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates select='@*|node()'/></xsl:copy></xsl:template>"
            "<xsl:template match='rec'><rec><m><n kind='x'><xsl:value-of select='no * 10'/></n></m></rec></xsl:template>"
            "</xsl:stylesheet>");
  // A whole load gets the document as the stylesheet makes it.
  const std::pair<std::string, int> whole = run("xsltproc " + sheet + " " + data);
  // The reference load below is fed from this output, so going on after a failure would compare
  // against nothing useful.
  ASSERT_EQ(whole.second, 0);
  // Without flattening, m stays as a group and the value's path is m/n; with it, the group
  // disappears and n belongs directly to the record.
  const struct {
    const char* flatten;
    const char* records;
  } cases[] = {
      {"0", "#1 rec: m(dataGroup):m/n=10;|#2 rec: m(dataGroup):m/n=20;|#3 rec: m(dataGroup):m/n=30;|"},
      {"1", "#1 rec: n=10;|#2 rec: n=20;|#3 rec: n=30;|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flatten);
    const std::vector<std::pair<const char*, const char*>> options = {
        {"record", "2"}, {"startNode", "kivosom(batch.all)"}, {"flatten", c.flatten}};
    // The reference is a whole load of the transformed text. It and the load by record are both
    // held to the same literal, so an error common to the two would show as well.
    auto reference = dataLoad(whole.first, 0, options);
    EXPECT_EQ(dataWalk(reference->model), c.records);
    {
      Transformed t = loadTransformed(data, sheet, debug, options);
      EXPECT_EQ(dataWalk(t.model), c.records);
      KivoDataWindow w = t.model.getDataWindow();
      // Unflattened, each record is what xsltproc makes of that record alone.
      const uint32_t compared = c.flatten[0] == '0' ? 3 : 0;
      for (uint32_t i = 1; i <= compared; ++i) {
        w.gotoRecord(i);
        const std::string record = tempPath("batch_record.xml"), mine = tempPath("batch_mine.xml"),
                          theirs = tempPath("batch_theirs.xml");
        writeFile(record, "<rec><no>" + std::to_string(i) + "</no></rec>");
        writeFile(theirs, run("xsltproc " + sheet + " " + record).first);
        qvDomDocument doc = t.model.getImpl()->domDocument();
        doc.saveAs(qvString(mine.c_str()), qvString(u"UTF-8"), w.record(0).nodeImpl()->getDomPeer(), qvDomDocument::kRaw);
        EXPECT_EQ(canonical(mine), canonical(theirs)) << i;
      }
    }
    // The count stays at three: the header before the start node is not transformed as a record.
    EXPECT_EQ(run("xmllint --xpath \"count(/*[local-name()='xsltDebug']/*[local-name()='xsltResult'])\" " + debug).first, "3");
  }
}

TEST(DataSave, FailedTransformationIsRecordedAsCData) {
  const std::string data = tempPath("records2.xml"), sheet = tempPath("text.xsl"), debug = tempPath("debug2.xml");
  writeFile(data, kRecords);
  // Text output gives no element to use as a record. The text contains ]]>, which would end a
  // CDATA section early, so the recorder has to divide it for the debug file to stay well-formed.
  writeFile(sheet,
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:output method='text'/><xsl:template match='/'>not ]]&gt; an element</xsl:template></xsl:stylesheet>");
  EXPECT_EQ(dataRaised([&] { loadTransformed(data, sheet, debug); }), 30221);
  // The exception leaves the load half way, yet the debug document must have been closed properly.
  EXPECT_EQ(run("xmllint --noout " + debug).second, 0);
  // Read back through XPath, the text is whole again, with ]]> intact.
  EXPECT_EQ(run("xmllint --xpath \"normalize-space(/*/*[1])\" " + debug).first, "not ]]> an element");
  const std::string terminate = tempPath("fail.xsl");
  writeFile(terminate,
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:template match='/'><xsl:message terminate='yes'>no</xsl:message></xsl:template></xsl:stylesheet>");
  writeFile(tempPath("record1.xml"), "<rec><no>1</no></rec>");
  // Confirms that the sheet really fails in xsltproc, so that the error expected next comes from
  // terminate='yes'.
  EXPECT_NE(run("xsltproc " + terminate + " " + tempPath("record1.xml")).second, 0);
  // A stylesheet that stops itself raises the same id as one that yields no element.
  EXPECT_EQ(dataRaised([&] { loadTransformed(data, terminate, tempPath("debug3.xml")); }), 30221);
  EXPECT_EQ(run("xmllint --noout " + tempPath("debug3.xml")).second, 0);
}

}  // namespace
