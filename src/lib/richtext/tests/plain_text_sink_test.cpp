// The plain-text sink: what a reader plays into it as the user reads it.
#include <gtest/gtest.h>

#include "lib/richtext/plain_text_sink.h"
#include "lib/richtext/rtf_in.h"
#include "lib/richtext/testing/call_sink.h"

namespace {

// Plays hand-written RTF through the reader into a sink bound to the caller's string and checks
// that string afterwards: two line feeds for a paragraph mark, one for a line break.
TEST(PlainTextSink, ParagraphsAreSeparatedByTwoLineFeedsAndAttributesLeaveNoText) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1 \\b one\\b0\\par two}", "one\n\ntwo"},
      {"{\\rtf1 \\fs40 a\\tab b\\line c\\par\\par d}", "a\tb\nc\n\n\n\nd"},
      {"{\\rtf1 \\i\\ul\\qc }", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Text put in beforehand shows that constructing the sink empties its target.
    qvString target(u"left over");
    qvTextMkText sink(target);
    EXPECT_TRUE(target.IsEmpty()) << "case " << i;
    const qvString source = TextFromBytes(cases[i].rtf);
    qvTextRtfIn reader(source);
    reader.Setup(&sink);
    reader.Translate();
    EXPECT_EQ(TextUtf8(target), cases[i].text) << "case " << i;
    EXPECT_EQ(sink.SuppressAttributes(), 1) << "case " << i;
  }
}

}  // namespace
