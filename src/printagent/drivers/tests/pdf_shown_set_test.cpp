// The symbol set a PDF field's text is shown in, asked in one process as a job that
// starts other forms asks it: each answer follows the form loaded at the time and the
// font's set, not an answer given for an earlier form or set.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "printagent/drivers/pdf_shown_set.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/merge/form_loader.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/testing/sample_invoice.h"
#include "runtime/symset.h"

namespace {

using PdfShownSetTest = DriverTest;

std::string Prologue(const std::string& encoding) {
  return PdfPreparationRecord("HEDR", "%PDF-1.4\n") + PdfPreparationRecord("ENCD", "2 0 obj\n" + encoding + "\nendobj\n");
}

TEST_F(PdfShownSetTest, EachAnswerFollowsTheFormAndTheFontSetAskedWith) {
  const std::string winAnsi = Prologue("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>");
  const std::string differences =
      Prologue("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [ 129 /udieresis /eacute ] >>");
  const std::string noEncoding = PdfPreparationRecord("HEDR", "%PDF-1.4\n");
  // As long as winAnsi, and not WinAnsiEncoding: told apart by its bytes, not its size.
  const std::string otherName = Prologue("<< /Type /Encoding /BaseEncoding /WinAnsiEncodinX >>");
  struct Case {
    std::string prologue;
    bool present = true;
    int fontSet = kSymSetPC850;
    int shown = kSymSetWinLatin1;
  } cases[] = {
      {.prologue = winAnsi},
      {.prologue = differences, .shown = kSymSetPC850},
      {.prologue = winAnsi},
      {.prologue = noEncoding, .shown = kSymSetPC850},
      {.prologue = winAnsi, .present = false, .shown = kSymSetPC850},
      {.prologue = winAnsi},
      // A set with a PDF encoding of its own, and one that is not a single-byte Latin set,
      // keep theirs under any form; then the Latin set again under the same form.
      {.prologue = winAnsi, .fontSet = kSymSetWinLatin1},
      {.prologue = winAnsi, .fontSet = kSymSetUTF8, .shown = kSymSetUTF8},
      {.prologue = winAnsi},
      {.prologue = differences, .shown = kSymSetPC850},
      {.prologue = winAnsi},
      {.prologue = otherName, .shown = kSymSetPC850},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Set here as the form loader sets it, which says so first.
    drivers::FormPrologueReplaced();
    Job().loadedForm.prologue = FormBlob{cases[i].present, cases[i].prologue};
    EXPECT_EQ(drivers::PdfShownSet(cases[i].fontSet), cases[i].shown) << "case " << i;
  }
}

// Forms loaded one after another by the form loader, each prologue read into the buffer the
// one before it held, of the same size and differing in one byte: each field is shown in
// the set its own form's encoding object gives, the same form loaded again included.
TEST_F(PdfShownSetTest, EachLoadedFormGetsTheAnswerForItsOwnPrologue) {
  const std::string winAnsi = Prologue("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>");
  const std::string otherName = Prologue("<< /Type /Encoding /BaseEncoding /WinAnsiEncodinX >>");
  ASSERT_EQ(winAnsi.size(), otherName.size());
  struct Case {
    const std::string* prologue;
    int shown;
  } cases[] = {
      {&winAnsi, kSymSetWinLatin1}, {&otherName, kSymSetPC850}, {&otherName, kSymSetPC850},
      {&winAnsi, kSymSetWinLatin1}, {&winAnsi, kSymSetWinLatin1}, {&otherName, kSymSetPC850},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string form = Path("f" + std::to_string(i) + ".mdf");
    std::ofstream(form, std::ios::binary) << BuildMdf(LogoPageSpec(98, *cases[i].prologue, "![PGCT]\n"));
    Job().command.outloc = Path("shown.out");
    OutputHandle handle = kOutputClosed;
    ASSERT_EQ(LoadMdf(form.c_str(), handle), 0) << "case " << i << ": " << LogText();
    ASSERT_EQ(Job().loadedForm.prologue.bytes, *cases[i].prologue) << "case " << i;
    EXPECT_EQ(drivers::PdfShownSet(kSymSetPC850), cases[i].shown) << "case " << i;
  }
}

}  // namespace
