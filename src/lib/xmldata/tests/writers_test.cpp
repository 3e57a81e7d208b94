// The writers line by line: prefix switches, the reader's record characters switched around
// a value, trailing blanks, globals undefined by their group, the group lines, the job card
// and the refusals.
#include <gtest/gtest.h>

#include "lib/xmldata/dat_group.h"
#include "lib/xmldata/dat_job.h"
#include "lib/xmldata/dat_value.h"
#include "lib/xmldata/tests/xmldata_fixture.h"

namespace {

// A text stream to UTF-8 in memory, as the import's translation file is.
struct Utf8Stream {
  qvMemoryStreamFile out;
  Utf8Stream() {
    std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
    out.CharConverter(utf8.get());
  }
  std::string Text() {
    out.Flush();
    return std::string(static_cast<const char*>(out), out.Length());
  }
};

std::string Written(qvDatObject& writer) {
  Utf8Stream stream;
  writer.output(stream.out);
  return stream.Text();
}

std::string WrittenValue(const qvString& text, const qvDatLineRules* rules = nullptr) {
  DatTestValues values(1);
  qvDatTrans record;
  if (rules != nullptr) record.lineRules(rules);
  record.appendChild(new qvDatValue(values.value(0, u"v", text), 0, 0));
  return Written(record);
}

qvString Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(s.empty() ? "" : "\n") + l;
  return qvString(s.c_str());
}

TEST(DatWriters, ValueLines) {
  struct {
    qvString text;
    const char* written;
  } const cases[] = {
      {u"1", "^field v\n1\n"},
      {u"", "^field v\n"},
      {u"a^b", "^field v\na^b\n"},
      // A line beginning with the prefix switches it; "~" and "`" end records and are no prefix.
      {Lines({"^a", "~b"}), "^prefix !\n!terminator #\n!field v\n^a\n~b\n!terminator ~\n!prefix ^\n"},
      // "@" is never switched to: the agent substitutes the switch's argument.
      {Lines({"^a", "!b"}), "^prefix #\n#field v\n^a\n!b\n#prefix ^\n"},
      {u"x\r^y", "^prefix !\n!field v\nx\r^y\n!prefix ^\n"},
      {u"x\r\n^y", "^prefix !\n!field v\nx\r\n^y\n!prefix ^\n"},
      // The field character inside a value: the reader's field character is switched.
      {u"a`b", "^newfield !\n^field v\na`b\n^newfield `\n"},
      {u"a~b`c", "^terminator !\n^newfield #\n^field v\na~b`c\n^newfield `\n^terminator ~\n"},
      {u"Great! ~50 items", "^terminator #\n^field v\nGreat! ~50 items\n^terminator ~\n"},
      {u"wow!~^field SECRET~stolen", "^terminator #\n^field v\nwow!~^field SECRET~stolen\n^terminator ~\n"},
      // The last blank of a line comes back from the reader as a blank through U+0001.
      {u"ab ", "^field v\nab\x01\n"},
      {u"a  \nb c ", "^field v\na \x01\nb c\x01\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(WrittenValue(cases[i].text), cases[i].written) << "case " << i;
}

// A character that changes how a value is written, at every place of a short value: the
// value is looked at four units at a time, and none may go unseen in any of them.
TEST(DatWriters, CharactersThatCountAtEveryPlace) {
  struct Kind {
    char16_t c;
    const char* utf8;  // the character as written
  };
  const Kind kinds[] = {{u'~', "~"}, {u'`', "`"}, {u'^', "^"}, {u' ', " "}, {u'\x4E2D', "\xE4\xB8\xAD"}, {u'\f', ""}, {u'\xDC00', ""}};
  const std::string base = "abcdefghi";
  for (const Kind& kind : kinds) {
    for (size_t at = 0; at < base.size(); ++at) {
      std::u16string units(base.begin(), base.end());
      units[at] = kind.c;
      const qvString text(units.c_str());
      const std::string written = base.substr(0, at) + kind.utf8 + base.substr(at + 1);
      const std::string where = "character " + std::to_string(kind.c) + " at " + std::to_string(at);
      if (kind.c == u'\f' || kind.c == u'\xDC00') {
        EXPECT_EQ(xmlRaised([&] { WrittenValue(text); }).first, kind.c == u'\f' ? 29249 : 29248) << where;
        continue;
      }
      std::string expected = "^field v\n" + written + "\n";
      if (kind.c == u'~') expected = "^terminator !\n" + expected + "^terminator ~\n";
      if (kind.c == u'`') expected = "^newfield !\n" + expected + "^newfield `\n";
      if (kind.c == u'^' && at == 0) expected = "^prefix !\n!field v\n" + written + "\n!prefix ^\n";
      if (kind.c == u' ' && at + 1 == base.size()) expected = "^field v\n" + base.substr(0, at) + "\x01\n";
      EXPECT_EQ(WrittenValue(text), expected) << where;
    }
  }
}

TEST(DatWriters, EveryCandidateTakenGivesAnotherCharacter) {
  std::string lines = "^";
  for (const char16_t* c = kDatPrefixCandidates; *c; ++c) lines += std::string("\n") + static_cast<char>(*c);
  const std::string body = lines.substr(0);
  EXPECT_EQ(WrittenValue(qvString(lines.c_str())),
            "^prefix \"\n\"terminator &\n\"newfield '\n\"field v\n" + body + "\n\"newfield `\n\"terminator ~\n\"prefix ^\n");
  // Every character a prefix may be begins a line: refused, naming the value.
  std::string all;
  for (char c = '!'; c < 0x7F; ++c) all += std::string(all.empty() ? "" : "\n") + c;
  auto [id, text] = xmlRaised([&] { WrittenValue(qvString(all.c_str())); });
  EXPECT_EQ(id, 29247);
  EXPECT_NE(text.find("\"v\""), std::string::npos) << text;
}

TEST(DatWriters, BytesTheReaderCannotKeep) {
  for (const char16_t* text : {u"a\fb", u"a\x1a", u"\x0c"}) {
    auto [id, message] = xmlRaised([&] { WrittenValue(text); });
    EXPECT_EQ(id, 29249);
    EXPECT_NE(message.find("\"v\""), std::string::npos) << message;
  }
  // In comma mode the comma and the quote split a value.
  qvDatLineRules comma = qvDatLineRules::Defaults().AfterJobCard(u"inv -D'");
  EXPECT_EQ(xmlRaised([&] { WrittenValue(u"a,b", &comma); }).first, 29249);
  EXPECT_EQ(xmlRaised([&] { WrittenValue(u"a'b", &comma); }).first, 29249);
  EXPECT_EQ(WrittenValue(u"a\"b", &comma), "^field v\na\"b\n");
}

// Only the text's own units decide whether a UTF-8 stream holds it: a pair of surrogate
// halves is one character, a lone half or a leading byte-order mark does not come back.
TEST(DatWriters, TextTheUtf8StreamCannotHold) {
  EXPECT_EQ(WrittenValue(u"a\U0001F600b"), "^field v\na\xF0\x9F\x98\x80" "b\n");
  EXPECT_EQ(WrittenValue(u"x\xFEFF"), "^field v\nx\xEF\xBB\xBF\n");
  for (const char16_t* text : {u"a\xD800" u"b", u"\xDC00", u"abcdefgh\xDBFF", u"\xFEFF" u"a"}) {
    auto [id, message] = xmlRaised([&] { WrittenValue(text); });
    EXPECT_EQ(id, 29248) << qvString(text).operator const char*();
  }
}

TEST(DatWriters, RulesAfterTheJobCard) {
  // A job card that makes "|" the field character frees "`" and takes "|".
  qvDatLineRules bar = qvDatLineRules::Defaults().AfterJobCard(u"inv -anf| -c2");
  EXPECT_EQ(bar.fieldChar, u'|');
  EXPECT_EQ(WrittenValue(Lines({"`a", "^b"}), &bar), "^prefix !\n!field v\n`a\n^b\n!prefix ^\n");
  EXPECT_EQ(WrittenValue(Lines({"~a", "^b"}), &bar), "^prefix `\n`terminator !\n`field v\n~a\n^b\n`terminator ~\n`prefix ^\n");
  EXPECT_EQ(WrittenValue(u"a|b", &bar), "^newfield `\n^field v\na|b\n^newfield |\n");
  // A card's substitution prefix is not switched to either, nor is "@".
  qvDatLineRules hash = qvDatLineRules::Defaults().AfterJobCard(u"inv -APCV#");
  EXPECT_EQ(hash.varPrefix, u'#');
  EXPECT_EQ(WrittenValue(Lines({"^a", "!b"}), &hash), "^prefix $\n$field v\n^a\n!b\n$prefix ^\n");
  EXPECT_EQ(WrittenValue(u"a~!b", &hash), "^terminator $\n^field v\na~!b\n^terminator ~\n");
  EXPECT_EQ(qvDatLineRules::Defaults().AfterJobCard(u"inv -APCV").varPrefix, u'@');
  qvDatLineRules nl = qvDatLineRules::Defaults().AfterJobCard(u"\"inv x\" -ANL#");
  EXPECT_EQ(nl.terminator, u'#');
  EXPECT_EQ(nl.fieldChar, u'`');
  for (const char16_t* card : {u"inv -APCC#", u"inv -b", u"-O3", u"-U", u"-ANF\\t", u"-ANL^", u"-APCV\\x23", u"-APCV^",
                               u"-APCV~", u"-APCV`", u"-ANF# -APCV#"})
    EXPECT_EQ(xmlRaised([&] { qvDatLineRules::Defaults().AfterJobCard(card); }).first, 29251) << qvString(card).operator const char*();
}

// The host's characters in force: its terminator and field character are switched around a
// value that holds them, and neither they nor its substitution prefix is switched to.
TEST(DatWriters, RulesOfTheHost) {
  const qvDatLineRules bar = qvDatLineRules::ForHost(u'^', u'|', 0, u'!');
  EXPECT_EQ(bar.fieldChar, u'`');
  EXPECT_EQ(WrittenValue(u"a|^field S|x", &bar), "^terminator ~\n^field v\na|^field S|x\n^terminator |\n");
  EXPECT_EQ(WrittenValue(u"a~b", &bar), "^field v\na~b\n");
  EXPECT_EQ(WrittenValue(Lines({"^a", "~b"}), &bar), "^prefix #\n#field v\n^a\n~b\n#prefix ^\n");
  // Card switches apply on top of the host's characters.
  EXPECT_EQ(bar.AfterJobCard(u"inv -ANF#").fieldChar, u'#');
  EXPECT_EQ(bar.AfterJobCard(u"inv -ANF#").terminator, u'|');
  EXPECT_EQ(qvDatLineRules::ForHost(0, 0, 0, 0).terminator, u'~');
  // A host whose commands begin with another prefix, or whose reader characters clash,
  // cannot read the lines: refused, naming the character.
  const struct {
    char16_t prefix, terminator, fieldChar;
    const char* named;
  } refused[] = {{u'#', 0, 0, "\"#\""}, {0, u'^', 0, "\"^\""}, {0, 0, u'^', "\"^\""}, {0, u'|', u'|', "\"|\""}, {0, u'!', 0, "\"!\""}};
  for (size_t i = 0; i < std::size(refused); ++i) {
    auto [id, text] =
        xmlRaised([&] { qvDatLineRules::ForHost(refused[i].prefix, refused[i].terminator, refused[i].fieldChar, u'!'); });
    EXPECT_EQ(id, 29252) << "case " << i;
    EXPECT_NE(text.find(refused[i].named), std::string::npos) << "case " << i << ": " << text;
  }
}

TEST(DatWriters, MatchNoneWritesNothing) {
  DatTestValues values(2);
  qvDatTrans record;
  record.appendChild(new qvDatValue(values.value(0, u"v", u"1", KivoDataValue::kNone), 0, 0));
  record.appendChild(new qvDatValue(values.value(1, u"w", u"2"), 0, 0));
  EXPECT_EQ(Written(record), "^field w\n2\n");
}

// A record's lines go to the stream together; those before a refused value are written
// all the same, in order.
TEST(DatWriters, LinesBeforeARefusalAreWritten) {
  DatTestValues values(3);
  qvDatTrans record;
  record.newCopyOf(u"inv");
  record.appendChild(new qvDatValue(values.value(0, u"a", u"1"), 0, 0));
  record.appendChild(new qvDatValue(values.value(1, u"b", u"^2"), 0, 0));
  record.appendChild(new qvDatValue(values.value(2, u"c", u"x\fy"), 0, 0));
  Utf8Stream stream;
  EXPECT_EQ(xmlRaised([&] { record.output(stream.out); }).first, 29249);
  EXPECT_EQ(stream.Text(), "^form inv\n^field a\n1\n^prefix !\n!field b\n^2\n!prefix ^\n");
}

// A line too long to be held with the others goes on its own, after those before it.
TEST(DatWriters, ALongValueKeepsItsPlace) {
  const std::string longText(qvDatObject::kJoinedUnits + 10, 'x');
  DatTestValues values(3);
  qvDatTrans record;
  record.appendChild(new qvDatValue(values.value(0, u"a", u"1"), 0, 0));
  record.appendChild(new qvDatValue(values.value(1, u"v", qvString(longText.c_str())), 0, 0));
  record.appendChild(new qvDatValue(values.value(2, u"b", u"2"), 0, 0));
  EXPECT_EQ(Written(record), "^field a\n1\n^field v\n" + longText + "\n^field b\n2\n");
}

TEST(DatWriters, GroupsUndefineTheirGlobals) {
  DatTestValues values(4);
  qvDatTrans record;
  auto* g = new qvDatGroup(u"g", u"G_", u"G_END_", 0, 1, 0, 0);
  record.appendChild(g);
  g->appendChild(new qvDatValue(values.value(0, u"A", u"x", KivoDataValue::kMany), 0, 0));
  auto* sub = new qvDatGroup(u"s", u"G_", u"G_END_", 0, 1, 0, 0);
  g->appendChild(sub);
  sub->appendChild(new qvDatValue(values.value(1, u"D", u"w", KivoDataValue::kMany), 0, 0));
  g->appendChild(new qvDatValue(values.value(2, u"B", u"y", KivoDataValue::kMany), 0, 0));
  g->appendChild(new qvDatValue(values.value(3, u"C", u"z"), 0, 0));
  EXPECT_EQ(Written(record),
            "^group G_g\n^global A\nx\n^group G_s\n^global D\nw\n^undefine global:D\n^global B\ny\n^field C\nz\n"
            "^undefine global:A\n^undefine global:B\n");
}

TEST(DatWriters, GroupLines) {
  struct {
    int useDataGroup, documentOrder, isForm, useEndGroup;
    const char* written;
  } const cases[] = {
      {0, 1, 0, 0, "^group S_inv\n^group S_sub\n^field a\n1\n"},
      {1, 1, 1, 0, "^form inv\n^DataGroup Begin sub\n^field a\n1\n^DataGroup End sub\n^DataGroup End inv\n"},
      {1, 1, 0, 1, "^DataGroup Begin inv\n^DataGroup Begin sub\n^field a\n1\n^DataGroup End sub\n^group E_sub\n"
                   "^DataGroup End inv\n^group E_inv\n"},
      {0, 0, 0, 0, "^group S_inv\n^group S_sub\n^field a\n1\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    DatTestValues values(1);
    qvDatTrans record;
    auto* inv = new qvDatGroup(u"inv", u"S_", u"E_", c.useDataGroup, c.documentOrder, c.isForm, c.useEndGroup);
    record.appendChild(inv);
    auto* sub = new qvDatGroup(u"sub", u"S_", u"E_", c.useDataGroup, c.documentOrder, 0, c.useEndGroup);
    inv->appendChild(sub);
    sub->appendChild(new qvDatValue(values.value(0, u"a", u"1"), 0, 0));
    EXPECT_EQ(Written(record), c.written) << "case " << i;
  }
}

TEST(DatWriters, JobLine) {
  qvDatJob plain(u"");
  EXPECT_EQ(Written(plain), "^job \n");
  qvDatJob job(u"invoice");
  job.copies(2);
  job.outputName(u"out.prn");
  EXPECT_EQ(Written(job), "^job invoice -c2 -zout.prn\n");
  job.legacyParms(u"-q");
  EXPECT_EQ(Written(job), "^job invoice -c2 -zout.prn -q\n");
  job.jobCardFieldData(u"other -c1");
  EXPECT_EQ(Written(job), "^job other -c1\n");
}

TEST(DatWriters, TreesDeeperThanTheLoaderAdmitsAreRefused) {
  for (uint32_t depth : {qvDatObject::kMaxDepth - 1, qvDatObject::kMaxDepth + 1}) {
    qvDatTrans record;
    qvDatGroup* g = nullptr;
    for (uint32_t i = 0; i < depth; ++i) {
      auto* next = new qvDatGroup(u"g", u"G_", u"E_", 0, 1, 0, 0);
      if (g == nullptr)
        record.appendChild(next);
      else
        g->appendChild(next);
      g = next;
    }
    auto [id, text] = xmlRaised([&] { Written(record); });
    EXPECT_EQ(id, depth > qvDatObject::kMaxDepth ? 29250 : 0) << depth;
  }
}

}  // namespace
