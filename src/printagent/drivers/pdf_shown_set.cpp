#include "printagent/drivers/pdf_shown_set.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "printagent/merge/jobstate.h"
#include "runtime/symset.h"

namespace drivers {

bool FormEncodingIsWinAnsi(std::string_view formData) {
  constexpr std::string_view kRecord = "![ENCD]";
  const std::size_t at = formData.find(kRecord);
  if (at == std::string_view::npos) return false;
  // "![ENCD] length LF body": the body is the object up to its "endobj".
  std::string_view body = formData.substr(at + kRecord.size());
  const std::size_t end = body.find("endobj");
  if (end != std::string_view::npos) body = body.substr(0, end);
  return body.find("/WinAnsiEncoding") != std::string_view::npos &&
         body.find("/Differences") == std::string_view::npos;
}

namespace {

// What was found last for a font's set and for a form's prologue. Every field of a page asks
// with the same set and the same form, and looking the set up again, or reading the whole
// prologue for its encoding object, costs more than comparing with what was kept.
struct SetAnswer {
  bool known = false;
  int fontSet = 0;
  uint64_t epoch = 0;  // the symbol sets' epoch it was found in: each job sets them up anew
  bool underFormEncoding = false;
};
struct PrologueAnswer {
  uint64_t epoch = 0;  // the prologue epoch it was found in; 0: none found yet
  bool winAnsi = false;
};
// Counts the prologues read: an answer found in the current count is for the prologue
// loaded now. It starts above an answer's "none found yet".
uint64_t g_prologueEpoch = 1;
// At namespace scope, made before main, so that a use needs no check of construction.
SetAnswer g_setAnswer;
PrologueAnswer g_prologueAnswer;

// Finds and keeps the set answer for fontSet in the symbol sets of epoch.
[[gnu::noinline]] bool FindSetAnswer(int fontSet, uint64_t epoch) {
  SetAnswer& a = g_setAnswer;
  const SymSetInfo* info = SymSetGet(fontSet);
  a.underFormEncoding =
      info != nullptr && info->encodingClass == 1 && info->fontType == kFontTypeLatin && info->pdfName[0] == 0;
  a.fontSet = fontSet;
  a.epoch = epoch;
  a.known = true;
  return a.underFormEncoding;
}

// Whether the font's bytes are shown under the form's encoding object: a single-byte Latin
// set without a PDF encoding of its own. The answer kept is only compared here, its finding
// is out of the way.
bool ShownUnderFormEncoding(int fontSet) {
  const SetAnswer& a = g_setAnswer;
  const uint64_t epoch = SymbolSetEpoch();
  if (a.known && a.fontSet == fontSet && a.epoch == epoch) return a.underFormEncoding;
  return FindSetAnswer(fontSet, epoch);
}

// Finds and keeps the prologue answer for prologue, read in the current prologue epoch.
[[gnu::noinline]] bool FindPrologueAnswer(const std::string& prologue) {
  PrologueAnswer& a = g_prologueAnswer;
  a.winAnsi = FormEncodingIsWinAnsi(prologue);
  a.epoch = g_prologueEpoch;
  return a.winAnsi;
}

// The prologue can only change through a form load, which moves the epoch on first: an
// answer kept from the current epoch is the one for these bytes, however long they are.
bool PrologueIsWinAnsi(const std::string& prologue) {
  const PrologueAnswer& a = g_prologueAnswer;
  if (a.epoch == g_prologueEpoch) return a.winAnsi;
  return FindPrologueAnswer(prologue);
}

}  // namespace

void FormPrologueReplaced() { ++g_prologueEpoch; }

int PdfShownSet(int fontSet) {
  if (fontSet == kSymSetWinLatin1 || !ShownUnderFormEncoding(fontSet)) return fontSet;
  const LoadedForm& form = Job().loadedForm;
  if (!form.prologue.present || !PrologueIsWinAnsi(form.prologue.bytes)) return fontSet;
  return kSymSetWinLatin1;
}

}  // namespace drivers
