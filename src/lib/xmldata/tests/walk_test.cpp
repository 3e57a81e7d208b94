// The walk of a loaded data model: records, groups for data groups and "vorlane"
// instructions, the job card field, the symbol-set line, the code page of the lines and
// the depth the walk stops at.
#include <gtest/gtest.h>

#include "lib/xmldata/tests/xmldata_fixture.h"

namespace {

using Settings = std::map<std::string, std::string>;

struct WalkCase {
  const char* xml;
  Settings settings;
  const char* translation;
};

TEST(XmlToDatWalk, Translations) {
  const WalkCase cases[] = {
      // A record with useFormCommand on opens with ^form; nested groups never do.
      {"<inv><a>1</a><sub><b>2</b></sub></inv>",
       {{"config.quillex.useFormCommand", "1"}},
       "^symbolset UTF8\n^form inv\n^field a\n1\n^group G_sub\n^field b\n2\n"},
      {"<inv><a>1</a><sub><b>2</b></sub></inv>",
       {{"config.quillex.useFormCommand", "1"}, {"config.quillex.useDataGroup", "1"}},
       "^symbolset UTF8\n^form inv\n^field a\n1\n^DataGroup Begin sub\n^field b\n2\n^DataGroup End sub\n"
       "^DataGroup End inv\n"},
      // An instruction makes the group for the data after it; the record makes none.
      {"<inv><?vorlane ^Dat ^page 2?><a>1</a></inv>", {}, "^symbolset UTF8\n^group G_2\n^field a\n1\n"},
      // With useFormCommand on the record's own group opens and closes first.
      {"<inv><?vorlane ^Dat ^page 2?><a>1</a></inv>",
       {{"config.quillex.useFormCommand", "1"}, {"config.quillex.useEndGroup", "1"}},
       "^symbolset UTF8\n^form inv\n^group G_END_inv\n^group G_2\n^field a\n1\n^group G_END_2\n"},
      {"<inv><?vorlane total?><a>1</a><?vorlane tax?><b>2</b></inv>", {},
       "^symbolset UTF8\n^group G_total\n^field a\n1\n^group G_tax\n^field b\n2\n"},
      // Instructions of other targets, and those after the last data child, change nothing.
      {"<inv><?other x?><a>1</a></inv>", {}, "^symbolset UTF8\n^group G_inv\n^field a\n1\n"},
      {"<inv><a>1</a><?vorlane late?></inv>", {}, "^symbolset UTF8\n^field a\n1\n"},
      // Control characters of instruction data become blanks: one command line.
      {"<inv><?vorlane a\n^job evil?><a>1</a></inv>", {}, "^symbolset UTF8\n^group G_a ^job evil\n^field a\n1\n"},
      // The job card field makes the job line; it is no field.
      {"<inv><a>1</a><QV_JOB_CARD>inv -c2</QV_JOB_CARD></inv>", {},
       "^job inv -c2\n^symbolset UTF8\n^group G_inv\n^field a\n1\n"},
      {"<inv><QV_JOB_CARD>inv&#10;^job evil&#13;x</QV_JOB_CARD></inv>", {},
       "^job inv ^job evil x\n^symbolset UTF8\n^group G_inv\n"},
      // The template setting makes the job; a job card field replaces its text.
      {"<inv><a>1</a></inv>", {{"config.tp.kpr.uri", "invoice"}, {"config.pa.copies", "2"}},
       "^job invoice -c2\n^symbolset UTF8\n^group G_inv\n^field a\n1\n"},
      {"<inv><QV_JOB_CARD>other</QV_JOB_CARD></inv>", {{"config.tp.kpr.uri", "invoice"}},
       "^job other\n^symbolset UTF8\n^group G_inv\n"},
      // Values first, then groups, whatever the order of the data.
      {"<inv><sub><b>2</b></sub><a>1</a></inv>", {{"config.quillex.order", "dataValuesFirst"}},
       "^symbolset UTF8\n^group G_inv\n^field a\n1\n^group G_sub\n^field b\n2\n"},
      {"<inv><sub><b>2</b></sub><a>1</a></inv>", {},
       "^symbolset UTF8\n^group G_inv\n^group G_sub\n^field b\n2\n^field a\n1\n"},
      {"<inv><a>1</a></inv>", {{"config.quillex.enhancedRichText", "1"}, {"config.quillex.enhancedRichTextPreamble", "\\pre."}},
       "^symbolset UTF8\n\\pre.\n^group G_inv\n^field a\n1\n"},
      // A group named dataGroup wraps: its content goes to the group around it.
      {"<inv><dataGroup><a>1</a></dataGroup><b>2</b></inv>", {},
       "^symbolset UTF8\n^group G_inv\n^field a\n1\n^field b\n2\n"},
      {"<inv><a>1</a></inv>", {{"config.quillex.codepage", "Big-Five"}}, "^symbolset BIGFIVE\n^group G_inv\n^field a\n1\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(xmlTranslate(cases[i].xml, cases[i].settings), cases[i].translation) << "case " << i;
}

TEST(XmlToDatWalk, RecordsInTurnAndTheJobOfTheFirstOnly) {
  const std::string xml =
      "<all><rec><QV_JOB_CARD>one</QV_JOB_CARD><a>1</a></rec><rec><QV_JOB_CARD>two</QV_JOB_CARD><a>2</a></rec></all>";
  EXPECT_EQ(xmlTranslate(xml, xmlSettings({}), {{"record", "2"}}),
            "^job one\n^symbolset UTF8\n^group G_rec\n^field a\n1\n^form one\n^group G_rec\n^field a\n2\n");
}

// Each record after the first starts a new copy of the job's form: the one the job card
// names (as the card wrote it), else the host's.
TEST(XmlToDatWalk, EveryLaterRecordStartsANewCopyOfTheForm) {
  const std::string recs = "<rec><a>2</a></rec><rec><a>3</a></rec></all>";
  const std::string later = "^group G_rec\n^field a\n2\n^group G_rec\n^field a\n3\n";
  struct {
    std::string xml;
    Settings settings;
    const char* hostForm;
    std::string translation;
  } const cases[] = {
      {"<all>" + recs, {}, "inv.mdf",
       "^symbolset UTF8\n^group G_rec\n^field a\n2\n^form inv.mdf\n^group G_rec\n^field a\n3\n"},
      {"<all>" + recs, {}, "O'Brien.mdf",
       "^symbolset UTF8\n^group G_rec\n^field a\n2\n^form \"O'Brien.mdf\"\n^group G_rec\n^field a\n3\n"},
      // No form anywhere: the records stay as they were (the agent has no form to print).
      {"<all>" + recs, {}, "", "^symbolset UTF8\n" + later},
      {"<all><rec><QV_JOB_CARD>-c2 \"my form\" -zout</QV_JOB_CARD></rec>" + recs, {}, "inv",
       "^job -c2 \"my form\" -zout\n^symbolset UTF8\n^group G_rec\n^form \"my form\"\n^group G_rec\n^field a\n2\n"
       "^form \"my form\"\n^group G_rec\n^field a\n3\n"},
      // A card that names no form keeps the host's.
      {"<all><rec><QV_JOB_CARD>-c2</QV_JOB_CARD><a>1</a></rec>" + recs, {}, "my form",
       "^job -c2\n^symbolset UTF8\n^group G_rec\n^field a\n1\n^form \"my form\"\n^group G_rec\n^field a\n2\n"
       "^form \"my form\"\n^group G_rec\n^field a\n3\n"},
      {"<all>" + recs, {{"config.tp.kpr.uri", "invoice"}, {"config.pa.copies", "2"}}, "inv",
       "^job invoice -c2\n^symbolset UTF8\n^group G_rec\n^field a\n2\n^form invoice\n^group G_rec\n^field a\n3\n"},
      // Records that open with a ^form of their own need no other.
      {"<all>" + recs, {{"config.quillex.useFormCommand", "1"}}, "inv",
       "^symbolset UTF8\n^form rec\n^field a\n2\n^form rec\n^field a\n3\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvXMLImportSettings settings = xmlSettings(cases[i].settings);
    settings.hostForm(qvString(cases[i].hostForm));
    EXPECT_EQ(xmlTranslate(cases[i].xml, settings, {{"record", "2"}}), cases[i].translation) << "case " << i;
  }
}

// A host that ignores job cards reads on under its own characters and prints its own form:
// the card's switches and form change neither the writers' rules nor the copies.
TEST(XmlToDatWalk, AJobCardTheHostIgnoresChangesNothing) {
  qvXMLImportSettings settings;
  settings.hostForm(u"inv");
  settings.hostObeysJobCards(false);
  EXPECT_EQ(xmlTranslate("<all><rec><QV_JOB_CARD>other -ANL|</QV_JOB_CARD><a>x~y</a></rec><rec><a>2</a></rec></all>",
                         settings, {{"record", "2"}}),
            "^job other -ANL|\n^symbolset UTF8\n^group G_rec\n^terminator !\n^field a\nx~y\n^terminator ~\n"
            "^form inv\n^group G_rec\n^field a\n2\n");
}

// Without a record setting the document element is the one record: when its groups
// repeat under one name, each of them is a record of its own, a new copy of the form, as
// with that name set; under two names the translation fails, naming the setting.
TEST(XmlToDatWalk, RepeatedGroupsAreRecordsWhenNoneIsSet) {
  const std::string two = "<inv><a>1</a></inv><inv><a>2</a></inv>";
  struct {
    std::string xml;
    Settings settings;
    const char* translation;  // null: refused
    const char* taken;
  } const cases[] = {
      {"<all>" + two + "</all>", {}, "^symbolset UTF8\n^group G_inv\n^field a\n1\n^form f\n^group G_inv\n^field a\n2\n",
       "inv"},
      // What lies beside the records is in none of them, as with the setting.
      {"<all><head><h>x</h></head>" + two + "<v>9</v></all>", {},
       "^symbolset UTF8\n^group G_inv\n^field a\n1\n^form f\n^group G_inv\n^field a\n2\n", "inv"},
      // Set, the record setting is obeyed: the document element stays the one record.
      {"<all>" + two + "</all>", {{"config.quillex.common.data.record", "all"}},
       "^symbolset UTF8\n^group G_all\n^group G_inv\n^field a\n1\n^group G_inv\n^field a\n2\n", ""},
      // Repeated values, or a group that does not repeat, are one record as before.
      {"<all><v>1</v><v>2</v><g><a>1</a></g></all>", {},
       "^symbolset UTF8\n^group G_all\n^field v\n1\n^field v\n2\n^group G_g\n^field a\n1\n", ""},
      {"<all>" + two + "<item><b>1</b></item><item><b>2</b></item></all>", {}, nullptr, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvXMLImportSettings settings = xmlSettings(cases[i].settings);
    settings.hostForm(u"f");
    auto load = dataLoad(cases[i].xml, 0);
    qvMemoryStreamFile out;
    qvXMLToDatWalker walker(settings);
    if (cases[i].translation == nullptr) {
      try {
        walker.Translate(&out, load->model);
        ADD_FAILURE() << "case " << i << ": translated";
      } catch (qvExFull& e) {
        EXPECT_EQ(e.FirstResId(), 29257) << "case " << i;
        std::unique_ptr<qvString> text(e.String());
        const std::string said = text ? static_cast<const char*>(*text) : "";
        EXPECT_NE(said.find("[XMLOptions] Record"), std::string::npos) << "case " << i << ": " << said;
        EXPECT_NE(said.find("\"item\""), std::string::npos) << "case " << i << ": " << said;
      }
      continue;
    }
    walker.Translate(&out, load->model);
    out.Flush();
    EXPECT_EQ(std::string(static_cast<const char*>(out), out.Length()), cases[i].translation) << "case " << i;
    const qvString& taken = walker.recordTaken();
    EXPECT_EQ(taken.IsNull() ? std::string() : std::string(static_cast<const char*>(taken)), cases[i].taken)
        << "case " << i;
  }
}

TEST(XmlToDatWalk, NoRecordWritesNothing) {
  for (const char* xml : {"<all/>", "<all><x/></all>", "<all>text</all>"}) {
    // Not even the job line or the symbol-set line.
    EXPECT_EQ(xmlTranslate(xml, xmlSettings({{"config.tp.kpr.uri", "inv"}}), {{"record", "2"}}), "") << xml;
  }
}

TEST(XmlToDatWalk, LinesInTheCodePageOfTheSymbolSet) {
  // windows-1252 holds the euro sign at 0x80, which ISO-8859-1 has not.
  EXPECT_EQ(xmlTranslate("<inv><a>\u20ac \u00e9</a></inv>", {{"config.quillex.codepage", "ISO-8859-1"}}),
            "^symbolset WINLATIN1\n^group G_inv\n^field a\n\x80 \xe9\n");
  EXPECT_EQ(xmlTranslate("<inv><a>\u00e9</a></inv>"), "^symbolset UTF8\n^group G_inv\n^field a\n\xc3\xa9\n");
  // A character the code page lacks fails the run naming the value.
  auto [id, text] = xmlRaised([] { xmlTranslate("<inv><amount>\u0100</amount></inv>", {{"config.quillex.codepage", "ISO-8859-1"}}); });
  EXPECT_EQ(id, 29248);
  EXPECT_NE(text.find("amount"), std::string::npos) << text;
  auto sjis = xmlRaised([] { xmlTranslate("<inv><?vorlane \u00e9t\u00e9?><a>1</a></inv>", {{"config.quillex.codepage", "Shift-JIS"}}); });
  EXPECT_EQ(sjis.first, 29248);
  EXPECT_EQ(xmlTranslate("<inv><a>\u65e5\u672c</a></inv>", {{"config.quillex.codepage", "Shift-JIS"}}),
            "^symbolset SHIFT-JIS\n^group G_inv\n^field a\n\x93\xfa\x96\x7b\n");
}

// UTF-8 holds every character; only a value that begins with a byte-order mark does not
// come back as written (a reader drops the mark), and is refused.
TEST(XmlToDatWalk, Utf8ValuesAndTheByteOrderMark) {
  EXPECT_EQ(xmlTranslate("<inv><a>&#x1F600;&#xFFFD;</a></inv>"),
            "^symbolset UTF8\n^group G_inv\n^field a\n\xf0\x9f\x98\x80\xef\xbf\xbd\n");
  EXPECT_EQ(xmlTranslate("<inv><a>x&#xFEFF;</a></inv>"), "^symbolset UTF8\n^group G_inv\n^field a\nx\xef\xbb\xbf\n");
  auto [id, text] = xmlRaised([] { xmlTranslate("<inv><mark>&#xFEFF;x</mark></inv>"); });
  EXPECT_EQ(id, 29248);
  EXPECT_NE(text.find("mark"), std::string::npos) << text;
}

TEST(XmlToDatWalk, RefusedValuesAndJobCards) {
  struct {
    const char* xml;
    uint16_t error;
    const char* named;
  } const cases[] = {
      {"<inv><?vorlane a~b?><a>1</a></inv>", 29249, "a~b"},
      {"<inv><QV_JOB_CARD>inv -APCC#</QV_JOB_CARD></inv>", 29251, "inv -APCC#"},
      {"<inv><QV_JOB_CARD>inv -B</QV_JOB_CARD></inv>", 29251, "inv -B"},
      {"<inv><QV_JOB_CARD>inv `x</QV_JOB_CARD></inv>", 29249, "inv `x"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto [id, text] = xmlRaised([&] { xmlTranslate(cases[i].xml); });
    EXPECT_EQ(id, cases[i].error) << "case " << i << ": " << text;
    EXPECT_NE(text.find(cases[i].named), std::string::npos) << "case " << i << ": " << text;
  }
}

TEST(XmlToDatWalk, DeepestLoadableDataIsWalked) {
  // The data model loads up to 2000 levels below its root; the walk recurses once a level.
  std::string xml = "<r>";
  for (int i = 0; i < 1990; ++i) xml += "<g>";
  xml += "<v>x</v>";
  for (int i = 0; i < 1990; ++i) xml += "</g>";
  xml += "</r>";
  const std::string out = xmlTranslate(xml);
  EXPECT_EQ(out.substr(out.size() - 11), "^field v\nx\n");
}

}  // namespace
