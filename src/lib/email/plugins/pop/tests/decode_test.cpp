// The transport's decoders and encoders on worked cases.
#include <gtest/gtest.h>

#include "lib/email/plugins/pop/mail_record.h"
#include "lib/email/plugins/pop/mime_decode.h"
#include "lib/email/plugins/pop/smtp_client.h"

namespace {

// The broken input shows the rules: "=" at the very end is dropped, "=4" with one digit left gives
// the byte 4, and "=zz" gives nothing.
TEST(PopDecode, QuotedPrintable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a=3Db", "a=b"}, {"=41=42", "AB"}, {"soft=\r\n=41x", "softAx"}, {"end=", "end"}, {"=4", "\x04"}, {"=zz", ""},
      {"caf=C3=A9", "caf\xC3\xA9"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(qvEmQuotedPrintableDecode(cases[i].in), cases[i].out) << i;
}

TEST(PopDecode, QuotedPrintableRoundTrip) {
  const std::string texts[] = {"plain line\nsecond", "trailing blank \nx", std::string(200, 'a') + "=\t\n", "\xC3\xA9t\xC3\xA9"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    const std::string encoded = qvEmQuotedPrintableEncode(texts[i]);
    // lf is set in the body before the step uses it. Without a further line feed it becomes the
    // size, so at passes the end and the loop stops.
    for (size_t at = 0, lf; at < encoded.size(); at = lf + 1) {
      lf = encoded.find('\n', at);
      if (lf == std::string::npos) lf = encoded.size();
      EXPECT_LE(lf - at, 76u) << i;
      // A blank at a line's end can be lost on the way, so it must be encoded. For an empty first
      // line lf - 1 wraps around to a huge value, and index 0 is read instead.
      EXPECT_NE(encoded[lf - 1 < encoded.size() ? lf - 1 : 0], ' ') << i;
    }
    // The encoder writes LF, while the decoder gets CR LF as it comes from a server and keeps it,
    // so the expected text is converted in the same way.
    std::string crlf;
    for (char c : encoded) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string back = qvEmQuotedPrintableDecode(crlf), want;
    for (char c : texts[i]) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(back, want) << i;
  }
}

TEST(PopDecode, Base64SkipsWhatIsNotInTheAlphabet) {
  EXPECT_EQ(qvEmBase64Decode("QU\r\nJD!!"), "ABC");
  EXPECT_EQ(qvEmBase64Decode("QQ=="), "A");
  // Padding ends the data; the complete group after it is not decoded.
  EXPECT_EQ(qvEmBase64Decode("QQ==QUJD"), "A");
  // A cut-off last group: its leftover bits are dropped, a lone character gives nothing.
  EXPECT_EQ(qvEmBase64Decode("QR"), "A");
  EXPECT_EQ(qvEmBase64Decode("QUJ"), "AB");
  EXPECT_EQ(qvEmBase64Decode("QUJDR"), "ABC");
  EXPECT_EQ(qvEmBase64Decode("*"), "");
  // 57 bytes make 76 characters, exactly one full line, so no break is written. With 58 the break
  // comes at index 76.
  EXPECT_EQ(qvEmBase64Encode(std::string(57, 'x'), true).find('\n'), std::string::npos);
  EXPECT_EQ(qvEmBase64Encode(std::string(58, 'x'), true).find('\n'), 76u);
  EXPECT_EQ(qvEmBase64Encode("AB", false), "QUI=");
}

TEST(PopDecode, UuencodeLines) {
  // The first character of a line is its byte count plus 32: 45 gives "M", 3 gives "#", and a
  // count of 0 is written as a backquote.
  struct Case {
    std::string bytes;
    const char* firstLine;  // of the encoding
  } cases[] = {{"", "`"}, {std::string(45, 'z'), "M"}, {"Cat", "#"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string enc = qvEmUuencode(cases[i].bytes);
    EXPECT_EQ(enc.substr(0, 1), cases[i].firstLine) << i;
    std::string back;
    // Only text that ends in a line feed is decoded, so the encoder has to end its last line with
    // one too.
    for (size_t at = 0, lf; (lf = enc.find('\n', at)) != std::string::npos; at = lf + 1)
      EXPECT_TRUE(qvEmUudecodeLine(enc.substr(at, lf - at), back)) << i;
    EXPECT_EQ(back, cases[i].bytes) << i;
  }
  std::string out;
  // "~" would stand for a count of 94, beyond the 63 that a character can carry. The refused line
  // must also leave out untouched, as the last check shows.
  EXPECT_FALSE(qvEmUudecodeLine("~bad", out));
  EXPECT_TRUE(qvEmUudecodeLine("`", out));
  EXPECT_TRUE(out.empty());
}

TEST(PopDecode, EncodedWords) {
  // A language tag after the character set is ignored. A word with an unknown character set or
  // without its closing "?=" stays as it was written, and an encoded CR LF comes out as a real
  // one.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"=?UTF-8?B?w6l0w6k=?=", "\xC3\xA9t\xC3\xA9"},
      {"a =?utf-8?b?SGk=?= b =?UTF-8?B?Wg==?=", "a Hi b Z"},
      // Q words: "_" a blank, "=XX" a byte; the blank between two words goes.
      {"=?UTF-8?Q?caf=C3=A9?= =?UTF-8?B?SGk=?=", "caf\xC3\xA9Hi"},
      {"=?utf-8?Q?=5Ejob_invoice=0D=0A=5Ejob_evil?=", "^job invoice\r\n^job evil"},
      {"=?iso-8859-1?q?M=FCller?= GmbH", "M\xC3\xBCller GmbH"},
      {"=?utf-8*de?Q?a_b?=", "a b"},
      {"=?no-such-set?B?SGk=?=", "=?no-such-set?B?SGk=?="},
      {"=?UTF-8?B?SGk=", "=?UTF-8?B?SGk="},
      {"plain", "plain"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvString decoded = qvEmDecodeWords(qvEmBytesToText(cases[i].in));
    EXPECT_EQ(qvEmTextToBytes(decoded), cases[i].out) << i;
  }
}

}  // namespace
