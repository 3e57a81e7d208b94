// The probe, from a process of its own: dump lines for records and values, whole and
// incremental alike, errors as message ids, and saving in both formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Runs the probe program through the shell and compares what it prints, character for character,
// with literal expectations. The input documents are first written to the test temp directory and
// their paths put on the command line. Standard error is merged into the captured text and the
// exit status is dropped, so a failing probe shows itself only by its output, and a failed popen
// gives an empty string. The save test, which expects empty output, therefore goes on to examine
// the saved file.
std::string runProbe(const std::string& arguments) {
  std::string out;
  FILE* p = popen((std::string(KIVODATA_PROBE) + " " + arguments + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string fixture(const char* name, const char* text) {
  const std::string path = testing::TempDir() + "probe_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(DataProbe, DumpTable) {
  const std::string invoices = fixture(
      "invoices.xml",
      "<invoices xmlns:kivo='http://ns.vorlane.com/schema/kivo-data/1.0/'>"
      "<invoice no='1'><line><amount kivo:match='many'>12</amount></line><note>a <b>b</b></note></invoice>"
      "<invoice no='2'><line><amount>3</amount></line></invoice></invoices>");
  // Mixed content prints several lines: note gives its joined text "a b", then the text "a " under
  // an empty name, then b.
  const std::string expected =
      "record 1\nline/amount = 12 [match=2]\nnote = a b\nnote/ = a \nnote/b = b\nrecord 2\nline/amount = 3\n";
  // The first three rows share one expectation, since loading by record must not change the dump.
  // The start row renumbers: invoice 2 becomes record 1, and the record level counts from the
  // start node.
  struct Case {
    const char* options;
    std::string out;
  } cases[] = {
      {"--record=invoice", expected},
      {"--record=2 --incremental", expected},
      {"--record=invoice --incremental --window=0,0", expected},
      {"--record=invoice --attributes=preserve", "record 1\nno = 1\nline/amount = 12 [match=2]\nnote = a b\nnote/ = a \n"
                                                 "note/b = b\nrecord 2\nno = 2\nline/amount = 3\n"},
      // Flattening keeps leaf elements only: the text beside b goes with note.
      {"--record=2 --flatten", "record 1\namount = 12 [match=2]\nb = b\nrecord 2\namount = 3\n"},
      {"--start=invoices.invoice[2] --record=1", "record 1\nline/amount = 3\n"},
      {"--start=invoices.invoice[x]", "error 29184\n"},
      {"--record=order", "error 29213\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(runProbe(std::string("dump ") + c.options + " " + invoices), c.out) << c.options;
}

TEST(DataProbe, SaveBothFormats) {
  const std::string data = fixture("orders.xml",
                                   "<kivo:datasets xmlns:kivo='http://ns.vorlane.com/schema/kivo-data/1.0/'><kivo:data>"
                                   "<order><n>1</n></order></kivo:data></kivo:datasets>");
  for (const char* format : {"0", "1"}) {
    const std::string out = testing::TempDir() + "probe_saved_" + format + ".xml";
    EXPECT_EQ(runProbe(std::string("save --format=") + format + " " + data + " " + out), "");
    EXPECT_EQ(std::system(("xmllint --noout " + out).c_str()), 0);
    // No format is passed here, so the dump has to recognise plain and package files by itself.
    EXPECT_EQ(runProbe("dump " + out), "record 1\nn = 1\n") << format;
  }
}

}  // namespace
