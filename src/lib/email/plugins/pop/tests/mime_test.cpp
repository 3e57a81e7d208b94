// The MIME reader and the plain reader on whole messages.
#include <utility>
#include <vector>

#include "lib/email/plugins/pop/mime_part.h"
#include "lib/email/plugins/pop/tests/pop_test_support.h"

namespace {

// Reads a message as a retrieval does: headers, then the body by the header block.
qvEmMailRecord Read(const std::string& message, std::size_t maxAttachment = 1u << 20) {
  // The message needs an empty line, because both offsets count from it. The header keeps the CR
  // LF of its last line, and the body starts right after the empty line.
  const std::size_t split = message.find("\r\n\r\n");
  const std::string header = message.substr(0, split + 2), body = message.substr(split + 4);
  qvEmMailRecord record;
  record.ParseHeaders(header);
  qvEmMimePart top;
  // The header decides which reader gets the body: the MIME parts if Read accepts it, otherwise
  // the plain reader, which looks for uuencoded blocks. Both fill the same record and get the same
  // limit for attachments.
  if (top.Read(header))
    top.Process(body, record, maxAttachment);
  else
    qvEmReadPlainBody(body, record, maxAttachment);
  return record;
}

// The preamble, the epilogue and the HTML part leave no trace in the record. The soft line break
// joins "a=b" and "AB", and the base64 text is decoded across its line break: 12 characters give 9
// bytes.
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

// The body begins directly with the delimiter, with no preamble or line break before it. The text
// comes from the inner multipart. The text attachment gets LF for CR LF, and its last line has no
// line end because that one belongs to the delimiter.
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
  // The blocks differ only in the count character: "#" stands for 3 bytes, "Cat", while "~" is out
  // of range. The bad block gives no attachment, yet its lines do not turn up in the text either.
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
  // Forty multiparts, each inside the one before, in an outermost one with boundary "a". The first
  // turn opens "--a" and announces b0, the next opens "--b0" and announces b1, and so on to b39.
  std::string deep = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=a\r\n\r\n";
  for (int i = 0; i < 40; ++i)
    deep += "--" + std::string(i ? "b" + std::to_string(i - 1) : "a") + "\r\nContent-Type: multipart/mixed; boundary=b" +
            std::to_string(i) + "\r\n\r\n";
  // All of them are closed again from the inside out, so that only the depth is left as a reason
  // to refuse the message.
  for (int i = 39; i >= 0; --i) deep += "\r\n--b" + std::to_string(i) + "--";
  deep += "\r\n--a--\r\n";
  // The 4000 base64 characters decode to 3000 bytes, three times the limit of 1000 that the loop
  // passes. An id of 0 means that no message is raised: a missing closing delimiter alone does not
  // stop the reading.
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

// Names and parts as Python's email, mutt and cut or forwarded messages write them: every
// attachment arrives with its name and bytes.
TEST(PopMime, AttachmentsByEveryWriterAreTaken) {
  const std::string pdf = "JVBERi0xLjQK";  // "%PDF-1.4\n"
  // In the continued RFC 2231 name the character set stands only in piece 0 but holds for the
  // whole name. Pieces marked with a star at the end are percent-encoded, while piece 2 has no
  // such star and is taken as it is.
  struct Case {
    // Names the case in the output of a failed check.
    const char* what;
    std::string message;
    // Name and bytes of each attachment, in the order of the parts. The names are compared after
    // decoding, in UTF-8, and the disposition "inline" must not keep a named part from being an
    // attachment.
    std::vector<std::pair<std::string, std::string>> attachments;
    // The text expected beside the attachments, empty if the message has no text part. In the
    // plain layout the quoted-printable encoding is undone first and the uuencoded block is then
    // taken out, which leaves only the greeting line.
    std::string text;
  } cases[] = {
      {"RFC 2231 name",
       "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
       "hi\r\n--b\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n"
       "Content-Disposition: attachment;\r\n filename*=utf-8''Lieferschein%20Nr.%205%20%E2%80%93%20M%C3%BCller.pdf\r\n\r\n" +
           pdf + "\r\n--b--\r\n",
       {{"Lieferschein Nr. 5 \xE2\x80\x93 M\xC3\xBCller.pdf", "%PDF-1.4\n"}},
       "hi"},
      {"RFC 2231 continued name",
       "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
       "Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n"
       " filename*0*=utf-8''Lieferschein%20Nr.%205%20%E2%80%93;\r\n filename*1*=%20M%C3%BCller;\r\n filename*2=.pdf\r\n\r\n" +
           pdf + "\r\n--b--\r\n",
       {{"Lieferschein Nr. 5 \xE2\x80\x93 M\xC3\xBCller.pdf", "%PDF-1.4\n"}},
       ""},
      {"encoded-word name",
       "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: application/pdf; name=\"=?utf-8?Q?M=C3=BCller.pdf?=\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           pdf + "\r\n--b--\r\n",
       {{"M\xC3\xBCller.pdf", "%PDF-1.4\n"}},
       ""},
      {"mutt -a: inline disposition on the multipart",
       "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"ZZ\"\r\nContent-Disposition: inline\r\n\r\n"
       "--ZZ\r\nContent-Type: text/plain; charset=us-ascii\r\nContent-Disposition: inline\r\n\r\norder\r\n"
       "--ZZ\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"inv.dat\"\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nXmZpZWxkIGEK\r\n"
       "--ZZ\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"n.pdf\"\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\n" +
           pdf + "\r\n--ZZ--\r\n",
       {{"inv.dat", "^field a\n"}, {"n.pdf", "%PDF-1.4\n"}},
       "order"},
      {"the plain layout with its character set: one text part with uuencoded blocks",
       "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "Gr=C3=BC=C3=9Fe\r\nbegin 600 report.txt\r\n#0V%T\r\n`\r\nend\r\n",
       {{"report.txt", "Cat"}},
       "Gr\xC3\xBC\xC3\x9F" "e\n"},
      {"inline disposition of a named attachment",
       "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: application/pdf; name=\"x.pdf\"\r\nContent-Disposition: inline\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           pdf + "\r\n--b--\r\n",
       {{"x.pdf", "%PDF-1.4\n"}},
       ""},
  };
  for (const Case& c : cases) {
    const qvEmMailRecord r = Read(c.message);
    // Every part has to be accepted; an entry here would mean that an attachment is missing
    // although the rest arrived.
    EXPECT_TRUE(r.refused.empty()) << c.what << ": " << (r.refused.empty() ? "" : r.refused[0]);
    EXPECT_EQ(Text(r.text), c.text) << c.what;
    // An ASSERT, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(r.attachments.size(), c.attachments.size()) << c.what;
    for (size_t i = 0; i < c.attachments.size(); ++i) {
      EXPECT_EQ(Text(r.attachments[i].name), c.attachments[i].first) << c.what;
      EXPECT_EQ(r.attachments[i].contents, c.attachments[i].second) << c.what;
    }
  }
}

// A part that cannot be taken is named with why; the message is then not taken.
TEST(PopMime, PartsThatCannotBeTakenAreNamed) {
  // A missing closing boundary is enough to refuse a part, even if its content looks complete.
  // Where the content shows the cut as well, the reason says so: 23 base64 characters are five
  // groups of four and three left over.
  struct Case {
    std::string message;
    // The whole expected line. It begins with the place of the part, counted from 1 with a dot for
    // each level, so "body 2.1" is the first part inside the second one. The name follows in
    // brackets if the part has one, and "the message" stands for the outermost level.
    const char* named;
  } cases[] = {
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: application/pdf; name=\"x.pdf\"\r\nContent-Transfer-Encoding: x-uuencode\r\n\r\nbegin\r\n--b--\r\n",
       "body 1 (x.pdf): the transfer encoding x-uuencode is not known"},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nx\r\n",
       "the message: a multipart without a boundary"},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\nno delimiter at all\r\n",
       "the message: no part of the multipart is there"},
      // Cut messages: the last part without its closing delimiter and with its base64 text
      // ending inside a group of four, or with fewer bytes than its size= says.
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: application/octet-stream; name=\"x.dat\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
       "XmZpZWxkIFgKeXl5\r\neXl5eXl",
       "body 1 (x.dat): it is cut off: the closing boundary is missing and its base64 text ends inside a group of "
       "four characters"},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
       "body\r\n--b\r\nContent-Type: multipart/mixed; boundary=c\r\n\r\n--c\r\n"
       "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"n.pdf\"; size=300\r\n\r\n"
       "%PDF-1.4 only the start\r\n",
       "body 2.1 (n.pdf): it is cut off: the closing boundary is missing and it holds 23 of the 300 bytes its size= "
       "gives"},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nXmZpZWxkIG",
       "body 1: it is cut off: the closing boundary is missing and its base64 text ends inside a group of four "
       "characters"},
      // Cut where nothing in the part shows it: at a line end after whole groups of four,
      // after the padding, with all of its size=, or right after a delimiter line.
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
       "see attached\r\n--b\r\nContent-Type: application/octet-stream; name=\"x.dat\"\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nXmZpZWxkIFgKeXl5\r\n",
       "body 2 (x.dat): it is cut off: the closing boundary is missing"},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: application/octet-stream; name=\"x.dat\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
       "XmZpZWxkIFgKeQ==\r\n",
       "body 1 (x.dat): it is cut off: the closing boundary is missing"},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"n.pdf\"; size=8\r\n\r\n"
       "%PDF-1.4\r\n",
       "body 1 (n.pdf): it is cut off: the closing boundary is missing"},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: application/octet-stream; name=\"x.dat\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
       "XmZpZWxkIFgKeQ==\r\n--b\r\n",
       "body 2: it is cut off: the closing boundary is missing"},
      // A nested multipart that closes inside an outer one that does not.
      {"MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: multipart/alternative; boundary=c\r\n\r\n--c\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
       "--c--\r\n",
       "body 1: it is cut off: the closing boundary is missing"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const qvEmMailRecord r = Read(c.message);
    // Exactly one entry: the cut is reported once, for the part where it happened, and not again
    // for the multiparts around it. The ASSERT also guards refused[0].
    ASSERT_EQ(r.refused.size(), 1u) << i << ": " << c.named;
    EXPECT_EQ(r.refused[0], c.named) << i;
  }
  // Closed, a part is whole.
  const qvEmMailRecord r = Read(
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
      "Content-Type: application/octet-stream; name=\"x.dat\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "XmZpZWxkIFgKeXl5\r\neXl5eXl\r\n--b--\r\n");
  EXPECT_TRUE(r.refused.empty()) << (r.refused.empty() ? "" : r.refused[0]);
  EXPECT_EQ(r.attachments.size(), 1u);
}

// Text is decoded from its transfer encoding and character set; text attachments get LF.
TEST(PopMime, TextIsDecodedToTheProcessCodePage) {
  // Line ends differ by use: the message text keeps the CR LF it was sent with, while the text
  // attachment gets LF. The base64 text holds plain LF inside its encoding and keeps that. A
  // Latin-1 byte FC becomes the two bytes C3 BC.
  struct Case {
    const char* what;
    std::string message;
    std::string text;
    // Contents of the single attachment expected.
    std::string attachment;
  } cases[] = {
      {"base64 text", "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                      "XmZpZWxkIG5hbWUKTcO8bGxlcgo=\r\n",
       "^field name\nM\xC3\xBCller\n", ""},
      {"Latin-1 text", "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=\"iso-8859-1\"\r\n"
                       "Content-Transfer-Encoding: 8bit\r\n\r\nM\xFCller\r\n",
       "M\xC3\xBCller\r\n", ""},
      {"quoted-printable Latin-1", "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n\r\nM=FCller\r\n",
       "M\xC3\xBCller\r\n", ""},
      {"quoted-printable text attachment",
       "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
       "Content-Type: text/plain; name=\"a.dat\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
       "^field a\r\nx=3Dy\r\n--b--\r\n",
       "", "^field a\nx=y"},
  };
  for (const Case& c : cases) {
    const qvEmMailRecord r = Read(c.message);
    EXPECT_EQ(Text(r.text), c.text) << c.what;
    // An empty value skips the check; it does not assert that there is no attachment.
    if (!c.attachment.empty()) {
      ASSERT_EQ(r.attachments.size(), 1u) << c.what;
      EXPECT_EQ(r.attachments[0].contents, c.attachment) << c.what;
    }
  }
}

// Folding undone as RFC 5322 says: the line break and the white space after it become one
// blank.
TEST(PopMime, FoldedSubjectsBecomeOneLine) {
  // The second header has three blanks, a tab and a blank after its line break, and all of them
  // become one blank. In the third the blank between two encoded words is dropped, so the one
  // before "-z2" comes from the "_" inside the second word.
  struct Case {
    const char* header;
    const char* subject;
  } cases[] = {
      {"Subject: ^job invoice\r\n\t-z1\r\n", "^job invoice -z1"},
      {"Subject: ^job invoice\r\n   \t -z1\r\n", "^job invoice -z1"},
      {"Subject: =?utf-8?Q?=5Ejob_invoice?=\r\n =?utf-8?Q?_-z2?=\r\n", "^job invoice -z2"},
  };
  for (const Case& c : cases) {
    qvEmMailRecord r;
    // Unfolding comes first, so that ParseHeaders gets the whole subject on one line.
    r.ParseHeaders(qvEmUnfold(c.header));
    EXPECT_EQ(Text(r.subject), c.subject) << c.header;
  }
}

}  // namespace
