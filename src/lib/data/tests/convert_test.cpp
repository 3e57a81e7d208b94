// qvdata convert as a user runs it on job files: what type 4 writes is the file read (its
// line ends aside), prints as the file read with the real qvmerge, and a type that cannot
// hold a line of the data refuses the file, naming the line.
#include <gtest/gtest.h>

#include <string>

#include "lib/data/tests/data_test_support.h"

namespace convert_test {

std::string CrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// What qvmerge makes of the data with the demo's invoice form: its response file (status,
// message, pages), then the pages as pdftotext reads them. Every print goes to one name.
std::string Printed(const TempDir& dir, const std::string& data) {
  Shell("cd '" + dir.path() + "' && rm -f print.pdf print.rsp && timeout 120 " + Tool("qvmerge") + " invoice " + data +
        ".dat -afp" + dir.path() + "/ -zprint.pdf -arxprint.rsp -allprint.log >/dev/null 2>&1");
  std::string printed = ReadBytes(dir.File("print.rsp"));
  if (!ReadBytes(dir.File("print.pdf")).empty()) {
    printed += Shell("pdfinfo '" + dir.File("print.pdf") + "' | grep '^Pages:'");
    printed += Shell("pdftotext -layout '" + dir.File("print.pdf") + "' -");
  }
  return printed;
}

// Job files as applications write them: the first record right after the card or after a
// form of its own, a form that does not exist, a form between invoices, a symbol set, a
// reformat line, a value of two lines, a UTF-8 mark, CR LF, windows-1252. Type 4 writes
// every line as it stands and nothing more, and qvmerge prints the copy as it prints the
// file (a missing form named in both).
TEST(DataConvert, TypeFourKeepsEveryLineAndPrintsAsTheFile) {
  const struct {
    const char* data;
    const char* printedHas;  // in what qvmerge makes of the file
    const char* written;     // what type 4 writes when it is not the data with CR LF
  } cases[] = {
      {"^job invoice\n^form nosuchform\n^field CUSTOMER\nFirst customer\n^form invoice\n^field CUSTOMER\nSecond "
       "customer\n",
       "nosuchform.mdf", nullptr},
      {"^job invoice\n^field CUSTOMER\nFirst customer\n^form invoice\n^field CUSTOMER\nSecond customer\n^form "
       "invoice\n^field CUSTOMER\nThird customer\n",
       "Pages:           3", nullptr},
      {"^job invoice\n^symbolset UTF8\n^form invoice\n^field CUSTOMER\nM\xc3\xbcller & S\xc3\xb6hne\n^form "
       "invoice\n^field CUSTOMER\nSecond\nline two\n",
       "M\xc3\xbcller & S\xc3\xb6hne", nullptr},
      {"^job invoice\n^reformat wide\n^field CUSTOMER\nFirst customer\n^page 1\n^field CUSTOMER\nSecond customer\n",
       "Second customer", nullptr},
      // A mark and CR LF as Windows writes them: the symbol set line says UTF-8, no mark.
      {"\xef\xbb\xbf^job invoice\r\n^symbolset UTF8\r\n^form invoice\r\n^field CUSTOMER\r\nM\xc3\xbcller\r\n^form "
       "invoice\r\n^field CUSTOMER\r\nSecond\r\nline two\r\n",
       "M\xc3\xbcller",
       "^job invoice\r\n^symbolset UTF8\r\n^form invoice\r\n^field CUSTOMER\r\nM\xc3\xbcller\r\n^form "
       "invoice\r\n^field CUSTOMER\r\nSecond\r\nline two\r\n"},
      // windows-1252 under the library's name for it.
      {"^job invoice\r\n^symbolset WINDOWS-1252\r\n^form invoice\r\n^field CUSTOMER\r\nM\xfcller \x80 5\r\n",
       "M\xc3\xbcller \xe2\x82\xac 5",
       "^job invoice\r\n^symbolset ACP_1252\r\n^form invoice\r\n^field CUSTOMER\r\nM\xfcller \x80 5\r\n"},
  };
  TempDir dir;
  int ok = 0;
  Shell(Tool("invoice-demo") + " write '" + dir.path() + "' pdf", &ok);
  ASSERT_TRUE(ok);
  for (size_t i = 0; i < std::size(cases); ++i) {
    WriteBytes(dir.File("in.dat"), cases[i].data);
    Shell(Tool("qvdata") + " convert '" + dir.File("in.dat") + "' '" + dir.File("out.dat") + "' --type 4", &ok);
    ASSERT_TRUE(ok) << "case " << i;
    EXPECT_EQ(ReadBytes(dir.File("out.dat")), cases[i].written ? cases[i].written : CrLf(cases[i].data)) << "case " << i;
    const std::string original = Printed(dir, "in");
    EXPECT_NE(original.find(cases[i].printedHas), std::string::npos) << "case " << i << "\n" << original;
    EXPECT_EQ(Printed(dir, "out"), original) << "case " << i;
  }
}

// A line the type has no place for is named, and no file is written; what the type holds
// goes.
TEST(DataConvert, ATypeThatCannotHoldALineRefusesTheFile) {
  const struct {
    const char* data;
    int type;
    const char* named;  // the line named; empty: converted
  } cases[] = {
      {"^job invoice\n^field a\n1\n", 1, "^job invoice"},
      {"^job invoice\n^field a\n1\n", 5, "^job invoice"},
      {"^job invoice\n^field a\n1\n", 7, "^job invoice"},
      {"^form a\n^field x\n1\n^form b\n^field x\n2\n", 2, "^form b"},
      {"^form a\n^field x\n1\n^form b\n^field x\n2\n", 6, "^form b"},
      {"^form a\n^field x\n1\n^form b\n^field x\n2\n", 7, "^form b"},
      {"^field x\n1\n^form b\n^field x\n2\n", 2, "^form b"},
      {"^reformat wide\n^field x\n1\n", 2, "^reformat wide"},
      {"^draft 1\n^field x\n1\n", 4, "^draft 1"},
      {"^form a\n^field x\n1\n^form b\n^field x\n2\n", 1, ""},
      {"^form a\n^field x\n1\n^form A\n^field x\n2\n", 2, ""},
      {"^form a\n^field x\n1\n^form a\n^field x\n2\n", 7, ""},
      {"^draft 1\n^field x\n1\n", 2, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TempDir dir;
    WriteBytes(dir.File("in.dat"), cases[i].data);
    int ok = 0;
    const std::string said = Shell(Tool("qvdata") + " convert '" + dir.File("in.dat") + "' '" + dir.File("out") +
                                       "' --type " + std::to_string(cases[i].type) + " 2>&1",
                                   &ok);
    if (!*cases[i].named) {
      EXPECT_TRUE(ok) << "case " << i << ": " << said;
      EXPECT_FALSE(ReadBytes(dir.File("out")).empty()) << "case " << i;
      continue;
    }
    EXPECT_FALSE(ok) << "case " << i;
    EXPECT_EQ(said, "qvdata: 20501: The data hold the line \"" + std::string(cases[i].named) + "\", which file type " +
                        std::to_string(cases[i].type) +
                        " cannot hold: the file is not written (file type 4 keeps every command of the data).\n")
        << "case " << i;
    EXPECT_EQ(Shell("ls -A '" + dir.path() + "'"), "in.dat\n") << "case " << i;
  }
}

// Through an XML package and back, the form the package names is written again, and the
// copy prints as the file.
TEST(DataConvert, AFormKeptThroughAnXmlPackagePrintsAsTheFile) {
  TempDir dir;
  int ok = 0;
  Shell(Tool("invoice-demo") + " write '" + dir.path() + "' pdf", &ok);
  ASSERT_TRUE(ok);
  WriteBytes(dir.File("in.dat"), "^form invoice\n^field CUSTOMER\nFirst\n^form invoice\n^field CUSTOMER\nSecond\n");
  for (int type : {6, 7}) {
    const std::string t = std::to_string(type);
    Shell(Tool("qvdata") + " xml '" + dir.File("in.dat") + "' '" + dir.File("p" + t + ".xml") + "' --type " + t, &ok);
    ASSERT_TRUE(ok) << type;
    Shell(Tool("qvdata") + " convert '" + dir.File("p" + t + ".xml") + "' '" + dir.File("back" + t + ".dat") +
              "' --type 4",
          &ok);
    ASSERT_TRUE(ok) << type;
    EXPECT_NE(ReadBytes(dir.File("back" + t + ".dat")).find("^form invoice\r\n"), std::string::npos) << type;
    const std::string original = Printed(dir, "in");
    EXPECT_NE(original.find("Pages:           2"), std::string::npos) << original;
    EXPECT_EQ(Printed(dir, "back" + t), original) << type;
  }
}

// Through an XML package (types 6 and 7) and back as type 4: reserved field names come
// back as the data had them, beside a field whose name only looks legalized, and a record
// without pages gains no element (which would read back as a global of the form's name).
TEST(DataConvert, XmlRoundTripsKeepNamesAndAddNothing) {
  const struct {
    const char* data;
    const char* back;  // the type 4 file read back from the package
  } cases[] = {
      {"^form order\n^global customer\nA & B\n", "^symbolset UTF8\n^form order\n^global customer\nA & B\n"},
      {"^form order\n^field DATE\n2024\n^field QV_DATE\nx\n^field END\ny\n",
       "^symbolset UTF8\n^form order\n^group G_1\n^field DATE\n2024\n^field QV_DATE\nx\n^field END\ny\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (int type : {6, 7}) {
      TempDir dir;
      WriteBytes(dir.File("in.dat"), cases[i].data);
      int ok = 0;
      Shell(Tool("qvdata") + " xml '" + dir.File("in.dat") + "' '" + dir.File("p.xml") + "' --type " +
                std::to_string(type),
            &ok);
      ASSERT_TRUE(ok) << "case " << i << " type " << type;
      Shell(Tool("qvdata") + " convert '" + dir.File("p.xml") + "' '" + dir.File("back.dat") + "' --type 4", &ok);
      ASSERT_TRUE(ok) << "case " << i << " type " << type;
      EXPECT_EQ(ReadBytes(dir.File("back.dat")), CrLf(cases[i].back)) << "case " << i << " type " << type;
    }
  }
}

}  // namespace convert_test
