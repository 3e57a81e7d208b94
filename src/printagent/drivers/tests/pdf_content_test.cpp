// Page content as the PDF writer copies it (records told from content, form XObject
// names, inline images, long argument lines), the forms of a job and the overlays used
// as XObjects or inlined. Content is read back from qpdf's uncompressed (QDF) form.
#include <gtest/gtest.h>
#include <zlib.h>

#include "printagent/drivers/tests/pdf_fixture.h"

namespace {

class PdfContentTest : public PdfTest {
 protected:
  // The PDF with every stream uncompressed.
  std::string Qdf() {
    Tool("qpdf --qdf --object-streams=disable '" + Path("out.pdf") + "' '" + Path("qdf.pdf") + "'");
    return Read(Path("qdf.pdf"));
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

TEST_F(PdfContentTest, ContentIsCopiedWithFormNamesGivenTheirForm) {
  struct Case {
    std::string content;
    std::string expected;
    std::string absent = "";
  } cases[] = {
      {"BT /F1 9 Tf (Hi! ![x) Tj ET\n", "(Hi! ![x) Tj"},   // "!" inside a string
      {"0 0 m %!x[y\n1 1 l S\n", "0 0 m %!x[y\n1 1 l S"},  // not a record
      {"0 0 m %!\n", "0 0 m %!\n", "PGCT"},                // a record right after a "!"
      {"q /Fm0001 Do Q\n", "q /Fm0001_invoice Do Q"},      // a use of an overlay
      {"BT /FMono 9 Tf (a /Fm0001 b) Tj ET\n", "/Fm0000_invoice 9 Tf (a /Fm0001 b) Tj", "/FMono"},
      // Names and records are looked for again once a string has closed.
      {"BT (a/) Tj ET q /Fm0001 Do Q (b!) Tj %!\n", "(a/) Tj ET q /Fm0001_invoice Do Q (b!) Tj %!\n", "PGCT"},
      // Inline image data is not renamed, nor anything else up to the next record.
      {"![EGRA]\nq 3 0 0 1 9 9 cm BI /W 3 /H 1 /CS /G /BPC 8 ID /Fm EI Q\nq /Fm0001 Do Q\n![FELD] X 5 \n"
       "q /Fm0001 Do Q\n",
       "ID /Fm EI Q\nq /Fm0001 Do Q\nq /Fm0001_invoice Do Q"},
      // Field records, which nothing reads without bookmarks, leave the content around
      // them joined; what follows one is read as at the start of a scan: outside strings,
      // a form name renamed, a record right after it, a "(" opening a string.
      {"![FELD] A 5 \nBT (a!) Tj ET\n![FELD] B 5 \n/Fm0001 Do\n![FELD] C 5 \n![FELD] D 5 \n(![FELD] E) Tj\n",
       "BT (a!) Tj ET\n/Fm0001_invoice Do\n(![FELD] E) Tj\n", "![FELD] A"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    std::string prep = StandardForm() + Rec("PAGE", "0 0 612 792") + cases[i].content + Rec("PGCT");
    ASSERT_EQ(Pass(prep), 0) << "case " << i << "\n" << LogText();
    ExpectValidPdf(Path("out.pdf"));
    std::string qdf = Qdf();
    EXPECT_NE(qdf.find(cases[i].expected), std::string::npos) << "case " << i << "\n" << qdf;
    if (!cases[i].absent.empty()) {
      EXPECT_EQ(qdf.find(cases[i].absent), std::string::npos) << "case " << i;
    }
  }
}

TEST_F(PdfContentTest, ArgumentLinesLongerThan254CharactersAreCut) {
  for (std::size_t length : {254u, 255u}) {
    std::string prep =
        StandardForm() + Rec("PAGE", "0 0 612 792") + "0 0 m\n" + "![PGCT]" + std::string(length, ' ') + "\n";
    testing::internal::CaptureStdout();
    int r = Pass(prep);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 0) << length << "\n" << LogText();
    ExpectValidPdf(Path("out.pdf"));
    EXPECT_EQ(out.find("Maximum command string size exceeded while building command!") != std::string::npos,
              length == 255)
        << length;
  }
}

// A field record's line is passed over whole, even when nothing reads its argument: one
// too long is cut as any other, and the rest of its line is page content.
TEST_F(PdfContentTest, FieldRecordLinesLongerThan254CharactersAreCut) {
  for (std::size_t length : {254u, 255u}) {
    const std::string prep = StandardForm() + Rec("PAGE", "0 0 612 792") + "0 0 m\n![FELD]" +
                             std::string(length, ' ') + "\n1 1 l S\n" + Rec("PGCT");
    testing::internal::CaptureStdout();
    const int r = Pass(prep);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 0) << length << "\n" << LogText();
    EXPECT_EQ(out.find("Maximum command string size exceeded while building command!") != std::string::npos,
              length == 255)
        << length;
    const std::string qdf = Qdf();
    EXPECT_NE(qdf.find(length == 255 ? "0 0 m\n\n1 1 l S\n" : "0 0 m\n1 1 l S\n"), std::string::npos)
        << length << "\n" << qdf;
  }
}

TEST_F(PdfContentTest, AFormStartedAgainIsNotReadAgainAndSharesItsResources) {
  // The second start's resource file would fail the pass if it were read.
  std::string again = Form("invoice", "![FONT] 9999 /F9\n");
  std::string prep = StandardForm() + Page("invoice", "NAME", "one") + again + Page("invoice", "NAME", "two");
  ASSERT_EQ(Pass(prep), 0) << LogText();
  ExpectValidPdf(Path("out.pdf"));
  std::string pdf = Read(Path("out.pdf"));
  EXPECT_EQ(Count(LogText(), "[521]"), 1) << LogText();
  std::size_t first = pdf.find("/Resources ");
  std::size_t second = pdf.find("/Resources ", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(pdf.substr(first, 14), pdf.substr(second, 14));
  EXPECT_NE(Tool("pdftotext '" + Path("out.pdf") + "' -").find("two"), std::string::npos);
}

TEST_F(PdfContentTest, JustInTimeMacrosAndExternalSubformsChangeWhatASecondStartUses) {
  // Forms a and b, then a again: the third page's Resources object.
  struct Case {
    bool jit;
    bool external;
    int formMessages;
    int resourcesLike;  // the page (1-based) whose Resources object page 3 shares; 0 a new one
  } cases[] = {{false, false, 2, 1}, {false, true, 2, 2}, {true, false, 3, 0}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::filesystem::remove(Path("pdf.log"));
    std::string prep = StandardForm("a") + Page("a", "NAME", "one") + StandardForm("b") + Page("b", "NAME", "two") +
                       StandardForm("a") + Page("a", "NAME", "three");
    pdf::PDFPassSettings s = Settings(prep);
    s.justInTimeMacros = cases[i].jit;
    s.externalSubforms = cases[i].external;
    ASSERT_EQ(pdf::PDFWritePass(s), 0) << "case " << i << "\n" << LogText();
    ExpectValidPdf(Path("out.pdf"));
    EXPECT_EQ(Count(LogText(), "[521]"), cases[i].formMessages) << "case " << i;
    std::string pdf = Read(Path("out.pdf"));
    std::vector<std::string> resources;
    for (std::size_t p = pdf.find("/Resources "); p != std::string::npos; p = pdf.find("/Resources ", p + 1))
      resources.push_back(pdf.substr(p, pdf.find('\n', p) - p));
    ASSERT_EQ(resources.size(), 3u) << "case " << i;
    EXPECT_NE(resources[0], resources[1]) << "case " << i;
    if (cases[i].resourcesLike == 0) {
      EXPECT_NE(resources[2], resources[0]) << "case " << i;
      EXPECT_NE(resources[2], resources[1]) << "case " << i;
    } else {
      EXPECT_EQ(resources[2], resources[static_cast<std::size_t>(cases[i].resourcesLike) - 1]) << "case " << i;
    }
  }
}

TEST_F(PdfContentTest, AMissingFormFileOrAnOldVersionLetsThePassGoOn) {
  std::string prep = StandardForm() + Page("invoice", "NAME", "one") + Rec("FORM", "other " + Path("nowhere")) +
                     Page("other", "NAME", "two", "");
  ASSERT_EQ(Pass(prep), 0) << LogText();
  ExpectValidPdf(Path("out.pdf"));
  EXPECT_FALSE(Reported(519));

  std::string old = Form("old", Body("HEDR", "%PDF-1.4\n%Vorlane PDF Support Version 2.2.7\n") + Encoding() +
                                    Helvetica() + FormXObject("Fm0001"));
  ASSERT_EQ(Pass(old + Page("old", "NAME", "x")), 0) << LogText();
  EXPECT_TRUE(Reported(519));
  EXPECT_NE(LogText().find("2.2.7"), std::string::npos) << LogText();
  ExpectValidPdf(Path("out.pdf"));
}

// A subform's resources are written once: a SUBF record of a subform seen before skips
// its fonts and XObjects, while font programs, descriptors and widths are written still.
TEST_F(PdfContentTest, ASubformSeenBeforeSkipsItsResources) {
  std::string program = Body("FNTF", "/Length 3>>\nstream\nabc\nendstream\n");
  std::string a = Form("a", Header() + Encoding() + Helvetica() + FormXObject("Fm0001") + Rec("SUBF", "b") +
                                FormXObject("Fm0001", "0 0 1 1 re f\n"));
  std::string courier = Body("FONT", "/Type /Font /Subtype /Type1 /BaseFont /Courier\n", "/F2");
  std::string c =
      Form("c", Helvetica() + Rec("SUBF", "b") + program + courier + FormXObject("Fm0001", "1 1 2 2 re f\n"));
  pdf::PDFPassSettings s = Settings(a + Page("a", "NAME", "one") + c + Page("c", "NAME", "two", ""));
  s.justInTimeMacros = false;
  ASSERT_EQ(pdf::PDFWritePass(s), 0) << LogText();
  ExpectValidPdf(Path("out.pdf"));
  const std::string pdf = Read(Path("out.pdf"));
  EXPECT_NE(pdf.find("/Fm0001_a 5 0 R /Fm0001_b 6 0 R"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.find("/Courier"), std::string::npos);
  EXPECT_EQ(pdf.find("0 0 1 1 re f"), pdf.rfind("0 0 1 1 re f"));  // b's overlay once
  EXPECT_EQ(pdf.find("1 1 2 2 re f"), std::string::npos);
  EXPECT_NE(pdf.find("stream\nabc\nendstream"), std::string::npos);  // the program still is
  EXPECT_NE(Count(LogText(), "[521]"), 0);
}

// The words of an overlay use are found after any run of blanks, tabs or line ends, and
// the XObject's number is read after its first two letters whatever they are: the page
// uses the name the form's XObject was given.
TEST_F(PdfContentTest, OverlayUseNamesTheXObjectWhateverSeparatesItsWords) {
  struct Case {
    std::string use;
    std::string expected;
  } cases[] = {
      {"![PREF] 0000000000 Fm0001 invoice\r\n", "/Fm0001_invoice Do"},
      {"![PREF] 0000000000\t\tFm0001 \t invoice\r\n", "/Fm0001_invoice Do"},
      {"![SREF]   0000000000   fm2   invoice\r\n", "/Fm0002_invoice Do\nQ\n"},
      {"![PREF] 0000000000 XX12345 invoice\r\n", "/Fm12345_invoice Do"},
      {"![PREF] 0000000000 Fm-3 invoice\r\n", "/Fm-003_invoice Do"},
      {"![PREF] 0000000000 F invoice\r\n", "/Fm0000_invoice Do"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string prep = Form("invoice", Header() + Encoding() + Helvetica() + FormXObject("Fm0001")) +
                       Rec("PAGE", "0 0 612 792") + "q\r\n" + cases[i].use + Rec("PGCT");
    ASSERT_EQ(Pass(prep), 0) << "case " << i << ": " << LogText();
    const std::string qdf = Qdf();
    EXPECT_NE(qdf.find(cases[i].expected), std::string::npos) << "case " << i << ": " << qdf;
  }
}

TEST_F(PdfContentTest, SubformsAndInlineMacros) {
  // A subform placed at (300, 450) is a use of its XObject inside a saved state.
  std::string overlay = Form("invoice", Header() + Encoding() + Helvetica() + FormXObject("Fm0001") +
                                            FormXObject("Fm0002", "1 0 0 rg 0 0 20 20 re f\n"));
  std::string prep = overlay + Rec("PAGE", "0 0 612 792") + "q \r\n 1 0 0 1 300 450 cm\r\n" +
                     "![SREF] 0000000000 Fm0002 invoice\r\n" + "![PREF] 0000000000 Fm0001 invoice\r\n" + Rec("PGCT");
  ASSERT_EQ(Pass(prep), 0) << LogText();
  ExpectValidPdf(Path("out.pdf"));
  std::string qdf = Qdf();
  EXPECT_NE(qdf.find("1 0 0 1 300 450 cm\n/Fm0002_invoice Do\nQ\n/Fm0001_invoice Do"), std::string::npos) << qdf;

  // With InlineMacros the overlay's operators are inflated into the page itself and no
  // form XObject is written.
  std::string ops = "0 0 1 rg 36 36 100 50 re f\n";
  std::string packed(compressBound(ops.size()), '\0');
  uLongf n = packed.size();
  ASSERT_EQ(
      compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(ops.data()), ops.size()),
      Z_OK);
  packed.resize(n);
  std::string xobject =
      "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Name /Fm0001 /Filter /FlateDecode /Length " +
      std::to_string(n) + ">>\r\nstream\r\n" + packed + "\r\nendstream\r\n";
  std::string macro = "![XOBJ] " + std::to_string(xobject.size()) + " /Fm0001\n" + xobject;
  char head[32];
  std::snprintf(head, sizeof head, "%010zu", macro.size());
  std::string inlined = Form("invoice", Header() + Encoding() + Helvetica() + Body("XOBJ", xobject, "/Fm0001")) +
                        Rec("PAGE", "0 0 612 792") + "![PREF] " + head + " Fm0001 invoice\r\n" + macro + Rec("PGCT");
  pdf::PDFPassSettings s = Settings(inlined);
  s.inlineMacros = true;
  ASSERT_EQ(pdf::PDFWritePass(s), 0) << LogText();
  ExpectValidPdf(Path("out.pdf"));
  qdf = Qdf();
  EXPECT_NE(qdf.find(ops), std::string::npos) << qdf;
  EXPECT_EQ(qdf.find("/Subtype /Form"), std::string::npos) << qdf;
  EXPECT_EQ(qdf.find(" Do"), std::string::npos) << qdf;
}

}  // namespace
