// The MIME reader and the plain reader on whole messages.
#include "lib/email/plugins/pop/mime_part.h"
#include "lib/email/plugins/pop/tests/pop_test_support.h"

namespace {

// Reads a message as a retrieval does: headers, then the body by the header block.
qvEmMailRecord Read(const std::string& message, std::size_t maxAttachment = 1u << 20) {
  const std::size_t split = message.find("\r\n\r\n");
  const std::string header = message.substr(0, split + 2), body = message.substr(split + 4);
  qvEmMailRecord record;
  record.ParseHeaders(header);
  qvEmMimePart top;
  if (top.Read(header))
    top.Process(body, record, maxAttachment);
  else
    qvEmReadPlainBody(body, record, maxAttachment);
  return record;
}

TEST(PopMime, TextHtmlAndBase64Attachment) {
  const std::string m =
      "Subject: parts\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"XX\"\r\n\r\n"
      "preamble\r\n--XX\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "a=3Db=\r\n=41=42\r\n--XX\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--XX\r\n"
      "Content-Type: application/pdf; name=\"inv.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "JVBERi0x\r\nLjQK\r\n--XX--\r\nepilogue\r\n";
  const qvEmMailRecord r = Read(m);
  EXPECT_EQ(Text(r.text), "a=bAB");  // the CR LF before a delimiter is the delimiter's
  ASSERT_EQ(r.attachments.size(), 1u);
  EXPECT_EQ(Text(r.attachments[0].name), "inv.pdf");
  EXPECT_EQ(r.attachments[0].contents, "%PDF-1.4\n");
}

TEST(PopMime, NestedMultipartWithoutPreambleAndUnquotedBoundary) {
  const std::string m =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=outer\r\n\r\n--outer\r\n"
      "Content-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n--inner\r\nContent-Type: text/plain\r\n\r\n"
      "text\r\n--inner\r\nContent-Type: text/html\r\n\r\n<b>x</b>\r\n--inner--\r\n--outer\r\n"
      "Content-Type: text/plain; name=\"notes.txt\"\r\nContent-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n"
      "line 1\r\nline 2\r\n--outer--\r\n";
  const qvEmMailRecord r = Read(m);
  EXPECT_EQ(Text(r.text), "text");
  ASSERT_EQ(r.attachments.size(), 1u);
  EXPECT_EQ(Text(r.attachments[0].name), "notes.txt");
  EXPECT_EQ(r.attachments[0].contents, "line 1\nline 2");
}

TEST(PopMime, PlainBodyWithUuencodedBlocks) {
  struct Case {
    const char* block;
    size_t attachments;
  } cases[] = {{"begin 644 report.txt\r\n#0V%T\r\n`\r\nend\r\n", 1}, {"begin 644 report.txt\r\n~0V%T\r\n`\r\nend\r\n", 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const qvEmMailRecord r = Read(std::string("Subject: plain\r\n\r\nbefore\r\n") + cases[i].block + "after\r\n");
    EXPECT_EQ(Text(r.text), "before\nafter\n") << i;
    ASSERT_EQ(r.attachments.size(), cases[i].attachments) << i;
    if (cases[i].attachments) {
      EXPECT_EQ(Text(r.attachments[0].name), "report.txt");
      EXPECT_EQ(r.attachments[0].contents, "Cat");
    }
  }
}

TEST(PopMime, HostileBodiesGiveMessages) {
  std::string deep = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=a\r\n\r\n";
  for (int i = 0; i < 40; ++i)
    deep += "--" + std::string(i ? "b" + std::to_string(i - 1) : "a") + "\r\nContent-Type: multipart/mixed; boundary=b" +
            std::to_string(i) + "\r\n\r\n";
  for (int i = 39; i >= 0; --i) deep += "\r\n--b" + std::to_string(i) + "--";
  deep += "\r\n--a--\r\n";
  struct Case {
    std::string message;
    uint16_t id;
  } cases[] = {
      {deep, 26966},
      {"MIME-Version: 1.0\r\nContent-Type: application/zip; name=\"z\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           std::string(4000, 'A') + "\r\n",
       26964},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\nContent-Type: text/plain\r\n\r\n"
       "never closed\r\n",
       0},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Raised([&] { Read(cases[i].message, 1000); }).first, cases[i].id) << i;
}

}  // namespace
