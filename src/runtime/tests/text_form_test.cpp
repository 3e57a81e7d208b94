/*
 * Checks how the form of a text is told from its first bytes and how the text then becomes UTF-8
 * with line feeds. The cases are tables of raw bytes, run first through SniffTextHead alone, then
 * through NormalizedText and the two piecewise converters, and last through a real stream with
 * NormalizedTextCopy. The head found by sniffing steers the later steps, so a wrong head shows up
 * in all three tests.
 */
#include "runtime/text_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/fileutil.h"

namespace {

using namespace std::string_literals;

TEST(TextForm, TheHeadSaysTheEncodingAndTheLineEnds) {
  struct Case {
    std::string head;
    TextEncoding encoding;
    std::size_t mark;
    bool crLines;
  } cases[] = {
      {"^job invoice\n", TextEncoding::kBytes, 0, false},
      {"^job invoice\r\n^field A\r\n", TextEncoding::kBytes, 0, false},
      {"^job invoice\r^field A\r", TextEncoding::kBytes, 0, true},
      {"\xEF\xBB\xBF^job\n", TextEncoding::kUtf8, 3, false},
      {"\xEF\xBB\xBF^job\r", TextEncoding::kUtf8, 3, true},
      {"\xFF\xFE^\0j\0\n\0"s, TextEncoding::kUtf16LE, 2, false},
      {"\xFE\xFF\0^\0j\0\r"s, TextEncoding::kUtf16BE, 2, true},
      {"<\0?\0x\0m\0l\0"s, TextEncoding::kUtf16LE, 0, false},
      {"\0<\0?\0x\0m\0l"s, TextEncoding::kUtf16BE, 0, false},
      {"\xEF\xBB", TextEncoding::kBytes, 0, false},  // a mark cut short is no mark
      {"", TextEncoding::kBytes, 0, false},
  };
  // The index names the failing case, since many heads hold zero or unprintable bytes.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TextHead t = SniffTextHead(cases[i].head);
    EXPECT_EQ(t.encoding, cases[i].encoding) << "case " << i;
    EXPECT_EQ(t.markLength, cases[i].mark) << "case " << i;
    EXPECT_EQ(t.crLines, cases[i].crLines) << "case " << i;
  }
}

// Every split of the bytes into two pieces gives the same text: units, surrogate pairs and
// CR LF pairs are joined across the cut.
TEST(TextForm, TextIsTheSameWhereverItIsCut) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"\xFF\xFE" "M\0\xFC\0" "\x13\x20\xAC\x20\n\0"s, "M\xC3\xBC\xE2\x80\x93\xE2\x82\xAC\n"},
      {"\xFE\xFF\xD8\x3D\xDE\x00\0\r"s, "\xF0\x9F\x98\x80\r"},          // U+1F600 and a lone CR, cr lines
      {"\xFF\xFE\x00\xD8" "A\0"s, "\xEF\xBF\xBD" "A"},                 // a lone high surrogate
      {"\xFF\xFE" "A\0B"s, "A\xEF\xBF\xBD"},                           // an odd byte at the end
      {"a\rb\rc\r", "a\nb\nc\n"},
      {"\xEF\xBB\xBF" "a\rb\r", "a\nb\n"},
      {"\xEF\xBB\xBF" "a\r\nb\r\n", "a\r\nb\r\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const TextHead head = SniffTextHead(c.bytes);
    std::string expected = c.text;
    // For UTF-16 rows the table holds the decoded text before line ends are changed, because the
    // decoder is compared with it below. The emoji row thus ends in CR there and in LF here. Rows
    // of plain bytes already hold LF and pass through unchanged.
    if (head.crLines) {  // what the whole text gives
      expected.clear();
      CrLineEnds cr;
      cr.Feed(c.text, expected);
      cr.Finish(expected);
    }
    EXPECT_EQ(NormalizedText(c.bytes), expected) << "case " << i;
    if (!IsUtf16(head.encoding)) continue;
    // The decoder does not drop a mark itself, so it must be fed from behind it.
    const std::string body = c.bytes.substr(head.markLength);
    // Cuts at 0 and at the full size are included, so an empty piece on either side must change
    // nothing.
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
      Utf16Decoder d(head.encoding == TextEncoding::kUtf16LE);
      std::string out;
      d.Feed(body.substr(0, cut), out);
      d.Feed(body.substr(cut), out);
      d.Finish(out);
      EXPECT_EQ(out, c.text) << "case " << i << " cut " << cut;
    }
  }
  // A cut at 2 parts the CR from its LF, and the pair must still survive. The last CR has no byte
  // after it and comes out only through Finish.
  const std::string crlf = "a\r\nb\rc\r";
  for (std::size_t cut = 0; cut <= crlf.size(); ++cut) {
    CrLineEnds cr;
    std::string out;
    cr.Feed(crlf.substr(0, cut), out);
    cr.Feed(crlf.substr(cut), out);
    cr.Finish(out);
    EXPECT_EQ(out, "a\r\nb\nc\n") << "cut " << cut;
  }
}

TEST(TextForm, AFileIsCopiedAsUtf8WithLineFeeds) {
  struct Case {
    std::string bytes;
    std::string copy;
    bool xml;
  } cases[] = {
      {"\xFF\xFE^\0j\0o\0b\0\r\0\n\0\xFC\0"s, "^job\r\n\xC3\xBC", false},
      {"\xFE\xFF\0<\0?\0x\0m\0l\0\r"s, "<?xml\n", true},
      {"<\0?\0X\0M\0L\0"s, "<?XML", true},
      {"\xEF\xBB\xBF<?xml\r", "<?xml\n", true},
      {"\xFF\xFE<\0!\0"s, "<!", false},
      {"a\rb", "a\nb", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    std::fwrite(cases[i].bytes.data(), 1, cases[i].bytes.size(), in);
    EXPECT_EQ(IsXMLFile(in), cases[i].xml) << "case " << i;
    char head[64];
    // The head has to be read from byte 0, or the mark would be missed.
    std::rewind(in);
    const TextHead form = SniffTextHead(std::string_view(head, std::fread(head, 1, sizeof head, in)));
    // The copy comes back rewound, so it is read below without a seek.
    std::FILE* copy = NormalizedTextCopy(in, form);
    ASSERT_NE(copy, nullptr) << "case " << i;
    std::string got(64, '\0');
    got.resize(std::fread(got.data(), 1, got.size(), copy));
    EXPECT_EQ(got, cases[i].copy) << "case " << i;
    // The copy is a stream of its own, and the caller closes both.
    std::fclose(copy);
    std::fclose(in);
  }
}

}  // namespace
