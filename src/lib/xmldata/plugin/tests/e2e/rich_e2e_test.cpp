// Rich-text values end to end: XHTML in XML data printed styled through a private qvserver
// and by qvmerge alone, the values read back from the PDF and from the print agent's XML
// field output; hostile rich values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "lib/richtext/testing/rich_text_form.h"
#include "demo/showcase_invoice.h"
#include "lib/xmldata/plugin/tests/e2e/xml_e2e_fixture.h"
#include "printagent/merge/testing/page_words.h"

namespace {

using namespace qvxmltest;

const char kLetter[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<invoices><invoice><QV_JOB_CARD>rich</QV_JOB_CARD><NOTE><body xmlns=\"http://www.w3.org/1999/xhtml\">"
    "<p>Dear <b>M\xC3\xBCller &amp; S\xC3\xB8n</b>,</p><p style=\"margin-left:0.5in\">paid <i>in full</i>.</p>"
    "</body></NOTE><PATH>C:\\new\\table</PATH></invoice></invoices>\n";

// The lines of pdftotext's text, blanks at their ends removed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    size_t start = line.find_first_not_of(" \f");
    if (start != std::string::npos) out.push_back(line.substr(start));
  }
  return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class RichEndToEnd : public XmlEndToEnd {
 protected:
  void SetUp() override {
    XmlEndToEnd::SetUp();
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "rich.mdf").string(), RichTextPdfForm()));
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), RichTextPdfForm()));
  }
  // A print agent of its own in agent/bin, its plug-in and libraries those of the build,
  // its configuration file with these lines added; with enhanced, qvmerge.kci beside it
  // turns enhanced rich text on with the alignment groups defined.
  void AgentWith(const std::string& iniLines, bool enhanced) {
    const fs::path bin = dir_ / "agent" / "bin";
    fs::remove_all(dir_ / "agent");
    fs::create_directories(bin);
    fs::copy_file(fs::path(QV_BIN_DIR) / "qvmerge", bin / "qvmerge");
    std::ofstream(bin / "qvmerge.ini") << ReadText(fs::path(QV_BIN_DIR) / "qvmerge.ini") << "\n" << iniLines << "\n";
    fs::create_directory_symlink(fs::path(QV_BIN_DIR).parent_path() / "lib", dir_ / "agent" / "lib");
    if (enhanced)
      std::ofstream(bin / "qvmerge.kci")
          << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kivo><config xmlns=\"http://ns.vorlane.com/schema/kci/1.0/\">"
             "<quillex><enhancedRichText>1</enhancedRichText><enhancedRichTextPreamble>^define group:!ymqt_left "
             "\\n.&#10;^define group:!ymqt_center \\n.&#10;^define group:!ymqt_right \\n.</enhancedRichTextPreamble>"
             "</quillex></config></kivo>";
    agentBin_ = bin.string();
  }
  void EnhancedAgent() { AgentWith("", true); }
};

TEST_F(RichEndToEnd, ARichLetterDroppedIntoTheCollectorPrintsStyled) {
  UsePrintAgent();
  const std::string ini = WriteIni("RICHE2E", false);
  Drop("collector/letter.dat", kLetter);
  Drop("collector/second.dat", std::string(kLetter).replace(std::string(kLetter).find("Dear"), 4, "Hello"));
  ASSERT_EQ(RunSingleScan({}, ini), 0);
  // Two rich files in one server run, each by an agent of its own.
  for (const char* f : {"letter", "second"}) {
    EXPECT_TRUE(fs::exists(dir_ / "backup" / (std::string(f) + ".dat"))) << f << "\n" << Log();
    EXPECT_FALSE(fs::exists(dir_ / "error" / (std::string(f) + ".dat"))) << ReadText(dir_ / "error" / (std::string(f) + ".err"));
  }
  std::vector<fs::path> outputs = Outputs();
  ASSERT_EQ(outputs.size(), 2u) << Log();
  std::sort(outputs.begin(), outputs.end());
  std::string both;
  for (const fs::path& pdf : outputs) {
    const ToolRun text = RunTool({"pdftotext", "-raw", pdf.string(), "-"});
    ASSERT_EQ(text.code, 0) << text.out;
    const std::vector<std::string> lines = Lines(text.out);
    EXPECT_TRUE(HasLine(lines, "paid in full.")) << text.out;
    EXPECT_TRUE(HasLine(lines, "C:\\new\\table")) << text.out;
    const ToolRun fonts = RunTool({"pdffonts", pdf.string()});
    EXPECT_NE(fonts.out.find("Courier-Bold "), std::string::npos) << fonts.out;
    EXPECT_NE(fonts.out.find("Courier-Oblique "), std::string::npos) << fonts.out;
    both += text.out;
  }
  EXPECT_TRUE(HasLine(Lines(both), "Dear M\xC3\xBCller & S\xC3\xB8n,")) << both;
  EXPECT_TRUE(HasLine(Lines(both), "Hello M\xC3\xBCller & S\xC3\xB8n,")) << both;
}

TEST_F(RichEndToEnd, HostileRichValuesThroughThePrintAgent) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices><invoice><QV_JOB_CARD>invoice</QV_JOB_CARD>";
  const std::string xhtml = " xmlns=\"http://www.w3.org/1999/xhtml\"";
  std::string deep = "<NOTE><body" + xhtml + ">";
  for (int i = 0; i < 100000; ++i) deep += "<b>";
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += "</b>";
  deep += "</body></NOTE>";
  struct Case {
    const char* what;
    std::string values;
    std::vector<std::string> printed;  // empty: the job fails
    std::string absent;
    std::string logged;
  } const cases[] = {
      {"nested elements it does not read, then a tail",
       "<NOTE><body" + xhtml + "><x><b><b><x/></b></b></x>tail</body></NOTE>", {"tail"}, "", ""},
      {"a word processor's element of another namespace",
       "<NOTE><body" + xhtml + "><p><o:p xmlns:o=\"urn:o\">gone</o:p>kept</p></body></NOTE>", {"kept"}, "gone", ""},
      {"a face name that would end its command and start another",
       "<NOTE><body" + xhtml + "><p style=\"font-family:'a&quot;.\\field TOTAL.'\">shown</p></body></NOTE>"
       "<TOTAL>7</TOTAL>",
       {"shown", "7"}, "", ""},
      {"100,000 nested elements", deep, {}, "", "[283]XML data import: "},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    fs::remove(dir_ / "job" / "out.pdf");
    int code = -1;
    const std::string rsp = Merge(head + cases[i].values + "</invoice></invoices>\n", &code);
    if (cases[i].printed.empty()) {
      EXPECT_NE(code, 0) << "case " << i << ": " << cases[i].what << "\n" << rsp.substr(0, 3000);
      EXPECT_NE(rsp.find(cases[i].logged), std::string::npos) << "case " << i << "\n" << rsp.substr(0, 3000);
      continue;
    }
    EXPECT_EQ(code, 0) << "case " << i << ": " << cases[i].what << "\n" << rsp;
    const ToolRun text = RunTool({"pdftotext", "-raw", (dir_ / "job" / "out.pdf").string(), "-"});
    const std::vector<std::string> lines = Lines(text.out);
    for (const std::string& p : cases[i].printed)
      EXPECT_TRUE(HasLine(lines, p)) << "case " << i << ": " << cases[i].what << ": " << p << "\n" << text.out;
    if (!cases[i].absent.empty()) {
      EXPECT_EQ(text.out.find(cases[i].absent), std::string::npos) << "case " << i;
    }
    EXPECT_EQ(text.out.find('\\'), std::string::npos) << "case " << i << ": " << text.out;
  }
}

// Paragraphs of an XHTML value go onto lines of their own, one below the other: the
// three paragraphs of the letter form's note (pdftotext -bbox), and an address of three
// paragraphs on the invoice form in PDF, PostScript (Ghostscript's txtwrite) and PCL (the
// driver's cursor moves).
TEST_F(RichEndToEnd, ParagraphsPrintOneBelowTheOther) {
  const std::string xhtml = "<body xmlns=\"http://www.w3.org/1999/xhtml\">";
  int code = -1;
  std::string rsp = Merge("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices><invoice><NOTE>" + xhtml +
                              "<p>First paragraph <b>bold</b></p><p>Second paragraph <i>italic</i></p><p>Third</p>"
                              "</body></NOTE><PATH>p</PATH><TOTAL>1</TOTAL></invoice></invoices>\n",
                          &code);
  ASSERT_EQ(code, 0) << rsp;
  pagewords::ExpectLinesStacked(pagewords::PdfWords((dir_ / "job" / "out.pdf").string()), {"First", "Second", "Third"},
                                "letter");
  for (InvoicePrinter printer : {InvoicePrinter::kPdf, InvoicePrinter::kPostScript, InvoicePrinter::kPcl}) {
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(printer)));
    fs::remove(dir_ / "job" / "out.pdf");
    rsp = Merge("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><CUSTOMER>Orvex</CUSTOMER><ADDRESS>" + xhtml +
                    "<p>Alpha</p><p>Bravo <b>bold</b></p><p>Charlie</p></body></ADDRESS><INVNO>Zulu</INVNO></r>\n",
                &code);
    ASSERT_EQ(code, 0) << rsp;
    const std::string what = "invoice form " + std::to_string(static_cast<int>(printer));
    const pagewords::WordHeights words = pagewords::PageWords(printer, (dir_ / "job" / "out.pdf").string(),
                                                              (dir_ / "job" / "page.txt").string());
    pagewords::ExpectLinesStacked(words, {"Alpha", "Bravo", "Charlie"}, what);
    // The address kept to its three lines: the next field's value above its last line.
    ASSERT_TRUE(words.count("Zulu")) << what;
    EXPECT_LT(words.at("Zulu"), words.at("Charlie")) << what;
  }
}

// Elements outside the XHTML subset keep their text (block elements their lines) and the
// job's log names them once per value.
TEST_F(RichEndToEnd, ElementsOutsideTheSubsetPrintTheirTextWithAWarning) {
  const std::string xhtml = "<body xmlns=\"http://www.w3.org/1999/xhtml\">";
  int code = -1;
  const std::string rsp = Merge(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices><invoice><NOTE>" + xhtml +
          "<h1>Heading</h1><p>Some <strong>strong</strong> and <em>emphasis</em> <a href=\"u\">linked</a></p>"
          "<ul><li>First item</li><li>Second <strong>item</strong></li></ul><div>Closing words</div>"
          "</body></NOTE><PATH>p</PATH><TOTAL>1</TOTAL></invoice></invoices>\n",
      &code);
  ASSERT_EQ(code, 0) << rsp;
  const ToolRun text = RunTool({"pdftotext", "-raw", (dir_ / "job" / "out.pdf").string(), "-"});
  const std::vector<std::string> lines = Lines(text.out);
  for (const char* line : {"Heading", "Some strong and emphasis linked", "First item", "Second item", "Closing words"})
    EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << text.out;
  const std::string warning =
      "XML data import warning: The rich-text value \"NOTE\" holds elements that carry no formatting (h1, strong, em, "
      "a, ul, li, div): their text is printed unformatted.";
  EXPECT_NE(rsp.find("^field message\n[296]" + warning), std::string::npos) << rsp;
  // One line of the log for the value.
  size_t logged = 0;
  for (size_t at = rsp.find("qvmerge: [296]"); at != std::string::npos; at = rsp.find("qvmerge: [296]", at + 1)) ++logged;
  EXPECT_EQ(logged, 1u) << rsp;
  EXPECT_NE(rsp.find("qvmerge: [296]" + warning), std::string::npos) << rsp;
}

// A span's face ends with the span (the import's default, without push and pop): the words
// after it print in the field's Courier again, as the PDF's content stream selects it.
TEST_F(RichEndToEnd, ASpansFaceEndsWithTheSpan) {
  int code = -1;
  const std::string rsp = Merge(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices><invoice><NOTE><body xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<p>Before <b>bold <span style=\"font-family:Helvetica\">sans</span> again</b> after</p><p>Next</p>"
      "</body></NOTE><PATH>p</PATH><TOTAL>1</TOTAL></invoice></invoices>\n",
      &code);
  ASSERT_EQ(code, 0) << rsp;
  const std::string pdf = (dir_ / "job" / "out.pdf").string(), qdf = (dir_ / "job" / "out.qdf").string();
  ASSERT_EQ(RunTool({"qpdf", "--qdf", "--object-streams=disable", pdf, qdf}).code, 0);
  const std::string content = ReadText(qdf);
  // The font each word is shown in: the resource of the last Tf before it, its base font.
  const auto fontOf = [&](const std::string& word) {
    const size_t at = content.find("(" + word);
    if (at == std::string::npos) return std::string("no ") + word;
    const size_t tf = content.rfind(" Tf", at);
    const size_t slash = content.rfind('/', tf);
    return tf == std::string::npos || slash == std::string::npos ? std::string("no Tf") : content.substr(slash, tf - slash - 3);
  };
  const ToolRun fonts = RunTool({"pdffonts", pdf});
  EXPECT_NE(fonts.out.find("Helvetica "), std::string::npos) << fonts.out;
  EXPECT_EQ(fontOf("Before"), "/F1") << content.substr(0, 4000);  // Courier, the field's font
  EXPECT_EQ(fontOf("sans"), "/F6") << content.substr(0, 4000);    // Helvetica-Bold: the bold goes on
  EXPECT_EQ(fontOf("again"), "/F2") << content.substr(0, 4000);   // Courier-Bold
  EXPECT_EQ(fontOf("after"), "/F1") << content.substr(0, 4000);
  EXPECT_EQ(fontOf("Next"), "/F1") << content.substr(0, 4000);
}

// Enhanced rich text with XML field output: the field name carries the centred first
// paragraph's suffix, a name with a full stop is quoted in its lead-in.
TEST_F(RichEndToEnd, EnhancedFieldNamesInTheXmlFieldOutput) {
  EnhancedAgent();
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(),
                           XmlFieldsForm({"NOTE_align_center", "inv.total", "PATH"})));
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><NOTE><body xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<p style=\"text-align:center;margin-left:0.5in\">Centred</p><p>Left</p></body></NOTE>"
      "<inv.total><p xmlns=\"http://www.w3.org/1999/xhtml\">42</p></inv.total><PATH>C:\\new</PATH></r>\n";
  int code = -1;
  const std::string rsp = Merge(xml, &code);
  ASSERT_EQ(code, 0) << rsp;
  const std::string out = ReadText(dir_ / "job" / "out.pdf");
  const fs::path wrapped = dir_ / "job" / "copies.xml";
  std::ofstream(wrapped, std::ios::binary) << "<Copies>\n" << out << "</Copies>\n";
  const ToolRun name = RunTool({"xmllint", "--xpath", "string(//FieldText[@Name='NOTE_align_center']/@Name)",
                                wrapped.string()});
  EXPECT_EQ(name.out, "NOTE_align_center\n") << out;
  const ToolRun text = RunTool({"xmllint", "--xpath", "//FieldText[@Name='NOTE_align_center']", wrapped.string()});
  EXPECT_NE(text.out.find("Centred"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Left"), std::string::npos) << text.out;
  const ToolRun total = RunTool({"xmllint", "--xpath", "string(//FieldText[@Name='inv.total'])", wrapped.string()});
  EXPECT_NE(total.out.find("42"), std::string::npos) << out;
  // The translation itself, by the real plug-in loaded, run and unloaded twice with the
  // same configuration: the tab line of the margin, the field line, the reset at the end.
  const ToolRun lines = RunTool({std::string(QV_BIN_DIR) + "/xmltrans_try", "-repeat", "2", "memory",
                                 (fs::path(agentBin_) / "qvmerge.kci").string(),
                                 "data.uri=" + (dir_ / "job" / "data.xml").string()});
  ASSERT_EQ(lines.code, 0) << lines.out;
  const std::string once = "^inline on\n^field NOTE_align_center\n^tab 0.5 in\n";
  const size_t first = lines.out.find(once);
  ASSERT_NE(first, std::string::npos) << lines.out;
  EXPECT_NE(lines.out.find(once, first + 1), std::string::npos) << lines.out;
  EXPECT_NE(lines.out.find("\\plain.\\defineresolveuser:ymqt_fieldname,\"inv.total\".") , std::string::npos) << lines.out;
  EXPECT_NE(lines.out.find("C:\\\\new"), std::string::npos) << lines.out;
}

// A printed word and where pdftotext -bbox puts it: its page, its left edge, top and
// bottom.
struct PlacedWord {
  int page;
  double x, y;
  std::string text;
  double bottom;
};

std::vector<PlacedWord> PlacedWords(const std::string& pdf) {
  const ToolRun run = RunTool({"pdftotext", "-bbox", pdf, "-"});
  EXPECT_EQ(run.code, 0) << run.out;
  std::vector<PlacedWord> out;
  static const std::regex item(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  int page = 0;
  for (std::sregex_iterator m(run.out.begin(), run.out.end(), item), end; m != end; ++m) {
    if (!(*m)[1].matched) {
      ++page;
      continue;
    }
    out.push_back({page, std::stod((*m)[1].str()), std::stod((*m)[2].str()), (*m)[4].str(), std::stod((*m)[3].str())});
  }
  return out;
}

// Paragraphs, line breaks and list items of a rich value, in every reformat mode, plain
// and enhanced, printed into the letter form's NOTE (x 36 pt, Courier 12 on a 14.4 pt
// pitch), read with pdftotext -bbox: each line's first word where its line starts (at its
// paragraph's indent), on a line of its own below the one before, and the field after it
// printed once, in its own place.
TEST_F(RichEndToEnd, ParagraphsKeepTheirLinesAndIndentsInEveryReformatMode) {
  const std::string body = "<body xmlns=\"http://www.w3.org/1999/xhtml\">";
  struct Line {
    const char* word;  // the line's first word
    double x;          // its left edge, pt
    int below;         // lines below the one before (2 after an empty line)
  };
  struct Case {
    const char* what;
    std::string value;
    std::vector<Line> lines;
  } const cases[] = {
      {"paragraphs, two with a left margin (x_indent.xml)",
       body + "<p>Zero para</p><p style=\"margin-left:1in\">OneInch para</p><p>Third para</p>"
              "<p style=\"margin-left:0in\">Fourth para</p></body>",
       {{"Zero", 36, 0}, {"OneInch", 108, 1}, {"Third", 36, 1}, {"Fourth", 36, 1}}},
      {"line breaks, an empty line among them (x_br.xml)",
       body + "<p>Line one<br/>Line two<br/><br/>Line four</p><p>Para two</p></body>",
       {{"Line", 36, 0}, {"Line", 36, 1}, {"Line", 36, 2}, {"Para", 36, 1}}},
      {"list items and a paragraph", body + "<ul><li>First item</li><li>Second item</li></ul><p>After list</p></body>",
       {{"First", 36, 0}, {"Second", 36, 1}, {"After", 36, 1}}},
  };
  const double pitch = 14.4;
  for (const char* mode : {"O", "C", "Y", "N", "B"}) {
    for (const bool enhanced : {false, true}) {
      AgentWith(std::string("[Field]\nReformat=") + mode, enhanced);
      for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string what = "case " + std::to_string(i) + " (" + cases[i].what + "), mode " + mode +
                                 (enhanced ? ", enhanced" : ", plain");
        int code = -1;
        const std::string rsp = Merge("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices><invoice><QV_JOB_CARD>rich"
                                      "</QV_JOB_CARD><NOTE>" + cases[i].value + "</NOTE><PATH>tailvalue</PATH>"
                                      "</invoice></invoices>\n", &code);
        ASSERT_EQ(code, 0) << what << "\n" << rsp;
        const std::vector<PlacedWord> words = PlacedWords((dir_ / "job" / "out.pdf").string());
        // The first word of each line, in the order the page shows them from the top.
        std::vector<PlacedWord> firsts;
        for (const PlacedWord& w : words)
          if (w.page == 1 && w.text != "tailvalue" && (firsts.empty() || w.y > firsts.back().y + 1)) firsts.push_back(w);
        ASSERT_EQ(firsts.size(), cases[i].lines.size()) << what << "\n" << rsp;
        for (size_t k = 0; k < firsts.size(); ++k) {
          const Line& want = cases[i].lines[k];
          EXPECT_EQ(firsts[k].text, want.word) << what << ", line " << k;
          EXPECT_NEAR(firsts[k].x, want.x, 0.5) << what << ", line " << k;
          if (k > 0) {
            EXPECT_NEAR(firsts[k].y - firsts[k - 1].y, want.below * pitch, 0.5) << what << ", line " << k;
          }
        }
        size_t tails = 0;
        for (const PlacedWord& w : words) {
          if (w.text != "tailvalue") continue;
          ++tails;
          EXPECT_NEAR(w.y, 2900 * 72.0 / 300, 3) << what;  // PATH's line
        }
        EXPECT_EQ(tails, 1u) << what;
      }
    }
  }
}

// 1,200 words of rich text in the reformat modes that flow a field over pages: every word
// printed once, in order, page after page (pdftotext -bbox); each overflow named once, by
// the field that overflows (165 in mode Y; mode B names none).
TEST_F(RichEndToEnd, LongRichTextFlowsOverPagesOnceInOrder) {
  std::string text;
  for (int k = 0; k < 1200; ++k) {
    char w[8];
    std::snprintf(w, sizeof w, "w%04d", k);
    text += std::string(k % 100 == 0 && k ? "</p><p>" : k ? " " : "") + w;
  }
  // The note 60 characters wide, so that its lines (432 pt from x 36) stay on the page.
  MdfSpec form = RichTextPdfForm();
  form.pages[0].fields[0].numbers = "150 300 60 40 1 0 10 0 0";
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "rich.mdf").string(), form));
  for (const char* mode : {"Y", "B"}) {
    for (const bool enhanced : {false, true}) {
      const std::string what = std::string("mode ") + mode + (enhanced ? ", enhanced" : ", plain");
      AgentWith(std::string("[Field]\nReformat=") + mode, enhanced);
      int code = -1;
      const std::string rsp = Merge("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices><invoice><QV_JOB_CARD>rich"
                                    "</QV_JOB_CARD><NOTE><body xmlns=\"http://www.w3.org/1999/xhtml\"><p>" + text +
                                    "</p></body></NOTE><PATH>tailvalue</PATH></invoice></invoices>\n", &code);
      ASSERT_EQ(code, 0) << what << "\n" << rsp;
      std::vector<PlacedWord> words = PlacedWords((dir_ / "job" / "out.pdf").string());
      std::stable_sort(words.begin(), words.end(), [](const PlacedWord& a, const PlacedWord& b) {
        return a.page != b.page ? a.page < b.page : a.y + 1 < b.y ? true : b.y + 1 < a.y ? false : a.x < b.x;
      });
      std::vector<std::string> printed;
      int pages = 0;
      for (const PlacedWord& w : words) {
        if (w.text[0] == 'w') printed.push_back(w.text);
        pages = std::max(pages, w.page);
      }
      std::string seen;
      for (const std::string& p : printed) seen += p + " ";
      ASSERT_EQ(printed.size(), 1200u) << what << "\n" << seen << "\n" << rsp;
      for (int k = 0; k < 1200; ++k) {
        char w[8];
        std::snprintf(w, sizeof w, "w%04d", k);
        ASSERT_EQ(printed[static_cast<size_t>(k)], w) << what << ", word " << k;
      }
      EXPECT_GT(pages, 1) << what;
      // Each field the text fills names itself once as its rest moves on: the note, then the
      // two one-line fields below it, on every page but the last.
      std::vector<std::string> full, expected;
      static const std::regex carried("qvmerge: \\[165\\]The text of field ([A-Z]+) does not fit");
      for (std::sregex_iterator m(rsp.begin(), rsp.end(), carried), end; m != end; ++m) full.push_back((*m)[1].str());
      if (std::string(mode) == "Y")
        for (int p = 1; p < pages; ++p) expected.insert(expected.end(), {"NOTE", "PATH", "TOTAL"});
      EXPECT_EQ(full, expected) << what << "\n" << rsp;
    }
  }
}

// 80 one-word paragraphs in the demonstration invoice's ITEMS field (14 lines from y 985
// on page 1, 24 from y 485 on each page after; x 150, 50 dots a line at 300 dots to the
// inch), in modes O, Y and C: from XML, plain and enhanced (whose paragraph ends are group
// commands, the text between them printed piece by piece), and from data whose lines end
// with a group after \li0., \plain. or a control command that prints nothing. Read with
// pdftotext -bbox: in O and Y every word once, in order, four pages, each word on a line
// of its own inside the field, and the field named (167, 165) as each page's rest moves
// on; in C the 14 lines that fit, one page, 166 once.
TEST_F(RichEndToEnd, EightyParagraphsStayInsideTheItemsField) {
  ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "items.mdf").string(), ShowcaseInvoiceForm(ShowcasePrinter::kPdf)));
  const fs::path globals = dir_ / "job" / "globals.dat";
  std::ofstream(globals) << ShowcaseGlobals();
  auto word = [](int k) {
    char w[8];
    std::snprintf(w, sizeof w, "w%02d", k);
    return std::string(w);
  };
  std::string xhtml = "<body xmlns=\"http://www.w3.org/1999/xhtml\">";
  for (int k = 1; k <= 80; ++k) xhtml += "<p>" + word(k) + "</p>";
  xhtml += "</body>";
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoices><invoice><QV_JOB_CARD>items"
                          "</QV_JOB_CARD><ITEMS>" + xhtml + "</ITEMS></invoice></invoices>\n";
  auto data = [&](const std::string& before) {
    std::string d = "^job items\n^define group:!g1 \\n.\n^inline on\n^field ITEMS\n";
    for (int k = 1; k <= 80; ++k) d += before + word(k) + "\\group!g1.";
    return d + "\n";
  };
  struct Case {
    const char* what;
    std::string data;
    bool enhanced;
  } const cases[] = {
      {"XHTML, plain", xml, false},
      {"XHTML, enhanced", xml, true},
      {"lines ended by a group after \\li0.", data("\\li0."), false},
      {"lines ended by a group after \\plain.", data("\\plain."), false},
      {"lines ended by a group after \\defineresolveuser", data("\\defineresolveuser:v,x."), false},
  };
  // The field's box on each page, pt from the top.
  const double top1 = 985 * 72.0 / 300, top = 485 * 72.0 / 300, bottom = 1685 * 72.0 / 300, pitch = 12;
  // Modes O and Y carry the lines on to the pages after, naming the full field as they go
  // (167: in the next page's field; 165: the rest carried over); C leaves them out (166).
  struct Mode {
    const char* mode;
    bool carried;
    std::vector<std::string> named;
  } const modes[] = {{"O", true, std::vector<std::string>(3, "167 ITEMS")},
                     {"Y", true, std::vector<std::string>(3, "165 ITEMS")},
                     {"C", false, {"166 ITEMS"}}};
  for (const auto& [mode, carried, expected] : modes) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const std::string what = "case " + std::to_string(i) + " (" + cases[i].what + "), mode " + mode;
      AgentWith(std::string("[Field]\nReformat=") + mode, cases[i].enhanced);
      int code = -1;
      const std::string rsp = Merge(cases[i].data, &code, {"-apr" + globals.string()});
      EXPECT_EQ(code, 0) << what << "\n" << rsp;
      std::vector<PlacedWord> words = PlacedWords((dir_ / "job" / "out.pdf").string());
      int pages = 0;
      for (const PlacedWord& w : words) pages = std::max(pages, w.page);
      std::erase_if(words, [](const PlacedWord& w) { return !std::regex_match(w.text, std::regex("w[0-9][0-9]")); });
      std::stable_sort(words.begin(), words.end(), [](const PlacedWord& a, const PlacedWord& b) {
        return a.page != b.page ? a.page < b.page : a.y < b.y;
      });
      std::string seen;
      for (const PlacedWord& w : words) seen += w.text + "@" + std::to_string(w.page) + "," + std::to_string(w.y) + " ";
      const int printed = carried ? 80 : 14;
      EXPECT_EQ(words.size(), static_cast<size_t>(printed)) << what << "\n" << seen << "\n" << rsp;
      EXPECT_EQ(pages, carried ? 4 : 1) << what << "\n" << seen;
      for (size_t k = 0; k < std::min(words.size(), static_cast<size_t>(printed)); ++k) {
        const PlacedWord& w = words[k];
        const std::string at = what + ", word " + std::to_string(k) + ": " + seen;
        if (w.text != word(static_cast<int>(k) + 1)) {
          ADD_FAILURE() << "not " << word(static_cast<int>(k) + 1) << ", " << at;
          break;
        }
        // Lines 1-14 on page 1, then 24 a page.
        const int page = k < 14 ? 1 : 2 + static_cast<int>(k - 14) / 24;
        const int onPage = k < 14 ? static_cast<int>(k) : static_cast<int>(k - 14) % 24;
        EXPECT_EQ(w.page, page) << at;
        EXPECT_NEAR(w.x, 36, 0.5) << at;
        EXPECT_NEAR(w.y, (page == 1 ? top1 : top) + 2.3 + onPage * pitch, 0.5) << at;
        EXPECT_GE(w.y, page == 1 ? top1 : top) << at;
        EXPECT_LE(w.bottom, bottom) << at;
      }
      std::vector<std::string> named;
      static const std::regex full("\\[(16[567])\\]The text of field ([A-Z]+)");
      for (std::sregex_iterator m(rsp.begin(), rsp.end(), full), end; m != end; ++m)
        named.push_back((*m)[1].str() + " " + (*m)[2].str());
      EXPECT_EQ(named, expected) << what << "\n" << rsp;
    }
  }
}

}  // namespace
