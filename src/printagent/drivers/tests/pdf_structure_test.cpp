// The PDF file's structure against golden files in tests/data/pdf/: the pages tree of
// 250, 251 and 62,501 pages and the cross-reference table with and without an encoding
// object. PDFCompression 0 keeps the content streams as stored deflate blocks, so the
// files are the same with every zlib. Set QV_UPDATE_GOLDENS=1 to write the goldens anew
// (and review the diff).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "port/spill_file.h"
#include "printagent/drivers/tests/pdf_fixture.h"

namespace {

class PdfStructureTest : public PdfTest {
 protected:
  static std::string GoldenPath(const std::string& name) { return std::string(QV_TEST_DATA) + "/pdf/" + name; }
  void ExpectGolden(const std::string& name, const std::string& actual) {
    if (std::getenv("QV_UPDATE_GOLDENS")) {
      std::filesystem::create_directories(std::string(QV_TEST_DATA) + "/pdf");
      std::ofstream(GoldenPath(name), std::ios::binary) << actual;
      return;
    }
    ASSERT_TRUE(std::filesystem::exists(GoldenPath(name))) << name;
    EXPECT_EQ(Read(GoldenPath(name)), actual) << name;
  }
  std::string Pages(int n) {
    std::string prep = StandardForm();
    prep.reserve(prep.size() + static_cast<std::size_t>(n) * 48);
    for (int i = 0; i < n; ++i) prep += Rec("PAGE", "0 0 612 792") + "0 0 m 1 1 l S\n" + Rec("PGCT");
    return prep;
  }
};

// One line per Pages node (its number, kids, first and last kid, count and parent), and
// a check that every page and node is listed by the node its /Parent line names, with
// that line still 23 bytes long.
std::string TreeSummary(const std::string& pdf, int& pagesSeen) {
  std::string summary;
  std::map<int, int> parentOf;    // kid -> node listing it
  std::map<int, int> parentLine;  // object -> its /Parent number
  pagesSeen = 0;
  const std::string marker = " 0 obj\n<<\n/Type /Page";
  for (std::size_t at = pdf.find(marker); at != std::string::npos; at = pdf.find(marker, at + 1)) {
    std::size_t start = pdf.rfind('\n', at) + 1;
    int number = std::stoi(pdf.substr(start, at - start));
    std::size_t end = pdf.find("endobj", at);
    std::string body = pdf.substr(at, end - at);
    std::size_t p = body.find("/Parent ");
    if (p != std::string::npos) {
      EXPECT_EQ(body.find('\n', p) - p + 1, 23u) << "object " << number;
      parentLine[number] = std::stoi(body.substr(p + 8, 10));
    }
    if (body.compare(marker.size(), 2, "\n/") == 0 || body.compare(marker.size(), 1, "\n") == 0) {
      ++pagesSeen;
      continue;
    }
    std::size_t kidsAt = body.find("/Kids [") + 7;
    std::string kids = body.substr(kidsAt, body.find(']', kidsAt) - kidsAt);
    std::vector<int> list;
    for (std::size_t k = 0; k < kids.size();) {
      std::size_t e = kids.find(" 0 R ", k);
      if (e == std::string::npos) break;
      list.push_back(std::stoi(kids.substr(k, e - k)));
      parentOf[list.back()] = number;
      k = e + 5;
    }
    std::size_t countAt = body.find("/Count ") + 7;
    summary += "node " + std::to_string(number) + " kids " + std::to_string(list.size()) + " first " +
               std::to_string(list.front()) + " last " + std::to_string(list.back()) + " count " +
               body.substr(countAt, body.find('\n', countAt) - countAt) + " parent " +
               (parentLine.count(number) ? std::to_string(parentLine[number]) : std::string("none")) + "\n";
  }
  for (const auto& [kid, node] : parentOf) EXPECT_EQ(parentLine[kid], node) << "object " << kid;
  return summary;
}

TEST_F(PdfStructureTest, PagesTreesMatchTheirGoldens) {
  struct Case {
    int pages;
    const char* golden;
  } cases[] = {{250, "tree_250.txt"}, {251, "tree_251.txt"}, {62501, "tree_62501.txt"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    pdf::PDFPassSettings s = Settings(Pages(cases[i].pages));
    s.pdfCompression = 1;
    ASSERT_EQ(pdf::PDFWritePass(s), 0) << "case " << i << "\n" << LogText();
    std::string pdf = Read(Path("out.pdf"));
    int seen = 0;
    std::string summary = TreeSummary(pdf, seen);
    EXPECT_EQ(seen, cases[i].pages) << "case " << i;
    ExpectGolden(cases[i].golden, summary);
    ExpectValidPdf(Path("out.pdf"));
    std::string n = Tool("qpdf --show-npages '" + Path("out.pdf") + "'");
    EXPECT_EQ(n, std::to_string(cases[i].pages) + "\n") << "case " << i;
  }
}

TEST_F(PdfStructureTest, CrossReferenceTablesMatchTheirGoldens) {
  struct Case {
    bool encoding;
    const char* golden;
  } cases[] = {{true, "xref_encoding.txt"}, {false, "xref_no_encoding.txt"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string resources = Header() + (cases[i].encoding ? Encoding() : std::string()) +
                            Body("FONT", "/Type /Font /Subtype /Type1 /BaseFont /Helvetica\n", "/F1") +
                            FormXObject("Fm0001");
    pdf::PDFPassSettings s = Settings(Form("invoice", resources) + Page("invoice", "NAME", "Hello"));
    s.pdfCompression = 0;
    ASSERT_EQ(pdf::PDFWritePass(s), 0) << "case " << i << "\n" << LogText();
    std::string pdf = Read(Path("out.pdf"));
    ExpectValidPdf(Path("out.pdf"));
    ExpectGolden(cases[i].golden, pdf.substr(pdf.rfind("\nxref\n") + 1));
    // Every in-use entry gives the offset of its object's "obj" line.
    std::string table = pdf.substr(pdf.rfind("\nxref\n") + 1);
    int k = 0;
    for (std::size_t p = table.find("\n", table.find("\n") + 1) + 1; p + 20 <= table.size() && table[p] != 't';
         p += 20, ++k) {
      std::string e = table.substr(p, 20);
      if (e.substr(11, 5) == "00000") {
        std::size_t offset = std::stoul(e.substr(0, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(k).size() + 6, std::to_string(k) + " 0 obj"), 0)
            << "case " << i << " object " << k;
      }
    }
  }
}

// A page's object holds its box whatever numbers the PAGE record gives: the longest a
// record's number can be (a sign and 19 digits) are written whole, as are the shortest.
TEST_F(PdfStructureTest, APageObjectHoldsItsWholeBox) {
  const std::string longest = "-9223372036854775799";
  const std::string boxes[] = {"0 0 612 792", "0 0 0 0", longest + " " + longest + " " + longest.substr(1) + " " + longest};
  for (std::size_t i = 0; i < std::size(boxes); ++i) {
    const std::string prep = StandardForm() + Rec("PAGE", boxes[i]) + "0 0 m 1 1 l S\n" + Rec("PGCT");
    ASSERT_EQ(Pass(prep), 0) << "case " << i << "\n" << LogText();
    const std::string pdf = Read(Path("out.pdf"));
    const std::size_t at = pdf.find("/Type /Page\n/Parent ");
    ASSERT_NE(at, std::string::npos) << "case " << i;
    const std::string object = pdf.substr(at, pdf.find("endobj\n", at) + 7 - at);
    EXPECT_EQ(object.substr(object.find("/MediaBox")),
              "/MediaBox [" + boxes[i] + "]\n/Contents 8 0 R\n>>\nendobj\n")
        << "case " << i << "\n" << object;
  }
}

TEST_F(PdfStructureTest, AnyBufferSizeWritesTheSameFile) {
  std::string prep = StandardForm() + Page("invoice", "NAME", "Hello World") + Page("invoice", "NAME", "Again");
  std::string reference;
  for (int64_t size : {16384, 1, 7, 100}) {
    pdf::PDFPassSettings s = Settings(prep);
    s.bufferSize = size;
    ASSERT_EQ(pdf::PDFWritePass(s), 0) << "size " << size << "\n" << LogText();
    std::string pdf = Read(Path("out.pdf"));
    if (reference.empty()) {
      reference = pdf;
      ExpectValidPdf(Path("out.pdf"));
    }
    EXPECT_EQ(pdf, reference) << "size " << size;
  }
}

// A preparation text that spilled to a temporary file is read from mapped windows of it,
// one given by name through the read buffer: both write the same file, wherever a window
// ends among the bytes the scanner looks at (record lines, form names, strings, record
// bodies) and when the text ends where a form name was due.
TEST_F(PdfStructureTest, SpilledPreparationWritesWhatItsFileWrites) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::string contents[] = {
      "![FELD] X 5 \nq /Fm0001 Do Q\n",
      "BT (a /Fm0001 b \\) !) Tj ET\n/Fm0001 Do\n",
      "0 0 m %!![FELD] X 5 \n/a![FELD] X 5 \n",
      "![EGRA]\nq BI /W 3 /H 1 ID /Fm (!) EI Q\n![FELD] X 5 \n",
      Rec("PGCT") + Body("XOBJ", "/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Length 0>>\r\nstream\r\nendstream\r\n",
                         "/Fm0002") +
          Rec("PAGE", "0 0 612 792"),
  };
  struct Ending {
    std::string text;
    int status;
  } const endings[] = {{Rec("PGCT"), 0}, {"/", -99}};  // the text ends after a slash
  const std::string start = StandardForm() + Rec("PAGE", "0 0 612 792");
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    for (std::size_t cut = 0; cut <= contents[i].size(); ++cut) {
      for (const Ending& ending : endings) {
        // Content lines before it put the window's end cut bytes into the case's text.
        std::string prep = start;
        while (prep.size() + 64 < page) prep += "1 0 0 1 0 0 cm\n";
        prep += std::string(page - prep.size() - 1, '%') + "\n";
        prep.resize(prep.size() - cut);
        prep.back() = '\n';
        prep += contents[i] + ending.text;
        const std::string where = "case " + std::to_string(i) + " cut " + std::to_string(cut);

        const int fromFile = pdf::PDFWritePass(Settings(prep));
        const std::string reference = std::filesystem::exists(Path("out.pdf")) ? Read(Path("out.pdf")) : "";
        std::filesystem::remove(Path("out.pdf"));
        EXPECT_EQ(fromFile, ending.status) << where << "\n" << LogText();

        port::SpillFile spilled(Path(""), "QVMspill", 0);
        ASSERT_TRUE(spilled.Write(prep)) << where;
        pdf::PDFPassSettings s = Settings(prep);
        s.prepText = &spilled;
        s.prepWindow = page;
        EXPECT_EQ(pdf::PDFWritePass(s), fromFile) << where;
        EXPECT_EQ(std::filesystem::exists(Path("out.pdf")) ? Read(Path("out.pdf")) : "", reference) << where;
        std::filesystem::remove(Path("out.pdf"));
      }
    }
  }
}

// The scanner takes plain content from its buffer in runs and looks at record names,
// form names and strings a byte at a time: wherever a buffer ends, the file is the same.
TEST_F(PdfStructureTest, ContentCutAtAnyBufferEndWritesTheSameFile) {
  // Form names and strings starting at each place within sixteen bytes of where a run
  // begins: the large buffer finds them sixteen bytes at a time, the small ones byte by
  // byte.
  std::string offsets;
  for (int k = 0; k < 34; ++k)
    offsets += "q" + std::string(static_cast<std::size_t>(k), ' ') + "/Fm0001 Do Q (" +
               std::string(static_cast<std::size_t>(k), 'a') + ") Tj\n";
  const std::string contents[] = {
      offsets,
      // Not records: a word too short, too long or unknown, a "]" with no "[", a "!"
      // among the seven bytes, and records right after them.
      "0 0 m %![FEL] %![FELDX] %![ABCD] %!ab]cdefg %!abcdefghij %!ab![FELD] X 5 \n1 1 l S\n",
      // A "!" right after a slash or one byte later; a parenthesis as the second byte.
      "1 0 0 1 5 5 cm /!![FELD] X 5 \n/a![FELD] X 5 \nq /a( /Fm0001 ) /b) /Fm0001 Do Q\n",
      // Nested and unbalanced parentheses: the first ")" ends the string.
      "BT (a (b) /Fm0001 c) Tj ((!) /Fm0001 ![x) ET\n",
      "BT /F1 9 Tf (Hi! ![x) Tj ET\n0 0 m %!x[y\n1 1 l S\n",
      "0 0 m %!![FELD] X 5 \nq /Fm0001 Do Q\n",  // a record right after a stray "!"
      "BT /FMono 9 Tf (a /Fm0001 b \\) /Fm0001) Tj ET\n/Fm0001/Fm0001 Do\n",
      "![EGRA]\nq BI /W 3 /H 1 /CS /G /BPC 8 ID /Fm (!) EI Q\n![FELD] X 5 \nq /Fm0001 Do Q\n",
      // Names after a slash copied within a run: a "(" as the third byte opens a string,
      // as the second it does not; a slash after a slash; a "!" or a form name in either
      // place; upper and lower case.
      "BT /F1 9 Tf (a) Tj /a( b /Fm0001 ) /((x) /Fm0001 Do /(a /Fm0001 Do) //Fm0001 Do /f!![FELD] X 5 \n"
      "/F!x /fm0001 Do /fM0001 /FMx /F1/F2/Fm0001/(/Fm0001 ET\n",
      // Record names read in place: unknown and lower-case words, no blank before the
      // argument, a name cut by "!", one within a string (content) and one right after it.
      "0 0 m ![feld] x\n![XYZW] ![FELD]X 5 \n1 1 l ![FEL!D] ![PGC ] S\nBT (a ![FELD] X 5 \n b)![FELD] X 5 \nET\n",
      // A field record's argument past the longest a record line holds: the rest of the
      // line is content, whether the line is read or passed over.
      "0 0 m ![FELD] " + std::string(300, 'N') + " 5 (x) \nq /Fm0001 Do Q\n1 1 l S\n",
      // Field records one after another and what may follow one: a form name, a slash
      // name, a string, a ")" outside one, a "!" that opens no record, another record.
      "![FELD] A 5 \n![FELD] B 5 \n/Fm0001 Do ![FELD] C 5 \n/F1 9 Tf ![FELD] D 5 \n(![FELD] E 5 \n) Tj "
      "![FELD] F 5 \n) ![FELD] G 5 \n!![FELD] H 5 \n![FEL] ![FELD] I 5 \n/a![FELD] J 5 \n![FELD]\n",
      "1 0 0 1 5 5 cm\n/",  // the input ends after a slash
  };
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    const std::string prep = StandardForm() + Rec("PAGE", "0 0 612 792") + contents[i] +
                             (i + 1 < std::size(contents) ? Rec("PGCT") : std::string());
    std::string reference;
    int referenceStatus = 0;
    for (int64_t size : {16384, 1, 2, 3, 5, 8, 13}) {
      pdf::PDFPassSettings s = Settings(prep);
      s.bufferSize = size;
      const int status = pdf::PDFWritePass(s);
      const std::string pdf = std::filesystem::exists(Path("out.pdf")) ? Read(Path("out.pdf")) : "";
      std::filesystem::remove(Path("out.pdf"));
      if (size == 16384) {
        reference = pdf;
        referenceStatus = status;
        EXPECT_EQ(status, i + 1 < std::size(contents) ? 0 : -99) << "case " << i << "\n" << LogText();
        continue;
      }
      EXPECT_EQ(status, referenceStatus) << "case " << i << " size " << size;
      EXPECT_EQ(pdf, reference) << "case " << i << " size " << size;
    }
  }
}

}  // namespace
