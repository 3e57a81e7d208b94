// Tag maps: words split from their arguments, output texts, the shared in-line command
// maps' strings and strike words, and the markup tests.
#include <gtest/gtest.h>

#include "lib/richtext/markup_map.h"
#include "lib/richtext/testing/call_sink.h"

namespace {

// Every call returns the same shared map and resets its strike words, so a pointer kept from an
// earlier call sees the change.
const qvMarkupAttr* Qv5(int strike) { return qvMarkupQv4Attr::GetDefault(0, u"\\n.\n", u"\\n.\n", u"", strike); }

TEST(MarkupMap, ParseCommandSplitsTheArgument) {
  struct Case {
    const qvMarkupAttr* map;
    const char16_t* word;
    uint32_t tag;
    const char* rest;
  };
  // The longest matching word wins: "tqdec" leaves nothing over, although "tqd" is a word too.
  // Matching ignores case, as "LI720" shows, and an unknown word such as "rtf1" gives 0 and stays
  // whole.
  const Case cases[] = {
      {qvMarkupRtfAttr::Shared(), u"b0", 47, "0"},
      {qvMarkupRtfAttr::Shared(), u"'e9", 9, "e9"},
      {qvMarkupRtfAttr::Shared(), u"li-360", 31, "-360"},
      {qvMarkupRtfAttr::Shared(), u"LI720", 31, "720"},
      {qvMarkupRtfAttr::Shared(), u"ulnone", 60, ""},  // underline off
      {qvMarkupRtfAttr::Shared(), u"tqdec", 82, ""},
      {qvMarkupRtfAttr::Shared(), u"tqd", 82, ""},
      {qvMarkupRtfAttr::Shared(), u"rtf1", 0, "rtf1"},
      {Qv5(0), u"fnArial", 37, "Arial"},
      {Qv5(0), u"f3", 37, "3"},
      {Qv5(0), u"t", 76, ""},
      {qvMarkupXHTMLAttr::Shared(), u"margin-left:", 31, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // ParseCommand cuts the matched word off its parameter in place, so each case needs a string
    // of its own, and the remainder is checked only after the call.
    qvString word(cases[i].word);
    EXPECT_EQ(cases[i].map->ParseCommand(word), cases[i].tag) << "case " << i;
    EXPECT_EQ(TextUtf8(word), cases[i].rest) << "case " << i;
  }
}

TEST(MarkupMap, OutputTexts) {
  struct Case {
    const qvMarkupAttr* map;
    uint32_t tag;
    const char* text;
  };
  // A map built directly writes a bare line feed for tag 5, while the shared one writes the
  // paragraph text passed to GetDefault.
  const qvMarkupQv4Attr qv4;
  // Words that take an argument, such as "\\li" and "\\fn", come without a terminator so that the
  // value can follow directly. The others already end in a space or a full stop, depending on the
  // map.
  const Case cases[] = {
      {qvMarkupRtfAttr::Shared(), 5, "\\par "},
      {qvMarkupRtfAttr::Shared(), 31, "\\li"},
      {qvMarkupRtfAttr::Shared(), 60, "\\ulnone "},
      {qvMarkupRtfAttr::Shared(), 56, ""},
      {Qv5(0), 56, ""},
      {qvMarkupXHTMLAttr::Shared(), 56, ""},
      {Qv5(0), 6, "\\pard "},
      {Qv5(0), 47, "\\b."},
      {Qv5(0), 37, "\\fn"},
      {Qv5(0), 76, "\\t."},
      {Qv5(0), 5, "\\n.\n"},
      {&qv4, 5, "\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(TextUtf8(cases[i].map->TagToString(static_cast<qvMarkup::MarkupTag>(cases[i].tag))), cases[i].text)
        << "case " << i;
  // The strike words of the last call are in force for every user of the shared map.
  const qvMarkupAttr* shared = Qv5(1);
  EXPECT_EQ(TextUtf8(shared->TagToString(qvMarkup::StrikeOn)), "\\strike.");
  EXPECT_EQ(TextUtf8(shared->TagToString(qvMarkup::StrikeOff)), "\\strike0.");
  // The result is dropped because the call itself clears the strike words, which the pointer
  // fetched earlier then shows. It also leaves strike off for whatever uses the map next.
  Qv5(0);
  EXPECT_EQ(TextUtf8(shared->TagToString(qvMarkup::StrikeOn)), "");
  EXPECT_EQ(TextUtf8(shared->TagToString(qvMarkup::StrikeOff)), "");
}

TEST(MarkupMap, MarkupTests) {
  struct Case {
    const qvMarkupAttr* map;
    const char16_t* text;
    int markup;
  };
  // For the in-line map, empty text and escaped backslashes pass, but an unknown command such as
  // \zz fails. An RTF opening is accepted there after leading spaces and in any case. The RTF map
  // refuses "\\rtf" when it first appears eight characters in. For XHTML the namespace decides, in
  // either kind of quotes and any case, so a bare <p> is not enough.
  const Case cases[] = {
      {qvMarkupRtfAttr::Shared(), u"{\\rtf1 x}", 1},
      {qvMarkupRtfAttr::Shared(), u"12345678\\rtf", 0},
      {Qv5(0), u"", 1},
      {Qv5(0), u"\\b.bold\\b0.", 1},
      {Qv5(0), u"\\group!ymqt_left.", 0},
      {Qv5(0), u"a \\\\ b", 1},
      {Qv5(0), u"  {\\RTF", 1},
      {Qv5(0), u"\\zz.", 0},
      {qvMarkupXHTMLAttr::Shared(), u"<p xmlns='http://www.w3.org/1999/xhtml'>", 1},
      {qvMarkupXHTMLAttr::Shared(), u"<p xmlns=\"HTTP://WWW.W3.ORG/1999/XHTML\">", 1},
      {qvMarkupXHTMLAttr::Shared(), u"<p>", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].map->IsMarkup(cases[i].text), cases[i].markup) << "case " << i;
}

TEST(MarkupMap, CopiesAreTheirOwn) {
  qvMarkupQv4Attr a;
  qvMarkupQv4Attr b(a);
  // AddExact replaces the text that the copy had for this tag. The source map must keep its line
  // feed, so the two cannot share their tables.
  b.AddExact(qvMarkup::Par, u"P");
  EXPECT_EQ(TextUtf8(a.TagToString(qvMarkup::Par)), "\n");
  EXPECT_EQ(TextUtf8(b.TagToString(qvMarkup::Par)), "P");
  EXPECT_EQ(b.StringToTag(u"p"), qvMarkup::Par) << "words without regard to case";
}

}  // namespace
