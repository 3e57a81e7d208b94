// The XML storage: option texts, the "kivo" instruction read at load and written at save,
// the generators, stylesheet runs checked against xsltproc and xmllint, loads record by
// record, saves that replace a file whole or leave it alone, and the owner's path check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/dom/parse_handler.h"
#include "lib/dom/qvdom.h"
#include "lib/forms/app_model.h"
#include "lib/formsvc/data/tests/data_fixture.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/tests/storage_test_support.h"
#include "lib/formsvc/storage/xml_storage.h"
#include "lib/platform/memory_stream.h"

namespace {

using storagetest::RaisedId;
using storagetest::ReadFile;
using storagetest::Capture;
using storagetest::Scratch;
using storagetest::Text;
using storagetest::WriteFile;


// A model that keeps its document as loaded and records how it was handed over.
class RecordingModelImpl : public KivoModelImpl {
 public:
  // The base gets an empty node, so a new model is not bound to a document. That is why the first
  // load reaches loadChildren and a later one reaches add.
  RecordingModelImpl()
      : KivoModelImpl(nullptr, qvDomNode(), qvString(u"recording"), qvString(u"recording"), qvString(u"$recording")) {}
  // Notes the root's name and the generator in one line. An empty generator leaves the blank at
  // the end, so "load orders " is a complete entry.
  void loadChildren(qvDomNode& node, const qvString& generator) override {
    calls.push_back("load " + Text(node.getNodeName()) + " " + Text(generator));
  }
  void add(qvDomNode& node, const qvString& generator) override {
    calls.push_back("add " + Text(node.getNodeName()) + " " + Text(generator));
  }
  std::vector<std::string> calls;
};

// Members are initialised in the order they are declared, so impl must stay above model, which is
// built from it. The pointer lets a test read the calls behind the handle.
struct Recording {
  RecordingModelImpl* impl = new RecordingModelImpl();
  KivoModel model{impl};
};

// The text a save writes into memory.
std::string savedText(KivoXMLStorage& storage, KivoModel& model, const char* options) {
  // The converter is set before the save, so the text goes through the same converter from its
  // first byte on.
  qvMemoryStreamFile out;
  out.CharConverter(qvDomParseHandler::gpoExpatConverter());
  storage.saveModelAs(model, out, qvString(options));
  return std::string(static_cast<const char*>(out), out.Length());
}

// Loads from a stream that ends with this function. A load that reads on afterwards, record by
// record, needs a named file or a stream the test itself keeps open. The debug argument names the
// file for the debug document, and empty means none.
KivoNode loadText(KivoXMLStorage& storage, KivoModel& model, const std::string& xml, const char* options = "",
                  const qvString& debug = qvString()) {
  qvFixedMemoryStreamFile in(xml.data(), static_cast<uint32_t>(xml.size()));
  return storage.loadModel(model, in, qvString(options), debug);
}

// An XPath value of a file as xmllint computes it.
std::string XPath(const std::string& expression, const std::string& file) {
  // The expression stands in double quotes for the shell, so it must use single quotes for its own
  // strings.
  std::string out = Capture("xmllint --xpath \"" + expression + "\" " + file).first;
  // xmllint ends its answer with a line end. One is removed, and line ends inside the value stay.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The first message of the error and the texts of all its items.
std::pair<uint16_t, std::string> raised(const std::function<void()>& operation) {
  // Resolve must run before the texts are read and changes the error, hence the catch by plain
  // reference. Without an error the result is id 0 and an empty text, in which a search for ""
  // still succeeds.
  try {
    operation();
  } catch (qvExFull& e) {
    e.Resolve();
    std::string texts;
    for (uint32_t i = 0; i < e.Count(); ++i) texts += Text(e[i].Text()) + "\n";
    return {e.FirstResId(), texts};
  }
  return {0, ""};
}

// The line ends and blanks between the records are part of the input, so a load has to pass over
// them without taking them for records.
const char* kInvoices =
    "<?xml version=\"1.0\"?>\n"
    "<invoices>\n"
    "  <invoice><no>1</no><customer>Ann</customer></invoice>\n"
    "  <invoice><no>2</no><customer>Bob</customer></invoice>\n"
    "  <invoice><no>3</no><customer>Cy</customer></invoice>\n"
    "</invoices>\n";
// What dataWalk gives for the three invoices: number, element name and fields of each record,
// closed by a bar. Loads of the same data by different ways are compared with this one string.
const char* kInvoiceRecords =
    "#1 invoice: no=1;customer=Ann;|#2 invoice: no=2;customer=Bob;|#3 invoice: no=3;customer=Cy;|";

// Without the factory the application model has nothing that makes a data model, so tests that ask
// for getDataModel start from this one.
KivoAppModel dataApplication() {
  KivoAppModel app;
  app.addFactory(KivoDataModelFactory());
  return app;
}

// The plain service refuses both calls, each with its own message id, so a service that wants
// events or options has to override them.
TEST(KivoXMLStorage, ServiceBaseHasNoEventsOrOptions) {
  KivoService service;
  EXPECT_EQ(RaisedId([&] { service.handleKivoModelEvent(KivoModelEvent()); }), kivosvc::kNotSupported);
  EXPECT_EQ(RaisedId([&] { service.setOption(qvString(u"format"), qvString(u"raw"), 0); }), kivosvc::kNoSuchOption);
}

// The name runs up to the equals sign, blanks included. In "format = " the missing quote after the
// sign is found first and is an error of the option text, while "format =" followed by a quoted
// value parses and then fails as an unknown name, "format " with its blank. Prefixes are matched
// by case, so KFD_ is not kfd_, and an unknown or empty prefix gives 29204.
TEST(KivoXMLStorage, OptionTexts) {
  const struct {
    const char* text;
    uint16_t id;
    const char* argument;  // in the message text, quoted
  } cases[] = {
      {"format=\"raw\"", 0, ""},
      {"  kfd_format='pretty'  encoding=\"ISO-8859-1\" ", 0, ""},
      {"format=raw", kivosvc::kOptionText, "\"format\""},
      {"format=\"raw\" stray", kivosvc::kOptionText, "\"stray\""},
      {"format=\"raw", kivosvc::kOptionText, "\"format\""},
      {"format='raw\"", kivosvc::kOptionText, "\"format\""},
      {"format=", kivosvc::kOptionText, "\"format\""},
      {"=\"x\"", kivosvc::kOptionText, "\"=\"x\"\""},
      {"format = \"raw\"", kivosvc::kOptionText, "\"format \""},
      {"format =\"raw\"", 29204, "\"format \""},
      {"format=\"huge\"", 29210, ""},
      {"processXSL=\"yes\"", 29210, ""},
      {"nothing=\"1\"", 29204, "\"nothing\""},
      {"KFD_format=\"raw\"", 29204, "\"KFD_format\""},
      {"other_format=\"raw\"", 29204, "\"other_format\""},
      {"_format=\"raw\"", 29204, "\"_format\""},
      {"data_record=\"invoice\"", 0, ""},
      {"data_nothing=\"1\"", 29204, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Both objects are new for each row, since an option that was accepted stays set in the
    // storage and would reach the next row.
    KivoAppModel app = dataApplication();
    KivoXMLStorage storage;
    const auto [id, text] = raised([&] { loadText(storage, app, "<data><invoice><a>1</a></invoice></data>", cases[i].text); });
    EXPECT_EQ(id, cases[i].id) << i << " " << cases[i].text << "\n" << text;
    // Rows without an argument hold "", which is found in any text, so for them the id alone
    // decides.
    EXPECT_NE(text.find(cases[i].argument), std::string::npos) << i << "\n" << text;
  }
}

// Called directly, a foreign prefix has its own id, 29205, where the same mistake inside an option
// text gives 29204. A name without a prefix that nobody knows gives 29204 in both.
TEST(KivoXMLStorage, SetOptionByNameAndPrefix) {
  KivoXMLStorage storage;
  EXPECT_EQ(RaisedId([&] { storage.setOption(qvString(u"kfd_generator"), qvString(u"G"), 0); }), 0);
  EXPECT_EQ(Text(storage.getGenerator()), "G");
  EXPECT_EQ(RaisedId([&] { storage.setOption(qvString(u"abc_generator"), qvString(u"G"), 0); }), 29205);
  EXPECT_EQ(RaisedId([&] { storage.setOption(qvString(u"unknown"), qvString(u"G"), 0); }), 29204);
  // A locked option keeps its value: quietly against an unlocked set, with 29209 against
  // another locked one.
  storage.setOption(qvString(u"APIVersion"), qvString(u"9"), 1);
  EXPECT_EQ(RaisedId([&] { storage.setOption(qvString(u"APIVersion"), qvString(u"8"), 0); }), 0);
  EXPECT_EQ(RaisedId([&] { storage.setOption(qvString(u"APIVersion"), qvString(u"8"), 1); }), 29209);
  EXPECT_EQ(Text(storage.getAPIVersion()), "9");
  // A new storage starts with an empty generator, so the "G" set above belongs to the other object
  // alone.
  EXPECT_EQ(Text(KivoXMLStorage().getGenerator()), "");
}

// The instruction acts on the storage and not just on the model: its generator is handed over with
// this load, and both pairs still hold for later documents that carry no instruction of their own.
TEST(KivoXMLStorage, DocumentInstructionGivesGeneratorAndLaterLoadsTheirOptions) {
  Recording r;
  KivoXMLStorage storage;
  const std::string doc = "<?kivo generator=\"X\" incrementalLoad='1'?><top><a>1</a></top>";
  const KivoNode loaded = loadText(storage, r.model, doc);
  // The node returned is the very model passed in, not one made for the load.
  EXPECT_EQ(loaded, r.model);
  EXPECT_EQ(Text(storage.getGenerator()), "X");
  ASSERT_EQ(r.impl->calls.size(), 1u);
  EXPECT_EQ(r.impl->calls[0], "load top X");
  // The instruction is read after the document: only the next load is incremental.
  EXPECT_FALSE(r.impl->domDocument().isIncrementalLoad());
  // A second, unbound model on the same storage, so any difference from the first load comes from
  // what the storage remembers.
  Recording second;
  loadText(storage, second.model, "<other/>");
  EXPECT_TRUE(second.impl->domDocument().isIncrementalLoad());
  // A model bound already gets the next root added.
  loadText(storage, r.model, "<more/>");
  EXPECT_EQ(r.impl->calls.back(), "add more X");
}

TEST(KivoXMLStorage, DocumentWithoutElementLoadsNothing) {
  Recording r;
  KivoXMLStorage storage;
  const std::string doc = "<?kivo generator=\"Y\"?>";
  qvFixedMemoryStreamFile in(doc.data(), static_cast<uint32_t>(doc.size()));
  // A parse without a document element is an error of the document layer.
  EXPECT_NE(RaisedId([&] { storage.loadModel(r.model, in, qvString(), qvString()); }), 0);
  // The parse fails before the model is handed anything, so neither loadChildren nor add has run.
  EXPECT_TRUE(r.impl->calls.empty());
}

TEST(KivoXMLStorage, DocumentMayNotChooseItsStylesheet) {
  Scratch dir;
  WriteFile(dir.path("evil.xsl"), "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                  "<xsl:template match=\"/\"><evil/></xsl:template></xsl:stylesheet>");
  // The bare name, the prefixed name and the small-letter spelling must all be caught, since each
  // could otherwise bring in a stylesheet the caller did not name.
  for (const char* pair : {"XSL", "kfd_XSL", "xsl"}) {
    Recording r;
    KivoXMLStorage storage;
    const std::string doc = std::string("<?kivo ") + pair + "=\"" + dir.path("evil.xsl") + "\" generator='G'?><top/>";
    loadText(storage, r.model, doc);
    // The refused pair does not stop the load. The error is put on the model's list, so a caller
    // who relies on exceptions alone will not notice it.
    const qvStorage<qvExFull>& errors = r.model.getErrorList();
    ASSERT_EQ(errors.Count(), 1u) << pair;
    EXPECT_EQ(errors[0].FirstResId(), kivosvc::kDocumentStylesheet) << pair;
    // The other pairs still count, and the next load is not transformed.
    EXPECT_EQ(Text(storage.getGenerator()), "G");
    Recording next;
    loadText(storage, next.model, "<plain/>");
    // Had the stylesheet been kept, the root would be "evil". "load plain G" shows that the
    // document came through as it was, with the generator of the earlier instruction.
    EXPECT_EQ(next.impl->calls.at(0), "load plain G") << pair;
  }
}

// All "kivo" instructions end up in one. In the first row encoding comes from the first of them
// and data_x from the second, the old generator is replaced where it stands and keeps its single
// quotes, and APIVersion, which neither had, is added at the end.
TEST(KivoXMLStorage, SaveMergesInstructionsAndUpdatesGeneratorAndVersion) {
  const struct {
    const char* document;
    const char* instruction;  // the one "kivo" instruction of the saved text
  } cases[] = {
      {"<?kivo encoding=\"UTF-8\"?><!--c--><?kivo generator='old' data_x=\"a b\"?><top/>",
       "<?kivo encoding=\"UTF-8\" generator='KIVO1_0' data_x=\"a b\" APIVersion=\"1.3.2211.0\"?>"},
      {"<top/>", "<?kivo generator=\"KIVO1_0\" APIVersion=\"1.3.2211.0\"?>"},
      // Only a pair's own name matches: not a longer name, not text inside a value.
      {"<?kivo mygenerator=\"1\" note='generator=\"2\"' APIVersion=\"0\"?><top/>",
       "<?kivo mygenerator=\"1\" note='generator=\"2\"' APIVersion=\"1.3.2211.0\" generator=\"KIVO1_0\"?>"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Recording r;
    KivoXMLStorage storage;
    // Loaded through a plain parse: the instruction's pairs are not applied.
    qvFixedMemoryStreamFile in(cases[i].document);
    qvDomDocument doc = qvDomDocument::load(in, 0);
    // The model is bound by hand, so the storage knows nothing of the instruction until the save
    // reads it from the document.
    r.impl->setDomPeer(doc.getDocumentElement());
    const std::string saved = savedText(storage, r.model, "");
    const size_t first = saved.find("<?kivo");
    ASSERT_NE(first, std::string::npos) << i;
    EXPECT_EQ(saved.find("<?kivo", first + 1), std::string::npos) << i << saved;
    // The length runs from "<?kivo" to just behind its "?>", hence the 2. A pair left over or put
    // in the wrong place would show.
    EXPECT_EQ(saved.substr(first, saved.find("?>", first) + 2 - first), cases[i].instruction) << i;
    // A document without one gains it as its first child, after the declaration.
    if (i == 1) {
      // The first "?>" ends the XML declaration, so the instruction must begin exactly two
      // characters later, without even a line end between.
      EXPECT_EQ(saved.find("<?kivo"), saved.find("?>") + 2) << saved;
    }
    // The save also changes the storage's own generator value, which was empty or still that of no
    // load before.
    EXPECT_EQ(Text(storage.getGenerator()), "KIVO1_0");
  }
}

// A plain save writes the library's generator, which setGenerator can change. A package has one of
// its own that setGenerator does not touch.
TEST(KivoXMLStorage, GeneratorOfPackagesAndOfTheLibrary) {
  KivoAppModel app = dataApplication();
  KivoXMLStorage storage;
  loadText(storage, app, kInvoices);
  KivoDataModel data = KivoDataModel::getDataModel(app, 0);
  ASSERT_FALSE(data.isNull());
  EXPECT_NE(savedText(storage, data, "").find("generator=\"KIVO1_0\""), std::string::npos);
  // This setting is static and so shared by every storage in the process. It must be put back
  // below, or later tests that expect KIVO1_0 would fail.
  KivoXMLStorage::setGenerator(qvString(u"MINE_2"));
  EXPECT_NE(savedText(storage, data, "").find("generator=\"MINE_2\""), std::string::npos);
  data.setSaveFormat(KivoDataModel::kPackage);
  const std::string package = savedText(storage, data, "");
  // Put back before the checks on the package, whose text is already held in a string.
  KivoXMLStorage::setGenerator(qvString(u"KIVO1_0"));
  EXPECT_NE(package.find("<qvkpf:KPF"), std::string::npos);
  EXPECT_NE(package.find("generator=\"zb47v250_01\""), std::string::npos) << package;
  // The storage reports the generator of its latest save, here the package.
  EXPECT_EQ(Text(storage.getGenerator()), "zb47v250_01");
}

TEST(KivoXMLStorage, DisplayFormats) {
  const std::string doc = "<top><a><b>1</b></a></top>";
  // Each call loads the document anew into its own model and storage, so no format option or
  // instruction is left over from the call before.
  auto saved = [&](const char* options) {
    Recording r;
    KivoXMLStorage storage;
    loadText(storage, r.model, doc);
    return savedText(storage, r.model, options);
  };
  // An unset format writes the same text as 'simple'. The pretty form indents by three blanks a
  // level, so "a", one level below the root, follows a line end and three blanks.
  const std::string unset = saved("");
  EXPECT_EQ(unset, saved("format='simple'"));
  EXPECT_NE(unset, saved("format='pretty'"));
  EXPECT_NE(saved("format='raw'"), saved("format='pretty'"));
  EXPECT_NE(saved("format='pretty'").find("\n   <a>"), std::string::npos) << saved("format='pretty'");
}

// The value of setPI is split at its first white space into target and data, so the two blanks
// after "xml-stylesheet" come out as one. The pairs of KivoOption go into the existing instruction
// ahead of the generator, which the save itself adds last.
TEST(KivoXMLStorage, SetPIAndKivoOptionActOnce) {
  Recording r;
  KivoXMLStorage storage;
  loadText(storage, r.model, "<?kivo encoding=\"x\"?><top/>", "");
  const std::string saved =
      savedText(storage, r.model, "setPI='xml-stylesheet  href=\"show.xsl\" type=\"text/xsl\"' KivoOption='data_x=\"2\"'");
  EXPECT_NE(saved.find("<?xml-stylesheet href=\"show.xsl\" type=\"text/xsl\"?>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<?kivo encoding=\"x\" data_x=\"2\" generator="), std::string::npos) << saved;
  // Both were reset: a second save adds nothing.
  EXPECT_EQ(savedText(storage, r.model, ""), saved);
}

TEST(KivoXMLStorage, SavedFileReplacesTheOldOneWhole) {
  Scratch dir;
  const std::string target = dir.path("out.xml");
  // An old file must exist, since its permission bits are what the new one has to take over.
  WriteFile(target, "old");
  ::chmod(target.c_str(), 0640);
  Recording r;
  KivoXMLStorage storage(qvString(target.c_str()));
  loadText(storage, r.model, "<top><a>\xC3\xA9</a></top>");
  storage.saveModel(r.model, qvString());
  EXPECT_EQ(Capture("xmllint --noout " + target).second, 0);
  const std::string text = ReadFile(target);
  // rfind with position 0 tests the start of the text alone, so this asks for the declaration to
  // come first.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << text;
  EXPECT_EQ(XPath("string(/top/a)", target), "\xC3\xA9");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask leaves the permission bits. A file written under a new name and moved into place
  // would have default bits unless they were copied from the old one.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path(""))) files += e.is_regular_file();
  // One regular file means that the target is there and no temporary was left beside it.
  EXPECT_EQ(files, 1u);
}

TEST(KivoXMLStorage, FilesTheCallerNames) {
  Scratch dir;
  // The CR LF line ends are there so that the saved file can be checked for having none.
  WriteFile(dir.path("in.xml"), "<?kivo generator=\"F\"?>\r\n<top>\r\n<a>1</a></top>\r\n");
  std::filesystem::create_directories(dir.path("as_dir"));
  KivoAppModel app = dataApplication();
  KivoXMLStorage storage;
  // The storage was made without a name, so the file comes from this call alone.
  storage.loadModelFromFile(app, qvString(dir.path("in.xml").c_str()), qvString());
  EXPECT_EQ(Text(storage.getGenerator()), "F");
  KivoDataModel data = KivoDataModel::getDataModel(app, 0);
  ASSERT_FALSE(data.isNull());
  storage.saveModelAsFile(data, qvString(dir.path("out.xml").c_str()), qvString(u"format='pretty'"));
  const std::string saved = ReadFile(dir.path("out.xml"));
  EXPECT_EQ(saved.find('\r'), std::string::npos) << "line ends are LF";
  EXPECT_EQ(Capture("xmllint --noout " + dir.path("out.xml")).second, 0);
  EXPECT_EQ(XPath("string(/top/a)", dir.path("out.xml")), "1");
  // The target is a directory, which a file cannot replace, so the save has to report it.
  EXPECT_EQ(RaisedId([&] { storage.saveModelAsFile(data, qvString(dir.path("as_dir").c_str()), qvString()); }),
            kivosvc::kFileNotWritten);
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path(""))) entries += !e.path().empty();
  // The three are in.xml, as_dir and out.xml. A temporary left by the failed save would be a
  // fourth.
  EXPECT_EQ(entries, 3u);
}

// Each row fails at a different stage, from the option text to the final rename. Whatever the
// stage, the file that was there keeps its bytes and the directory its entries.
TEST(KivoXMLStorage, FailedSaveLeavesTheTargetAndNoTemporary) {
  Scratch dir;
  std::filesystem::create_directories(dir.path("sub/as_dir"));
  WriteFile(dir.path("sub/keep.xml"), "keep me");
  const struct {
    const char* name;
    const char* options;
    uint16_t id;
  } cases[] = {
      {"sub/keep.xml", "format=raw", kivosvc::kOptionText},    // the text fails before any file
      {"sub/keep.xml", "format='odd'", 29210},
      {"sub/as_dir", "", kivosvc::kFileNotWritten},             // the rename fails
      {"sub/missing/x.xml", "", kivosvc::kFileNotWritten},      // no directory for the temporary
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Recording r;
    KivoXMLStorage storage(qvString(dir.path(cases[i].name).c_str()));
    loadText(storage, r.model, "<top/>");
    EXPECT_EQ(RaisedId([&] { storage.saveModel(r.model, qvString(cases[i].options)); }), cases[i].id) << i;
    EXPECT_EQ(ReadFile(dir.path("sub/keep.xml")), "keep me") << i;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("sub/as_dir"))) << i;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path("sub"))) names.push_back(e.path().filename());
    // The two names are keep.xml and as_dir, so no temporary remains from this row or an earlier
    // one.
    EXPECT_EQ(names.size(), 2u) << i;
  }
  KivoXMLStorage unnamed;
  Recording r;
  loadText(unnamed, r.model, "<top/>");
  // saveModel writes to the name given at construction. Without one it raises this id and does not
  // choose a name.
  EXPECT_EQ(RaisedId([&] { unnamed.saveModel(r.model, qvString()); }), kivosvc::kNoFileName);
}

// The stylesheets of the transformed loads: one that makes a document, one whose output
// is text that no parser takes.
const char* kToDocument =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"/\"><xsl:comment> made </xsl:comment><xsl:processing-instruction name=\"note\">n</"
    "xsl:processing-instruction><orders count=\"{count(//invoice)}\"><xsl:for-each select=\"//invoice\">"
    "<order id=\"{no}\"><who><xsl:value-of select=\"customer\"/></who></order></xsl:for-each></orders>"
    "</xsl:template></xsl:stylesheet>";
// The output reads as text with a bare "<" and "&", so it cannot be parsed. Its "]]>" would end a
// CDATA section early and so tries the writer of the debug document.
const char* kToText =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/><xsl:template match=\"/\">not &lt;xml &amp; ]]&gt; at all\nsecond line"
    "</xsl:template></xsl:stylesheet>";

TEST(KivoXMLStorage, PreTransformGivesWhatXsltprocGives) {
  Scratch dir;
  WriteFile(dir.path("to.xsl"), kToDocument);
  WriteFile(dir.path("data.xml"), kInvoices);
  Recording r;
  KivoXMLStorage storage(qvString(dir.path("data.xml").c_str()));
  storage.setOption(qvString(u"XSL"), qvString(dir.path("to.xsl").c_str()), 0);
  storage.loadModel(r.model, qvString(), qvString(dir.path("debug.xml").c_str()));
  // The model is handed the root the stylesheet made, not "invoices". The generator is empty
  // because the result has no "kivo" instruction.
  EXPECT_EQ(r.impl->calls.at(0), "load orders ");
  qvDomDocument doc = r.impl->domDocument();
  doc.saveAs(qvString(dir.path("mine.xml").c_str()), qvString(u"UTF-8"), doc, qvDomDocument::kRaw);
  WriteFile(dir.path("theirs.xml"), Capture("xsltproc " + dir.path("to.xsl") + " " + dir.path("data.xml")).first);
  // Both results are brought to canonical form first, so differences in quotes, declaration or the
  // writing of empty elements do not count and the content does.
  const auto mine = Capture("xmllint --c14n " + dir.path("mine.xml"));
  EXPECT_EQ(mine.second, 0);
  EXPECT_EQ(mine.first, Capture("xmllint --c14n " + dir.path("theirs.xml")).first);
  EXPECT_NE(mine.first.find("<order id=\"2\"><who>Bob</who></order>"), std::string::npos) << mine.first;

  // The debug document holds the parsed result's children in order.
  EXPECT_EQ(Capture("xmllint --noout " + dir.path("debug.xml")).second, 0);
  const std::string debug = ReadFile(dir.path("debug.xml"));
  EXPECT_NE(debug.find("<kivo:xsltDebug xmlns:kivo=\"http://ns.vorlane.com/schema/kivo-xslt-debug/1.0/\""),
            std::string::npos) << debug;
  // The 3 counts nodes of every kind: the comment, the "note" instruction and the root. The last
  // name takes elements alone and so gives "orders".
  EXPECT_EQ(XPath("concat(name(/*), ' ', namespace-uri(/*), ' ', name(/*/*), ' ', count(/*/*/node()), ' ', name(/*/*/*))",
                  dir.path("debug.xml")),
            "kivo:xsltDebug http://ns.vorlane.com/schema/kivo-xslt-debug/1.0/ kivo:xsltResult 3 orders");
}

TEST(KivoXMLStorage, FailedPreTransformWritesTheRawOutputAndRaises) {
  Scratch dir;
  WriteFile(dir.path("text.xsl"), kToText);
  Recording r;
  KivoXMLStorage storage;
  qvExFull caught;
  try {
    // The stylesheet is named in the option text of the load, and the debug file as its own
    // argument. The option stays set in the storage afterwards.
    loadText(storage, r.model, kInvoices, ("XSL=\"" + dir.path("text.xsl") + "\"").c_str(),
             qvString(dir.path("debug.xml").c_str()));
  } catch (const qvExFull& e) {
    caught = e;
  }
  EXPECT_EQ(caught.FirstResId(), kivosvc::kTransformResult);
  EXPECT_GT(caught.Count(), 1u);  // the parse error is held inside
  // The transformed text is parsed before the model is touched, so a failure leaves the model as
  // it was.
  EXPECT_TRUE(r.impl->calls.empty());
  EXPECT_EQ(Capture("xmllint --noout " + dir.path("debug.xml")).second, 0);
  // The raw output, "]]>" included, in CDATA (split there by the writer).
  EXPECT_EQ(XPath("string(/*/*)", dir.path("debug.xml")), "not <xml & ]]> at all\nsecond line");
  // The raw output is held as text: the debug element has a string value but no elements of its
  // own.
  EXPECT_EQ(XPath("count(/*/*/*)", dir.path("debug.xml")), "0");
  EXPECT_NE(ReadFile(dir.path("debug.xml")).find("<![CDATA[not <xml"), std::string::npos);

  // Without a debug file nothing is written, and the error is the same.
  EXPECT_EQ(RaisedId([&] { loadText(storage, r.model, kInvoices); }), kivosvc::kTransformResult);
}

TEST(KivoXMLStorage, PreTransformOutputIsCapped) {
  Scratch dir;
  WriteFile(dir.path("to.xsl"), kToDocument);
  const uint64_t before = qvBase64GZipRead::MaxInflated();
  // The limit belongs to the gzip reader but also bounds what a stylesheet may produce. The three
  // orders alone take 107 characters, well over 64.
  qvBase64GZipRead::MaxInflated(64);
  Recording r;
  KivoXMLStorage storage;
  const uint16_t id = RaisedId([&] {
    loadText(storage, r.model, kInvoices, ("XSL='" + dir.path("to.xsl") + "'").c_str(),
             qvString(dir.path("debug.xml").c_str()));
  });
  // The limit is shared by the whole process, so it is put back before the checks. RaisedId
  // catches the expected error, so this line is reached.
  qvBase64GZipRead::MaxInflated(before);
  EXPECT_EQ(id, kivosvc::kTransformTooLarge);
  // The output is given up when it passes the limit, before a debug document is begun.
  EXPECT_FALSE(std::filesystem::exists(dir.path("debug.xml")));
}

// An href beside the document is followed, both with processXSL unset and with 1, and 0 loads the
// document untransformed. An href that climbs out of the document's directory raises 30408.
TEST(KivoXMLStorage, StylesheetInstructionFollowsTheDocumentRules) {
  Scratch dir;
  WriteFile(dir.path("to.xsl"), kToDocument);
  // The instruction after the declaration of the invoices.
  auto styled = [](const char* href) {
    std::string doc = kInvoices;
    // Inserted behind the first line end, so the instruction stands after the declaration and
    // before the root element.
    return doc.insert(doc.find('\n') + 1, std::string("<?xml-stylesheet type=\"text/xsl\" href=\"") + href + "\"?>\n");
  };
  WriteFile(dir.path("styled.xml"), styled("to.xsl"));
  WriteFile(dir.path("outside.xml"), styled("../elsewhere/to.xsl"));
  const struct {
    const char* file;
    int processXSL;  // -1 unset
    const char* root;
    uint16_t id;
  } cases[] = {
      {"styled.xml", -1, "orders", 0},
      {"styled.xml", 1, "orders", 0},
      {"styled.xml", 0, "invoices", 0},
      {"outside.xml", -1, "", 30408},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Recording r;
    KivoXMLStorage storage(qvString(dir.path(cases[i].file).c_str()));
    // For -1 the setter is not called at all, which tests the default rather than a value.
    if (cases[i].processXSL >= 0) storage.processXSL(cases[i].processXSL);
    EXPECT_EQ(RaisedId([&] { storage.loadModel(r.model, qvString(), qvString()); }), cases[i].id) << i;
    // A refused load has no call to look at, and at(0) would throw on the empty list.
    if (cases[i].id == 0) {
      EXPECT_EQ(r.impl->calls.at(0), std::string("load ") + cases[i].root + " ") << i;
    }
  }
}

TEST(KivoXMLStorage, RecordByRecordLoadsMatchTheWholeOne) {
  Scratch dir;
  WriteFile(dir.path("data.xml"), kInvoices);
  // The same file is read whole, incrementally, and with a data window of '0,0', and the last row
  // also names its options in another order. None of this may show in the records.
  for (const char* options : {"data_record='invoice'", "data_record='invoice' incrementalLoad=\"1\"",
                              "incrementalLoad=\"1\" data_record='invoice' data_window='0,0'"}) {
    KivoAppModel app = dataApplication();
    // The file form: the stream stays open in the storage while the window moves on.
    KivoXMLStorage storage(qvString(dir.path("data.xml").c_str()));
    storage.loadModel(app, qvString(options), qvString());
    KivoDataModel data = KivoDataModel::getDataModel(app, 0);
    ASSERT_FALSE(data.isNull()) << options;
    // Both sides must agree: the document is incremental exactly when the option text asked for
    // it.
    EXPECT_EQ(std::string(options).find("incremental") != std::string::npos,
              static_cast<bool>(data.getImpl()->domDocument().isIncrementalLoad()));
    // The walk moves through all three records, so with a window the storage has to go on reading
    // the file here, after loadModel has returned.
    EXPECT_EQ(dataWalk(data), kInvoiceRecords) << options;
  }
}

TEST(KivoXMLStorage, RecordByRecordLoadRunsEachRecordThroughTheStylesheet) {
  Scratch dir;
  WriteFile(dir.path("data.xml"), kInvoices);
  // The template matches "/invoice", so each record has to reach the stylesheet as a document of
  // its own. Run on the whole file, whose root is "invoices", it would not match.
  WriteFile(dir.path("record.xsl"),
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:template match=\"/invoice\"><invoice><who><xsl:value-of select=\"customer\"/></who></invoice>"
            "</xsl:template></xsl:stylesheet>");
  KivoAppModel app = dataApplication();
  KivoXMLStorage storage;
  // The stream belongs to the test and must outlive the walk below, since incremental records are
  // still read from it after loadModel returns.
  qvStreamFile in;
  in.Open(qvString(dir.path("data.xml").c_str()), qvFileMode::ReadBinary());
  storage.loadModel(app, in,
                    qvString(("incrementalLoad='1' data_record='invoice' XSL='" + dir.path("record.xsl") + "'").c_str()),
                    qvString(dir.path("debug.xml").c_str()));
  KivoDataModel data = KivoDataModel::getDataModel(app, 0);
  EXPECT_EQ(dataWalk(data), "#1 invoice: who=Ann;|#2 invoice: who=Bob;|#3 invoice: who=Cy;|");
  // Both handles are given up before the debug file is read, because an incremental load that is
  // still alive may not have finished writing it.
  app = KivoAppModel();
  data = KivoDataModel();
  EXPECT_EQ(Capture("xmllint --noout " + dir.path("debug.xml")).second, 0) << ReadFile(dir.path("debug.xml"));
  // One result element for each record: the stylesheet ran three times and all runs went into the
  // same debug document.
  EXPECT_EQ(XPath("count(/*/*)", dir.path("debug.xml")), "3");
}

// The document, the stylesheet, the debug file and the target of a save are each put to the check
// by full path, in incremental loads too. A refusal raises kPathRefused with the path in its text
// and ends the operation.
TEST(KivoXMLStorage, PathCheckGuardsEveryNamedFile) {
  Scratch dir;
  WriteFile(dir.path("data.xml"), kInvoices);
  WriteFile(dir.path("to.xsl"), kToDocument);
  const std::string data = dir.path("data.xml"), sheet = dir.path("to.xsl"), debug = dir.path("debug.xml");
  const struct {
    const char* refused;  // the file the check refuses
    int incremental;
    int save;
  } cases[] = {
      {"data.xml", 0, 0}, {"to.xsl", 0, 0}, {"debug.xml", 0, 0}, {"to.xsl", 1, 0}, {"debug.xml", 1, 0}, {"data.xml", 0, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string refused = dir.path(cases[i].refused);
    std::vector<std::string> asked;
    Recording r;
    KivoXMLStorage storage(qvString(data.c_str()));
    // Each path is noted before the verdict, so the list shows what was asked and in which order.
    // The one refused path differs from row to row.
    storage.setPathCheck([&](const qvString& path) {
      asked.push_back(Text(path));
      return Text(path) != refused;
    });
    const std::string options = "XSL='" + sheet + "'" + (cases[i].incremental ? " incrementalLoad='1'" : "");
    const auto [id, text] = raised([&] {
      // The model of the save row was never loaded. The refusal still comes first, so the target
      // is checked before the lack of a document can matter.
      if (cases[i].save) storage.saveModel(r.model, qvString());
      else storage.loadModel(r.model, qvString(options.c_str()), qvString(debug.c_str()));
    });
    EXPECT_EQ(id, kivosvc::kPathRefused) << i;
    EXPECT_NE(text.find("\"" + refused + "\""), std::string::npos) << i << text;
    // The refused path is the last one asked about, so nothing further was looked up after the
    // refusal.
    EXPECT_EQ(asked.back(), refused) << i;
    // No debug file may appear even when another file was refused, so all the checks come before
    // the first write.
    EXPECT_FALSE(std::filesystem::exists(debug)) << i;
    EXPECT_TRUE(r.impl->calls.empty()) << i;
  }
  // Allowed by the check, the same load works.
  Recording r;
  KivoXMLStorage storage(qvString(data.c_str()));
  // The same load with a check that agrees to everything, which shows that the refusals above came
  // from the check and not from the paths or options.
  storage.setPathCheck([](const qvString&) { return 1; });
  storage.loadModel(r.model, qvString(("XSL='" + sheet + "'").c_str()), qvString(debug.c_str()));
  EXPECT_TRUE(std::filesystem::exists(debug));
}

}  // namespace
