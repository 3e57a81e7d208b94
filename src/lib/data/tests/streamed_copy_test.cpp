// Copying a data file record by record (what qvdata convert does where it can): the file
// written is the one the whole tree writes, byte for byte; where the head of the file
// needs the whole tree, nothing is written and the whole tree is read instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/data/tests/data_test_support.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/security.h"

namespace {

// Records begun implicitly and by ^eject, a comment and a global ahead of the fields, a
// field of two lines with flags, a second page, a value line that begins with the prefix
// (read under a switched prefix, so written under one), code page 850 bytes, a 0 in a
// value, group sections, ^inline, and a last record without ^eject.
const char kRecords[] =
    "^comment read first\n"
    "^global TOTAL\n12.50\n"
    "^field NAME\nCaf\x82 M\x81ller\n"
    "^field LINES\nline 1\nline 2\n^fieldflags M P\n"
    "^page 2\n^field TWO\non page 2\n"
    "^eject\n"
    "^prefix !\n!field CMD\n^job Acme\n!prefix ^\n"
    "^field ZERO\nx\0y\n"
    "^field ACCENT\n\xe9t\xe9\n"
    "^eject\n"
    "^group ITEMS\n^field QTY\n3\n^group ITEMS\n^field QTY\n4\n"
    "^inline on\n^field STYLED\n<b>bold</b>\n^inline off\n"
    "^eject\n"
    "^field LAST\nz\n";

// The whole tree read, then written as a copy.
std::string WholeCopy(const std::string& in, const std::string& out, qvDataFileType type) {
  qvDataFile file(Id(in), nullptr);
  file.SaveStructured(0);
  file.SaveCopy(Id(out), type);
  return ReadBytes(out);
}

TEST(DataStreamedCopy, WritesWhatTheWholeTreeWrites) {
  TempDir dir;
  const std::string in = dir.File("in.dat");
  WriteBytes(in, std::string(kRecords, sizeof kRecords - 1));
  for (qvDataFileType type : {kDataFileImplicit, kDataFileExplicit, kDataFileGroups, kDataFileLikeImplicit}) {
    const std::string t = std::to_string(type);
    const std::string whole = WholeCopy(in, dir.File("whole" + t + ".dat"), type);
    qvDataFile file;
    file.SaveStructured(0);
    ASSERT_EQ(file.CopyStreamed(Id(in), Id(dir.File("streamed" + t + ".dat")), type), 1) << t;
    EXPECT_EQ(ReadBytes(dir.File("streamed" + t + ".dat")), whole) << t;
    // What the user runs streams too, and writes the same.
    int ok = 0;
    Shell(Tool("qvdata") + " convert '" + in + "' '" + dir.File("cli" + t + ".dat") + "' --type " + t, &ok);
    ASSERT_TRUE(ok) << t;
    EXPECT_EQ(ReadBytes(dir.File("cli" + t + ".dat")), whole) << t;
    // The copy holds the records, not just a head: the bytes of 850 as read, the 0, the
    // prefix switch around the value that begins with the prefix, the last record.
    for (const std::string& part : {std::string("Caf\x82 M\x81ller"), std::string("x\0y", 3),
                                   std::string("!field CMD\r\n^job Acme\r\n!prefix ^\r\n"),
                                   std::string("\xe9t\xe9"), std::string("z\r\n")})
      EXPECT_NE(whole.find(part), std::string::npos) << t << ": " << whole;
  }
}

// Job files as applications write them: a job card, then a form, records with ^form
// separators between invoices (and one without a form at its head, one whose first
// record follows the card), a symbol set in the head (UTF-8 after a byte-order mark,
// windows-1252, CR LF, values of several lines) stream as well, and write what the whole
// tree writes.
TEST(DataStreamedCopy, JobFilesStreamFromTheirCard) {
  const char* files[] = {
      "^job INVOICE -z1\n^form invoice\n^field a\n1\n^field b\n2\n^form invoice\n^field a\n3\n^field b\n4\n",
      "^job INVOICE\n^field a\n1\n^eject\n^field a\n2\n",
      "^job INVOICE\n^job SECOND\n^form invoice\n^field a\n1\n",
      "^job INVOICE\n",
      "^field a\n1\n^eject\n^form invoice\n^field a\n2\n",
      "^job INVOICE\n^field a\n1\n^form invoice\n^field a\n2\n^form invoice\n^field a\n3\n",
      "^job INVOICE\n^symbolset UTF8\n^form invoice\n^field a\n\xc3\xa9\n^form invoice\n^field a\n2\n",
      "\xef\xbb\xbf^job INVOICE\r\n^symbolset UTF8\r\n^form invoice\r\n^field a\r\nM\xc3\xbcller\r\n^form "
      "invoice\r\n^field a\r\n2\r\n",
      "^job INVOICE\r\n^symbolset WINDOWS-1252\r\n^form invoice\r\n^field a\r\nM\xfcller \x80\r\n^form "
      "invoice\r\n^field notes\r\none\r\ntwo\r\nthree\r\n",
  };
  for (size_t f = 0; f < std::size(files); ++f) {
    for (qvDataFileType type : {kDataFileImplicit, kDataFileExplicit, kDataFileGroups, kDataFileLikeImplicit}) {
      TempDir dir;
      const std::string in = dir.File("in.dat"), t = std::to_string(f) + "/" + std::to_string(type);
      WriteBytes(in, files[f]);
      const std::string whole = WholeCopy(in, dir.File("whole.dat"), type);
      qvDataFile file;
      file.SaveStructured(0);
      ASSERT_EQ(file.CopyStreamed(Id(in), Id(dir.File("streamed.dat")), type), 1) << t;
      EXPECT_EQ(ReadBytes(dir.File("streamed.dat")), whole) << t;
    }
  }
}

// Files whose head the whole tree decides, for the types given: the streamed copy writes
// nothing (not even a temporary stays), and qvdata convert writes what the whole tree
// writes.
TEST(DataStreamedCopy, LeavesToTheWholeTreeWhatOnlyItCanWrite) {
  const struct {
    const char* data;
    std::vector<qvDataFileType> types;
  } cases[] = {
      {"^field a\n1\n^eject\n^symbolset ACP_1252\n^field a\n\xe9\n", {kDataFileImplicit, kDataFileExplicit}},
      {"^field a\n1\n^job -ass UTF-8\n^field a\n2\n", {kDataFileGroups, kDataFileImplicit}},
      {"^field a\n1\n^eject\n^reformat x\n^field a\n2\n", {kDataFileImplicit}},
      {"^field a\n1\n^eject\n^fax 0123 Office\n^field a\n2\n", {kDataFileLikeImplicit}},
      {"^field a\n1\n^eject\n^field QV_JOB_CARD\n-acp 2\n", {kDataFileGroups}},
      {"^field a\n1\n^eject\n^field QV_USER_CARD\nfrom the field\n", {kDataFileGroups}},
      {"^field a\n1\n^eject\n^Draft 2\n^field a\n2\n", {kDataFileExplicit}},
      {"^formset invoice.fst\n^form one\n^field a\n1\n", {kDataFileImplicit}},
      {"<?xml version=\"1.0\"?><data><record><a>1</a></record></data>\n", {kDataFileImplicit}},
  };
  for (const auto& c : cases) {
    for (qvDataFileType type : c.types) {
      TempDir dir;
      const std::string in = dir.File("in.dat"), out = dir.File("out.dat");
      WriteBytes(in, c.data);
      qvDataFile file;
      file.SaveStructured(0);
      EXPECT_EQ(file.CopyStreamed(Id(in), Id(out), type), 0) << c.data << type;
      EXPECT_EQ(Shell("ls -A '" + dir.path() + "'"), "in.dat\n") << c.data << type;
      int ok = 0;
      Shell(Tool("qvdata") + " convert '" + in + "' '" + out + "' --type " + std::to_string(type), &ok);
      ASSERT_TRUE(ok) << c.data << type;
      EXPECT_EQ(ReadBytes(out), WholeCopy(in, dir.File("whole.dat"), type)) << c.data << type;
    }
  }
  // A type that is not written as lines, or as a compound document, is never streamed.
  TempDir dir;
  WriteBytes(dir.File("in.dat"), kRecords);
  for (qvDataFileType type : {kDataFileArchive, kDataFileXML, kDataFileXMLOneSubform, kDataFileExplicit}) {
    qvDataFile file;  // saved structured, as a data file is unless told otherwise
    EXPECT_EQ(file.CopyStreamed(Id(dir.File("in.dat")), Id(dir.File("out.dat")), type), 0) << type;
  }
  EXPECT_EQ(Shell("ls -A '" + dir.path() + "'"), "in.dat\n");
}

// A record the type cannot write fails the copy as it fails the whole tree's, and leaves
// no file.
TEST(DataStreamedCopy, AnErrorLeavesNoFile) {
  TempDir dir;
  const std::string in = dir.File("in.dat");
  WriteBytes(in, "^field a\n1\n^eject\n^field b\nends ` here\n^eject\n^field c\n3\n");
  qvDataFile file;
  file.SaveStructured(0);
  const std::vector<int> raised = RaisedIds([&] { file.CopyStreamed(Id(in), Id(dir.File("out.dat")), kDataFileImplicit); });
  EXPECT_EQ(raised, RaisedIds([&] { WholeCopy(in, dir.File("whole.dat"), kDataFileImplicit); }));
  EXPECT_FALSE(raised.empty());
  EXPECT_EQ(Shell("ls -A '" + dir.path() + "'"), "in.dat\n");
}

}  // namespace
