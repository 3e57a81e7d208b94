// The import settings: switches, end texts, order, code pages and the job, read from the
// configuration paths; refused values name their keyword and value.
#include <gtest/gtest.h>

#include "lib/xmldata/dat_job.h"
#include "lib/xmldata/tests/xmldata_fixture.h"

namespace {

// Copies the characters out, so that the checks compare text and not pointers.
std::string Text(const qvString& s) { return std::string(static_cast<const char*>(s)); }

// Nothing is read from a configuration here, so these are the values a setting keeps when its path
// is absent or empty.
TEST(XmlImportSettings, Defaults) {
  qvXMLImportSettings s;
  EXPECT_EQ(s.useDataGroup(), 0);
  EXPECT_EQ(s.useEndGroup(), 0);
  EXPECT_EQ(s.useFormCommand(), 0);
  EXPECT_EQ(s.orderIsDocument(), 1);
  EXPECT_EQ(Text(s.startGroupPrefix()), "G_");
  EXPECT_EQ(Text(s.endGroupPrefix()), "G_END_");
  EXPECT_EQ(Text(s.outputCodePage()), "UTF8");
  EXPECT_EQ(Text(s.symbolSetName()), "UTF8");
  // Both ends default to four characters: the in-line command \n. and then a line feed.
  EXPECT_EQ(Text(s.paragraphEnd()), "\\n.\n");
  EXPECT_EQ(Text(s.lineEnd()), "\\n.\n");
  EXPECT_FALSE(s.hasJob());
  // Without a form from the template there is no job, and MakeJob gives null instead of an empty
  // job, so callers must test the result.
  EXPECT_EQ(s.MakeJob(), nullptr);
}

struct SettingCase {
  const char* path;
  const char* value;
  uint16_t error;        // 0: accepted
  const char* keyword;   // for 29210: the keyword the message names
};

// Each row sets one path alone, so an error can come only from that value. The refusal is raised
// while the settings are read, before any data is translated.
TEST(XmlImportSettings, ValuesAcceptedAndRefused) {
  // Switches take exactly 0 or 1: a leading blank, as in " 1", or a leading zero, as in "01", is
  // refused, not trimmed or converted. The order and end keywords must match in case, so ITC is
  // refused though itc is accepted further down. Code page names ignore case, but only listed
  // names pass: windows-1252 is refused even though ISO-8859-1 data is written in that code page.
  const SettingCase cases[] = {
      {.path = "config.quillex.useDataGroup", .value = "true", .error = 29210, .keyword = "useDataGroup"},
      {.path = "config.quillex.useDataGroup", .value = "1", .error = 0, .keyword = nullptr},
      {.path = "config.quillex.useDataGroup", .value = "0", .error = 0, .keyword = nullptr},
      {.path = "config.quillex.useEndGroup", .value = "yes", .error = 29210, .keyword = "useEndGroup"},
      {.path = "config.quillex.useFormCommand", .value = " 1", .error = 29210, .keyword = "useFormCommand"},
      {.path = "config.quillex.enhancedRichText", .value = "2", .error = 29210, .keyword = "enhancedRichText"},
      {.path = "config.quillex.supportsStrike", .value = "on", .error = 29210, .keyword = "supportsStrike"},
      {.path = "config.quillex.richTextSpanPushPop", .value = "01", .error = 29210, .keyword = "richTextSpanPushPop"},
      {.path = "config.quillex.suppressBanner", .value = "true", .error = 29210, .keyword = "suppressBanner"},
      {.path = "config.quillex.order", .value = "Document", .error = 29210, .keyword = "order"},
      {.path = "config.quillex.order", .value = "document", .error = 0, .keyword = nullptr},
      {.path = "config.quillex.order", .value = "dataValuesFirst", .error = 0, .keyword = nullptr},
      {.path = "config.quillex.order", .value = "datavaluesfirst", .error = 29210, .keyword = "order"},
      {.path = "config.quillex.paragraphEnd", .value = "ITC", .error = 29210, .keyword = "paragraphEnd"},
      {.path = "config.quillex.lineEnd", .value = "lf", .error = 29210, .keyword = "lineEnd"},
      {.path = "config.quillex.codepage", .value = "shift-jis", .error = 0, .keyword = nullptr},
      {.path = "config.quillex.codepage", .value = "EBCDIC", .error = 29229, .keyword = nullptr},
      {.path = "config.quillex.codepage", .value = "windows-1252", .error = 29229, .keyword = nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const SettingCase& c = cases[i];
    // An id of 0 means that nothing was raised, which is what the accepted rows expect.
    auto [id, text] = xmlRaised([&] { xmlSettings({{c.path, c.value}}); });
    EXPECT_EQ(id, c.error) << "case " << i;
    // The keyword is null in the other rows and must not be added to a string there, so this check
    // stays behind the test of the error.
    if (c.error == 29210) {
      EXPECT_NE(text.find(std::string("\"") + c.value + "\""), std::string::npos) << "case " << i << ": " << text;
      EXPECT_NE(text.find(std::string("\"") + c.keyword + "\""), std::string::npos) << "case " << i << ": " << text;
    }
    // This message is checked for the refused value only; its rows carry no keyword.
    if (c.error == 29229) {
      EXPECT_NE(text.find(c.value), std::string::npos) << "case " << i << ": " << text;
    }
  }
}

TEST(XmlImportSettings, SwitchesEndsAndOrderTakeEffect) {
  // All the settings are given at once, which also shows that none of them disturbs another.
  qvXMLImportSettings s = xmlSettings({{"config.quillex.useDataGroup", "1"},
                                       {"config.quillex.useEndGroup", "1"},
                                       {"config.quillex.useFormCommand", "1"},
                                       {"config.quillex.order", "dataValuesFirst"},
                                       {"config.quillex.paragraphEnd", "crcr"},
                                       {"config.quillex.lineEnd", "itc"},
                                       {"config.quillex.startGroupPrefix", "S_"},
                                       {"config.quillex.endGroupPrefix", "E_"},
                                       {"config.quillex.output.uri", "/tmp/out.dat"},
                                       {"config.quillex.rsp.uri", "job.rsp"}});
  EXPECT_EQ(s.useDataGroup(), 1);
  EXPECT_EQ(s.useEndGroup(), 1);
  EXPECT_EQ(s.useFormCommand(), 1);
  EXPECT_EQ(s.orderIsDocument(), 0);
  // The end keywords differ in what they write: crcr gives two line feeds and no command, itc
  // gives the command \n. without a line feed, and the default gives the command and one line
  // feed.
  EXPECT_EQ(Text(s.paragraphEnd()), "\n\n");
  EXPECT_EQ(Text(s.lineEnd()), "\\n.");
  EXPECT_EQ(Text(s.startGroupPrefix()), "S_");
  EXPECT_EQ(Text(s.endGroupPrefix()), "E_");
  EXPECT_EQ(Text(s.outputFile()), "/tmp/out.dat");
  EXPECT_EQ(Text(s.RSPFile()), "job.rsp");
  // An empty value leaves the setting as it was.
  EXPECT_EQ(xmlSettings({{"config.quillex.useEndGroup", ""}}).useEndGroup(), 0);
  // The keyword cr stands for a single character, half of what crcr gives.
  EXPECT_EQ(xmlSettings({{"config.quillex.paragraphEnd", "cr"}}).paragraphEnd().Length(), 1u);
}

// One setting yields three names: the text as configured, the name for the ^symbolset line, and
// the converter the lines are written with. The last two must agree, or the reader would decode
// the values in the wrong set. For example, iso-8859-2 is kept as written, announced as Latin2 and
// converted with code page 1250.
TEST(XmlImportSettings, CodePageTable) {
  struct {
    const char* value;
    const char* symbolSet;
    int codePage;  // of the converter the lines are written with
  } const cases[] = {
      {"ISO-8859-1", "WINLATIN1", 1252}, {"iso-8859-2", "Latin2", 1250}, {"shift-jis", "SHIFT-JIS", 932},
      {"KSC-5601", "HANGEUL", 949},      {"Big-Five", "BIGFIVE", 950},   {"gb2312", "GB2312", 936},
      {"UTF-8", "UTF8", 65001},
  };
  for (const auto& c : cases) {
    qvXMLImportSettings s = xmlSettings({{"config.quillex.codepage", c.value}});
    EXPECT_EQ(Text(s.outputCodePage()), c.value) << "kept as written";
    EXPECT_EQ(Text(s.symbolSetName()), c.symbolSet) << c.value;
    // The clone belongs to the caller, so it is held in a unique_ptr. The check uses the code page
    // number because that does not depend on how the converter's name is spelled.
    std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(s.converterName()));
    EXPECT_EQ(conv->CodePageNum(), c.codePage) << c.value;
  }
}

// The form name from config.tp.kpr.uri decides whether there is a job at all: copies and output
// alone make none. The card begins with the form, and -c comes before -z.
TEST(XmlImportSettings, JobFromTemplateCopiesOutputAndLegacyParms) {
  // Copies are read from the leading digits: "3x" gives -c3, while "x3" and "0" give no -c. A
  // count too large for 32 bits is held at the maximum, so 99999999999999 becomes 4294967295. The
  // legacy text is added as it stands.
  struct {
    std::map<std::string, std::string> values;
    const char* card;  // nullptr: no job
  } const cases[] = {
      {{{"config.pa.copies", "2"}, {"config.pa.output.uri", "out.prn"}}, nullptr},
      {{{"config.tp.kpr.uri", "invoice"}, {"config.pa.copies", "2"}, {"config.pa.output.uri", "out.prn"}},
       "invoice -c2 -zout.prn"},
      {{{"config.tp.kpr.uri", "inv"}, {"config.pa.copies", "3x"}}, "inv -c3"},
      {{{"config.tp.kpr.uri", "inv"}, {"config.pa.copies", "x3"}}, "inv"},
      {{{"config.tp.kpr.uri", "inv"}, {"config.pa.copies", "0"}, {"config.quillex.legacyParms", "-q"}}, "inv -q"},
      {{{"config.tp.kpr.uri", "inv"}, {"config.pa.copies", "99999999999999"}}, "inv -c4294967295"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvXMLImportSettings s = xmlSettings(cases[i].values);
    std::unique_ptr<qvDatJob> job = s.MakeJob();
    // A row without a card ends here, since there is no job whose card could be read.
    if (cases[i].card == nullptr) {
      EXPECT_EQ(job, nullptr) << "case " << i;
      continue;
    }
    ASSERT_NE(job, nullptr) << "case " << i;
    EXPECT_EQ(Text(job->cardText()), cases[i].card) << "case " << i;
  }
  // An unreadable count is stored as 0, the value for which the card leaves out -c.
  EXPECT_EQ(xmlSettings({{"config.tp.kpr.uri", "inv"}, {"config.pa.copies", "x3"}}).jobCopies(), 0u);
}

}  // namespace
