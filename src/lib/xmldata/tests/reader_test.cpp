// The translation read back by the print agent's own data reader (ReadRecord) and command
// finder (FindCommandWord), as the print agent reads it: the symbol-set line selects a set
// in which the values decode to what the data held, no value line is a command, and every
// field keeps its value.
#include <gtest/gtest.h>

#include <random>

#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/input_symset.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "runtime/symset.h"
#include "port/iconv.h"

#include "lib/xmldata/dat_group.h"
#include "lib/xmldata/dat_value.h"
#include "lib/xmldata/tests/xmldata_fixture.h"

namespace {

struct ReadField {
  std::string name;
  std::vector<std::string> lines;
};

class XmlDataReadBack : public MergeTest {
 protected:
  // Every record of the translation through the reader: fields with their data lines, the
  // prefix, terminator and field-character switches carried out by the agent's own
  // command interpreter, which substitutes their arguments first. A data line that begins
  // with the prefix in force, or a switch the interpreter refuses, fails the test.
  std::vector<ReadField> ReadBack(const std::string& translation) {
    JobState& j = Job();
    j.active = j.def;
    j.active.prefixchar = '^';
    j.active.newlinechar = '~';
    j.active.fieldchar = '`';
    j.active.datamode = 0;
    ResetRecordReader();
    // The line delivery reads the memory stream line by line, and a lone CR ends a line there.
    std::string delivered;
    for (size_t i = 0; i < translation.size(); ++i)
      delivered += translation[i] == '\r' && (i + 1 == translation.size() || translation[i + 1] != '\n') ? '\n' : translation[i];
    EXPECT_EQ(PushTextInput("translation", delivered, -1), 0);
    std::vector<ReadField> fields;
    std::string record;
    bool lineFeed = false;
    while (ReadRecord(record, j.active.newlinechar, lineFeed) >= 0) {
      std::size_t at = 0;
      const int code = FindCommandWord(record, at);
      const std::string argument = record.substr(std::min(at, record.size()));
      if (code == 0) {
        EXPECT_TRUE(record.empty() || record[0] != j.active.prefixchar) << "a data line read as a command: " << record;
        if (!fields.empty()) fields.back().lines.push_back(record);
        continue;
      }
      switch (code) {
        case 9:   // field
        case 28:  // global
          fields.push_back({argument, {}});
          break;
        case 20:  // prefix
        case 24:  // terminator
        case 17:  // newfield
          EXPECT_EQ(DispatchCommand(code, argument.c_str()), 0) << record;
          for (int refusal : {102, 105, 106}) EXPECT_FALSE(Reported(refusal)) << record << "\n" << LogText();
          break;
        case 47:
          SymbolSetCommand(code, argument.c_str());
          break;
        default:
          break;
      }
    }
    CloseAllInputs();
    return fields;
  }
};

TEST_F(XmlDataReadBack, EverySymbolSetNameSelectsTheSetTheLinesAreWrittenIn) {
  struct {
    const char* codepage;
    const char* value;  // UTF-8
  } const cases[] = {
      {"ISO-8859-1", "caf\u00e9 \u20ac5"}, {"ISO-8859-2", "\u0151\u017e"}, {"Shift-JIS", "\u65e5\u672c"},
      {"KSC-5601", "\ud55c\uad6d"},        {"Big-Five", "\u4e2d\u6587"},   {"GB2312", "\u4e2d\u6587"},
      {"UTF-8", "\u00e9\u65e5"},
  };
  for (const auto& c : cases) {
    const std::string translation = xmlTranslate(std::string("<inv><a>") + c.value + "</a></inv>",
                                                 {{"config.quillex.codepage", c.codepage}});
    std::vector<ReadField> fields = ReadBack(translation);
    EXPECT_FALSE(Reported(161)) << c.codepage << ": " << LogText();
    ASSERT_EQ(fields.size(), 1u) << c.codepage;
    ASSERT_EQ(fields[0].lines.size(), 1u) << c.codepage;
    const int set = Job().active.inputsymbolset;
    std::unique_ptr<qvCharConverter> conv(
        qvCharConverter::Default()->Clone(xmlSettings({{"config.quillex.codepage", c.codepage}}).converterName()));
    // The set the ^symbolset line named is the one the lines were converted for.
    const int expected = set == kSymSetUTF8 ? 65001 : SymSetGetWinCodePage(set);
    EXPECT_EQ(expected, conv->CodePageNum()) << c.codepage;
    // The C library's iconv decodes the line by the code page of the set the agent selected.
    std::string decoded = fields[0].lines[0];
    if (set != kSymSetUTF8) {
      std::optional<port::Iconv> iconv = port::Iconv::Open("UTF-8", port::IconvNameForCodePage(SymSetGetWinCodePage(set)));
      ASSERT_TRUE(iconv.has_value()) << c.codepage;
      decoded = iconv->Convert(fields[0].lines[0]).value_or("(undecodable)");
    }
    EXPECT_EQ(decoded, c.value) << c.codepage;
  }
}

TEST_F(XmlDataReadBack, JobCardAndGroupLinesAreCommands) {
  const std::string translation = xmlTranslate("<inv><QV_JOB_CARD>inv -c2</QV_JOB_CARD><a>^x</a></inv>");
  std::vector<ReadField> fields = ReadBack(translation);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "a");
  EXPECT_EQ(fields[0].lines, std::vector<std::string>{"^x"});
}

// Random values of lines that begin with the prefix, with every candidate and with other
// characters, holding the reader's record characters and ending in blanks, split by LF,
// CR LF and CR: read back, each field has its value, line by line.
TEST_F(XmlDataReadBack, RandomValuesKeepTheirText) {
  std::mt19937 random(20261217);
  const std::string starts = std::string("^~`!@#$%*()-+=?") + "\"&'/:;<>[]{}|_.,aZ9 \\";
  const std::string inner = starts + "xyz\xc3\xa9";
  const char* ends[] = {"\n", "\r\n", "\r"};
  for (int round = 0; round < 300; ++round) {
    const int count = 1 + static_cast<int>(random() % 4);
    DatTestValues values(count);
    qvDatTrans record;
    auto* group = new qvDatGroup(u"g", u"G_", u"G_END_", 0, 1, 0, 0);
    record.appendChild(group);
    std::vector<std::vector<std::string>> expected;
    for (int v = 0; v < count; ++v) {
      std::string text;
      std::vector<std::string> lines;
      const int lineCount = 1 + static_cast<int>(random() % 4);
      for (int l = 0; l < lineCount; ++l) {
        std::string line(1, starts[random() % starts.size()]);
        const int length = static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k) {
          const size_t pick = random() % inner.size();
          // The two-byte é goes in whole.
          if (static_cast<unsigned char>(inner[pick]) >= 0x80)
            line += "\xc3\xa9";
          else
            line += inner[pick];
        }
        if (random() % 3 == 0) line += "  ";
        text += (l == 0 ? "" : ends[random() % 3]) + line;
        lines.push_back(line);
      }
      const std::u16string name = u"f" + std::u16string(1, static_cast<char16_t>(u'0' + v));
      std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
      group->appendChild(new qvDatValue(values.value(v, name.c_str(), qvString(text.c_str(), utf8.get())), 0, 0));
      expected.push_back(lines);
    }
    qvMemoryStreamFile out;
    std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
    out.CharConverter(utf8.get());
    record.output(out);
    out.Flush();
    const std::string translation(static_cast<const char*>(out), out.Length());
    std::vector<ReadField> fields = ReadBack(translation);
    ASSERT_EQ(fields.size(), expected.size()) << "round " << round << "\n" << translation;
    for (size_t f = 0; f < fields.size(); ++f) {
      EXPECT_EQ(fields[f].name, "f" + std::to_string(f)) << "round " << round;
      EXPECT_EQ(fields[f].lines, expected[f]) << "round " << round << "\n" << translation;
    }
    // Every switch is undone when the value ends.
    EXPECT_EQ(Job().active.prefixchar, '^');
    EXPECT_EQ(Job().active.newlinechar, '~');
    EXPECT_EQ(Job().active.fieldchar, '`');
  }
}

}  // namespace
