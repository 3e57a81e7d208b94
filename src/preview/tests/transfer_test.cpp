// The transfer's texts: subcommands, the control file, lengths, stored names.
#include <gtest/gtest.h>

#include "preview/transfer.h"

namespace preview {
namespace {

// These tests pin the texts that the two ends of a preview transfer exchange, calling the
// functions directly with no stream between. The first covers the writing side, where a subcommand
// is one byte, a decimal length and a name, and the control file has one value to a line behind
// its letter. The others cover reading: lengths, keys, stored names and the control file taken
// apart. One case passes PreviewControlFile's output to PreviewParseControl, so the two must
// change together.
TEST(PreviewTransfer, SubcommandsAndControlFile) {
  EXPECT_EQ(PreviewSubcommand(0x02, 61, "cfA", "desk"), std::string("\x02") + "61 cfA001desk\n");
  EXPECT_EQ(PreviewSubcommand(0x03, 18446744073709551615ULL, "dfA", "h"),
            std::string("\x03") + "18446744073709551615 dfA001h\n");
  // An empty value keeps its line: S stands alone here, and P does in the next check.
  EXPECT_EQ(PreviewControlFile("desk", "htm", "/out/report.html", "", "ABCDEFGHIJ_12"),
            "Hdesk\nPhtm\nJ/out/report.html\nS\nKABCDEFGHIJ_12\nfdfA001desk\n");
  EXPECT_EQ(PreviewControlFile("desk", "", "noext", "Orders", "ABCDEFGHIJ_12"),
            "Hdesk\nP\nJnoext\nSOrders\nKABCDEFGHIJ_12\nfdfA001desk\n");
  EXPECT_EQ(ShortHostName("desk.example.org"), "desk");
}

// The digits start after the first byte and end at a space or newline. A sign, a letter among them
// or no digit at all gives no value, and 18446744073709551616 is refused instead of wrapping to 0.
TEST(PreviewTransfer, Lengths) {
  struct {
    std::string command;
    std::optional<std::uint64_t> length;
  } cases[] = {
      {"\x02" "61 cfA001h\n", 61},
      {"\x03" "0 dfA001h\n", 0},
      {"\x03" "18446744073709551615 dfA001h\n", 18446744073709551615ULL},
      {"\x03" "18446744073709551616 dfA001h\n", std::nullopt},  // past 64 bits
      {"\x03" "12x dfA\n", std::nullopt},
      {"\x03" "-5 dfA\n", std::nullopt},
      {"\x03" " dfA\n", std::nullopt},
      {"\x03", std::nullopt},
      {"\x02" "4096\n", 4096},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(PreviewParseLength(cases[i].command), cases[i].length) << "case " << i;
}

// A key has 13 characters: the second one here is a character short, and the third has the right
// length but a hyphen.
TEST(PreviewTransfer, KeysAndStoredNames) {
  EXPECT_TRUE(IsValidPreviewKey("ABCdef_012345"));
  EXPECT_FALSE(IsValidPreviewKey("ABCdef_01234"));
  EXPECT_FALSE(IsValidPreviewKey("ABCdef-012345"));
  EXPECT_FALSE(IsValidPreviewKey(""));
  // Both slash and backslash separate directories, whatever the platform. An empty result means
  // that the path gives no usable name; the receiver then stores under a numbered one.
  struct {
    std::string path, stored;
  } cases[] = {
      {"/out/report.html", "report.html"}, {"C:\\jobs\\inv.pdf", "inv.pdf"}, {"mixed/a\\b.txt", "b.txt"},
      {"plain", "plain"},                  {"/out/", ""},                    {"..", ""},
      {"x/.", ""},                         {"x\\..", ""},                    {"", ""},
      {std::string("a\nb"), ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(PreviewStoredName(cases[i].path), cases[i].stored) << "case " << i;
}

// hasKey tells only that a K line was there, while keyMatches compares it with the receiver's own
// key, so a wrong key gives true and false. The extension gains its dot in reading: "htm" comes
// back as ".htm".
TEST(PreviewTransfer, ControlFileRead) {
  const std::string key = "ABCDEFGHIJ_12";
  struct {
    std::string text;
    std::string host, extension, path, source;
    bool hasKey, matches;
  } cases[] = {
      {PreviewControlFile("desk", "htm", "/o/r.html", "Orders", key), "desk", ".htm", "/o/r.html", "Orders", true, true},
      {"Hdesk\nPpdf\nJa.pdf\nS\nKABCDEFGHIJ_13\n", "desk", ".pdf", "a.pdf", "", true, false},
      {"Hdesk\nPpdf\nJa.pdf\n", "desk", ".pdf", "a.pdf", "", false, false},
      // The key is compared case-sensitively, on its first 13 characters.
      {"Habc\nKabcdefghij_12\n", "abc", "", "", "", true, false},
      {"Habc\nKABCDEFGHIJ_12xyz\n", "abc", "", "", "", true, true},
      {"Habc\nKABCDEFGHIJ_1\n", "abc", "", "", "", true, false},
      // An extension that could name another place is not taken.
      {"Hh\nP../x\nKABCDEFGHIJ_12\n", "h", "", "", "", true, true},
      {"Hh\nP/\nKABCDEFGHIJ_12\n", "h", "", "", "", true, true},
      // H counts only as the first line; CR LF lines are read too.
      {"Pps\r\nHlater\r\nKABCDEFGHIJ_12\r\n", "", ".ps", "", "", true, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const PreviewControl c = PreviewParseControl(cases[i].text, key);
    EXPECT_EQ(c.host, cases[i].host) << "case " << i;
    EXPECT_EQ(c.extension, cases[i].extension) << "case " << i;
    EXPECT_EQ(c.path, cases[i].path) << "case " << i;
    EXPECT_EQ(c.source, cases[i].source) << "case " << i;
    EXPECT_EQ(c.hasKey, cases[i].hasKey) << "case " << i;
    EXPECT_EQ(c.keyMatches, cases[i].matches) << "case " << i;
  }
  // Without a key of its own the receiver matches none.
  EXPECT_FALSE(PreviewParseControl("Hh\nK\n", "").keyMatches);
}

}  // namespace
}  // namespace preview
