// The SMTP message writer: the Date line, the Subject line and both layouts.
#include <cstdlib>

#include "lib/core/charconv.h"

#include "lib/email/plugins/pop/mime_decode.h"
#include "lib/email/plugins/pop/smtp_client.h"
#include "lib/email/plugins/pop/tests/pop_test_support.h"

namespace {

// 5 March 2002, 14:07:09 UTC.
constexpr std::time_t kMarch2002 = 1015337229;

// Without a usable offset the writer falls back to UTC: a null zone, a string of digits and the
// name UT give the same +0000 line. A numeric offset also moves the printed clock, so -0930 turns
// 14:07 into 04:37.
TEST(PopWriter, DateLine) {
  struct Case {
    const char* zone;
    const char* text;
  } cases[] = {{nullptr, "Tue, 05 Mar 2002 14:07:09 +0000"},
               {"0123456789", "Tue, 05 Mar 2002 14:07:09 +0000"},
               {"UT", "Tue, 05 Mar 2002 14:07:09 +0000"},
               {"+0100", "Tue, 05 Mar 2002 15:07:09 +0100"},
               {"-0930", "Tue, 05 Mar 2002 04:37:09 -0930"}};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(qvEmDateText(kMarch2002, cases[i].zone), cases[i].text) << i;
}

TEST(PopWriter, SubjectLine) {
  // The expected character set comes from the converter's default, so the test follows that
  // setting and names no charset itself.
  const std::string iso = qvEmTextToBytes(qvCharConverter::Default()->ISOCodePage());
  struct Case {
    const char16_t* subject;
    // A tab forces encoding although it is ASCII; an empty subject stays an empty line.
    bool encoded;
  } cases[] = {{u"Invoice 42", false}, {u"Caf\u00e9", true}, {u"a\tb", true}, {u"", false}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string line = qvEmSubjectText(qvString(cases[i].subject));
    if (!cases[i].encoded) {
      EXPECT_EQ(line, qvEmTextToBytes(qvString(cases[i].subject))) << i;
      continue;
    }
    // rfind with position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(line.rfind("=?" + iso + "?B?", 0), 0u) << i << ": " << line;
    EXPECT_EQ(qvEmTextToBytes(qvEmDecodeWords(qvEmBytesToText(line))), qvEmTextToBytes(qvString(cases[i].subject))) << i;
  }
}

TEST(PopWriter, Layouts) {
  qvEmMailRecord m;
  m.sender = "a@x";
  m.subject = "s";
  m.to.push_back(qvString("t@x"));
  m.bcc.push_back(qvString("hidden@x"));
  m.text = "hello";
  // The second argument picks the layout: 1 for MIME, 0 for the plain one with uuencoded files.
  const std::string mimeNoFiles = qvEmMessageText(m, 1, kMarch2002);
  EXPECT_NE(mimeNoFiles.find("MIME-Version: 1.0\nContent-Type: text/plain;"), std::string::npos);
  EXPECT_EQ(mimeNoFiles.find("multipart"), std::string::npos);
  EXPECT_EQ(mimeNoFiles.find("boundary"), std::string::npos);
  EXPECT_NE(mimeNoFiles.find("Content-Transfer-Encoding: 7bit"), std::string::npos);
  // A Bcc address in the message text would show the hidden recipient to the others.
  EXPECT_EQ(mimeNoFiles.find("hidden"), std::string::npos);
  EXPECT_NE(mimeNoFiles.find("Date: Tue, 05 Mar 2002 14:07:09 +0000\n"), std::string::npos);
  m.text = "caf\xC3\xA9";
  EXPECT_NE(qvEmMessageText(m, 1, kMarch2002).find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
  // Pure ASCII, but one character over the 998 that a mail line may hold, so 7bit no longer fits.
  m.text = std::string(999, 'a').c_str();
  EXPECT_NE(qvEmMessageText(m, 1, kMarch2002).find("quoted-printable"), std::string::npos);
  m.text = "hello";
  m.attachments.push_back(qvEmMailAttachment{qvString("empty.bin"), std::string(), {}});
  m.attachments.push_back(qvEmMailAttachment{qvString("x45.bin"), std::string(45, 'q'), {}});
  const std::string plain = qvEmMessageText(m, 0, kMarch2002);
  // The empty file shrinks to the zero-length line, a lone backquote, before its end. The 45 bytes
  // fill one uuencoded line whose length character is 32 + 45 = 77, the letter M.
  EXPECT_NE(plain.find("\n\nhello\nbegin 600 empty.bin\n`\nend\nbegin 600 x45.bin\nM"), std::string::npos) << plain;
  const std::string mime = qvEmMessageText(m, 1, kMarch2002);
  // The boundary ends in the time passed in, which makes it predictable here.
  EXPECT_NE(mime.find("boundary=\"----=_NextPart_000_1015337229\""), std::string::npos);
  EXPECT_NE(mime.find("filename=\"x45.bin\""), std::string::npos);
  EXPECT_NE(mime.find("\n------=_NextPart_000_1015337229--\n"), std::string::npos);
}

// Long subjects fold: plain words before a blank within 78 characters a line, other text
// as encoded words of at most 75 characters; either way the reader's unfolding and
// decoding give the subject back.
TEST(PopWriter, LongSubjectsFold) {
  // 200 letters without a blank offer no place to fold, so this subject can't stay plain.
  std::string ascii, wide, word(200, 'x');
  for (int i = 0; ascii.size() < 1207; ++i) ascii += (i ? " " : "") + std::string("Rechnung-") + std::to_string(i);
  // Mixing two-byte and three-byte characters keeps character ends from falling at a steady step.
  for (int i = 0; i < 719; ++i) wide += i % 3 ? "\xC3\xBC" : "\xE2\x82\xAC";
  // The last subject merely resembles an encoded word and must come back literally, not decoded.
  const std::string cases[] = {ascii, wide, word, "=?utf-8?B?not-a-word?= but looks like one"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The header name is included because its 9 characters count towards the first line's 78.
    const std::string line = "Subject: " + qvEmSubjectText(qvEmBytesToText(cases[i]));
    size_t at = 0;
    for (size_t end; at <= line.size(); at = end + 1) {
      end = line.find('\n', at);
      if (end == std::string::npos) end = line.size();
      EXPECT_LE(end - at, 78u) << i << ": " << line.substr(at, end - at);
      // A continuation without the leading blank would be read as a new header.
      if (at > 0) {
        EXPECT_EQ(line[at], ' ') << i;
      }
    }
    for (size_t w = line.find("=?"); w != std::string::npos; w = line.find("=?", w + 2)) {
      // Skips the question marks after the charset and the encoding letter first; otherwise the
      // second one, followed by a payload starting with an equals sign, would pass for the end.
      const size_t close = line.find("?=", line.find('?', line.find('?', w + 2) + 1) + 1);
      EXPECT_LE(close + 2 - w, 75u) << i;
      w = close;
    }
    qvEmMailRecord r;
    r.ParseHeaders(qvEmUnfold(line + "\n"));
    EXPECT_EQ(qvEmTextToBytes(r.subject), cases[i]) << i;
  }
}

}  // namespace
