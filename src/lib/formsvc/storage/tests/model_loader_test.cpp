// Loads driven by configuration sections: the import's data settings, kept in the section
// itself, in a prototype used by value or by reference, or merged over the import's
// built-in configuration; nested sections, the order of settings, refused paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/forms/app_model.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/data/tests/data_fixture.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/tests/storage_test_support.h"
#include "lib/formsvc/storage/xml_storage.h"
#include "lib/platform/memory_stream.h"

namespace {

using storagetest::Capture;
using storagetest::RaisedId;
using storagetest::ReadFile;
using storagetest::Scratch;
using storagetest::Text;
using storagetest::WriteFile;


// QV_PROJECT_DIR comes from the build, so the fixtures are found whatever directory the test runs
// in.
std::string fixture(const char* name) {
  return ReadFile(std::string(QV_PROJECT_DIR) + "/src/lib/formsvc/configuration/tests/data/" + name);
}

// Every occurrence of `from` replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that itself contains `from` is
  // not replaced again. `from` must not be empty, as it would then match at every position and the
  // loop would not end.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// The data: the invoices sit below a start node, their customers are flattened into them,
// an attribute becomes a value, and one element lies in an excluded namespace.
const char* kBatch =
    "<?xml version=\"1.0\"?>\n"
    "<batch xmlns:s=\"urn:skip\">\n"
    "  <header><x>not data</x></header>\n"
    "  <invoices>\n"
    "    <invoice id=\"7\"><no>1</no><customer><name>Ann</name><city>Oslo</city></customer><s:note>n</s:note></invoice>\n"
    "    <invoice id=\"8\"><no>2</no><customer><name>Bob</name><city>Rome</city></customer></invoice>\n"
    "  </invoices>\n"
    "</batch>\n";

// An identity that marks every name: the same for the whole document and for one record.
const char* kMarkNames =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy></xsl:template>"
    "<xsl:template match=\"name\"><name>Mx <xsl:value-of select=\".\"/></name></xsl:template>"
    "</xsl:stylesheet>";

// Each part of a record shows one setting at work. In the first, id=7 is the preserved attribute,
// name and city stand directly in the record because customer is flattened, and "Mx" comes from
// the stylesheet. The header is absent because the start node lies beside it, and s:note because
// its namespace is excluded.
const char* kBatchRecords = "#1 invoice: id=7;no=1;name=Mx Ann;city=Oslo;|#2 invoice: id=8;no=2;name=Mx Bob;city=Rome;|";

// The data settings; DATA, SHEET, DEBUG and INCREMENTAL are filled in.
const char* kDataSettings =
    "<data><record>invoice</record><uri>DATA</uri><xsl><uri>SHEET</uri><debug><uri>DEBUG</uri></debug></xsl>"
    "<flatten>1</flatten><startNode>kivosom(batch.invoices)</startNode><excludeNS>urn:skip</excludeNS>"
    "<attributes>preserve</attributes><incrementalLoad>INCREMENTAL</incrementalLoad></data>";

// DATA is left in the result for the caller to fill in. The search is case-sensitive, so the data
// and debug element names are not touched.
std::string dataSettings(const Scratch& dir, const char* incremental) {
  std::string settings = replaced(kDataSettings, "INCREMENTAL", incremental);
  settings = replaced(settings, "SHEET", dir.path("marks.xsl"));
  return replaced(settings, "DEBUG", dir.path("debug.xml"));
}

// The empty data settings of the import's built-in prototype.
const char* kBuiltInData =
    "<data><uri/><xsl><uri/><debug><uri/></debug></xsl><flatten/><record/><excludeNS/><startNode/><attributes/>"
    "<incrementalLoad/></data>";

// What one import needs, kept together so that the application model, the storage and the input
// stream live equally long; the loader leaves the input open after the load.
struct Import {
  KivoAppModel app;
  KivoXMLStorage storage;
  qvStreamFile input;
};

// Loads the configuration texts (each merged over the first) into the import's application
// model, then the data its "config.quillex.common" names.
void loadConfiguration(Import& run, const std::vector<std::string>& texts) {
  // The first text goes into run.app and stays there. Each later one gets an application model of
  // its own, which lasts only until its configuration has been merged.
  run.app.addFactory(KivoConfigurationModelFactory());
  KivoConfigurationModel merged;
  for (const std::string& text : texts) {
    KivoAppModel own;
    own.addFactory(KivoConfigurationModelFactory());
    KivoAppModel& into = merged.isNull() ? run.app : own;
    qvFixedMemoryStreamFile in(text.data(), static_cast<uint32_t>(text.size()));
    run.storage.loadModel(into, in, qvString(), qvString());
    KivoConfigurationModel model = KivoConfigurationModel::getConfigurationModel(into);
    // In a helper an ASSERT returns only from the helper; the calling test goes on.
    ASSERT_FALSE(model.isNull());
    // Errors are looked at before the merge, so these come from loading this one text. Each is
    // reported as a failure with the text that caused it, and the loop continues to show the rest.
    for (uint32_t i = 0; i < model.getErrorList().Count(); ++i) {
      qvExFull e = model.getErrorList()[i];
      e.Resolve();
      ADD_FAILURE() << Text(e[0].Text()) << "\n" << text;
    }
    // importSection later looks the configuration up through run.app, so `merged` has to stand for
    // that application's own model for the merges to be seen there.
    if (merged.isNull()) merged = model;
    else merged.mergeModel(model);
  }
}

// Needs loadConfiguration first. The section is resolved after the merges, so it reflects all the
// texts.
KivoNode importSection(Import& run) {
  KivoConfigurationModel config = KivoConfigurationModel::getConfigurationModel(run.app);
  return config.resolve(qvString(u"config.quillex.common"));
}

// Adds the data factory, lets the loader follow the section's settings and returns the records as
// one line of text for comparison. A missing data model gives a readable mismatch instead of a
// walk over a null model, and errors from the loader pass through to the caller.
std::string loadImport(Import& run) {
  run.app.addFactory(KivoDataModelFactory());
  run.storage.KivoModelLoader(run.app, importSection(run), run.input);
  KivoDataModel data = KivoDataModel::getDataModel(run.app, 0);
  return data.isNull() ? "<no data model>" : dataWalk(data);
}

// Wherever the settings are kept, and whether the data is loaded whole or record by record, the
// records must be the same. Only the debug file may differ between the two ways of loading.
TEST(KivoModelLoader, ImportDataSettingsWhereverTheyAreKept) {
  Scratch dir;
  WriteFile(dir.path("batch.xml"), kBatch);
  WriteFile(dir.path("marks.xsl"), kMarkNames);
  // The last two layouts depend on kBuiltInData matching the fixture's text character for
  // character; otherwise replaced changes nothing and the import gets no settings.
  const struct {
    const char* name;
    std::vector<std::string> texts;  // the first, and those merged over it
  } layouts[] = {
      {"in the section", {"<kivo><config><quillex><common>SETTINGS</common></quillex></config></kivo>"}},
      {"prototype by value",
       {"<kivo><config><proto><common id=\"C\">SETTINGS</common></proto><quillex><common use=\"#C\"/></quillex>"
        "</config></kivo>"}},
      {"prototype by reference",
       {"<kivo><config><proto><common id=\"C\">SETTINGS</common></proto><quillex><common use=\"#C\" useType=\"byRef\"/>"
        "</quillex></config></kivo>"}},
      {"prototype by reference, data partly in the section",
       {"<kivo><config><proto><common id=\"C\">SETTINGS</common></proto><quillex><common use=\"#C\" "
        "useType=\"byRef\"><data><uri>DATA</uri></data></common></quillex></config></kivo>"}},
      {"merged over the import's built-in text",
       {fixture("import_builtin.kci"), "<kivo><config><quillex><common>SETTINGS</common></quillex></config></kivo>"}},
      {"the built-in prototype, used by value", {replaced(fixture("import_builtin.kci"), kBuiltInData, "SETTINGS")}},
      {"the built-in prototype, used by reference",
       {replaced(replaced(fixture("import_builtin.kci"), kBuiltInData, "SETTINGS"), "<quillex><common use=\"#COMMON\"/>",
                 "<quillex><common use=\"#COMMON\" useType=\"byRef\"/>")}},
  };
  for (const auto& layout : layouts) {
    for (const char* incremental : {"0", "1"}) {
      SCOPED_TRACE(std::string(layout.name) + ", incremental " + incremental);
      // Removes the previous round's debug file, so that it cannot satisfy the checks below.
      std::filesystem::remove(dir.path("debug.xml"));
      const std::string settings = dataSettings(dir, incremental);
      std::vector<std::string> texts;
      // SETTINGS is filled in before DATA because the settings bring a DATA of their own. The
      // layout with its data partly in the section also has one outside them.
      for (const std::string& t : layout.texts)
        texts.push_back(replaced(replaced(t, "SETTINGS", settings), "DATA", dir.path("batch.xml")));
      texts.front() = replaced(texts.front(), "DATA", dir.path("batch.xml"));
      Import run;
      loadConfiguration(run, texts);
      // The configuration came from memory, so the input is still closed. Finding it open after
      // the import shows that the loader opened it.
      ASSERT_TRUE(run.input.IsOpen() == false);
      EXPECT_EQ(loadImport(run), kBatchRecords);
      EXPECT_TRUE(run.input.IsOpen());
      // The debug file is complete once the model is gone.
      run.app = KivoAppModel();
      EXPECT_EQ(Capture("xmllint --noout " + dir.path("debug.xml")).second, 0) << ReadFile(dir.path("debug.xml"));
      // Counts the children of the debug file's root, one for each run of the stylesheet. A whole
      // load transforms the document once and gives 1; an incremental one transforms each of the
      // two invoices and gives 2.
      const std::string results = Capture("xmllint --xpath \"count(/*/*)\" " + dir.path("debug.xml")).first;
      EXPECT_EQ(results, std::string(incremental[0] == '1' ? "2" : "1") + "\n");
    }
  }
}

// The inner data element loads inner.xml. When the outer uri is reached the model exists already,
// so outer.xml is not read, which is why the record shows a=inner, but it becomes the storage's
// current file.
TEST(KivoModelLoader, NestedUriLoadsFirstAndTheOuterOneOnlyNamesTheFile) {
  Scratch dir;
  WriteFile(dir.path("inner.xml"), "<rows><row><a>inner</a></row></rows>");
  WriteFile(dir.path("outer.xml"), "<rows><row><a>outer</a></row></rows>");
  const std::string config = "<kivo><config><quillex><common><data><data validate=\"0\"><uri>" + dir.path("inner.xml") +
                             "</uri></data><uri>" + dir.path("outer.xml") + "</uri></data></common></quillex></config></kivo>";
  Import run;
  loadConfiguration(run, {config});
  EXPECT_EQ(loadImport(run), "#1 rows: row(dataGroup):row/a=inner;|");
  // The storage's file is the outer one now: a save goes there.
  KivoDataModel data = KivoDataModel::getDataModel(run.app, 0);
  run.storage.saveModel(data, qvString());
  // The save must replace the old content of outer.xml with the loaded data, and the next check
  // shows that inner.xml was only read.
  EXPECT_NE(ReadFile(dir.path("outer.xml")).find("inner"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.path("inner.xml")), "<rows><row><a>inner</a></row></rows>");
}

// The record setting must work even when it follows the uri, so the load has to wait until the
// settings are known. With "inv" as the record, the k=1 outside any inv drops out and two records
// remain. Without it the root rs becomes a single record with nested groups. The empty xsl and
// incrementalLoad in the last case change nothing.
TEST(KivoModelLoader, SettingsReachTheFactoryBeforeTheLoad) {
  Scratch dir;
  WriteFile(dir.path("d.xml"), "<rs><r><k>1</k><inv><k>2</k></inv></r><r><inv><k>3</k></inv></r></rs>");
  const struct {
    const char* settings;
    const char* records;
  } cases[] = {
      {"<record>inv</record><uri>D</uri>", "#1 inv: k=2;|#2 inv: k=3;|"},
      {"<uri>D</uri><record>inv</record>", "#1 inv: k=2;|#2 inv: k=3;|"},
      {"<uri>D</uri>", "#1 rs: r(dataGroup):r/k=1;r/inv(dataGroup):r/inv/k=2;r(dataGroup):r/inv(dataGroup):r/inv/k=3;|"},
      {"<uri>D</uri><xsl/><record>inv</record><incrementalLoad/>", "#1 inv: k=2;|#2 inv: k=3;|"},
  };
  for (const auto& c : cases) {
    Import run;
    // The capital D occurs only as the placeholder in these settings, so replacing it leaves the
    // element names alone.
    loadConfiguration(run, {"<kivo><config><quillex><common><data>" + replaced(c.settings, "D", dir.path("d.xml")) +
                            "</data></common></quillex></config></kivo>"});
    EXPECT_EQ(loadImport(run), c.records) << c.settings;
  }
}

// Each of the three files the settings name, data, stylesheet and debug output, is refused in
// turn, for whole and incremental loads. Every one must be put to the owner's check and end the
// import with kPathRefused.
TEST(KivoModelLoader, OwnerRefusesNamedFiles) {
  Scratch dir;
  WriteFile(dir.path("batch.xml"), kBatch);
  WriteFile(dir.path("marks.xsl"), kMarkNames);
  for (const char* refused : {"batch.xml", "marks.xsl", "debug.xml"}) {
    for (const char* incremental : {"0", "1"}) {
      const std::string settings = dataSettings(dir, incremental);
      Import run;
      loadConfiguration(run, {"<kivo><config><quillex><common>" + replaced(settings, "DATA", dir.path("batch.xml")) +
                              "</common></quillex></config></kivo>"});
      const std::string name = dir.path(refused);
      // Set after the configuration is loaded and before the import, so it applies to the files
      // named by the data settings. Returning false refuses a path, and here only the one under
      // test.
      run.storage.setPathCheck([&](const qvString& path) { return Text(path) != name; });
      EXPECT_EQ(RaisedId([&] { loadImport(run); }), kivosvc::kPathRefused) << refused << " " << incremental;
      // The data file is opened before the other two are refused, so the input stays closed only
      // when the data file itself is the one refused.
      EXPECT_EQ(run.input.IsOpen(), std::string(refused) != "batch.xml") << refused;
      // No debug file may appear whichever file is refused. No import in this test succeeds, so
      // one left by an earlier round would also show up here.
      EXPECT_FALSE(std::filesystem::exists(dir.path("debug.xml"))) << refused;
    }
  }
}

}  // namespace
