#include "printagent/drivers/pdf_shown_set.h"

#include <cstddef>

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

int PdfShownSet(int fontSet) {
  if (fontSet == kSymSetWinLatin1) return fontSet;
  const SymSetInfo* info = SymSetGet(fontSet);
  if (info == nullptr || info->encodingClass != 1 || info->fontType != kFontTypeLatin || info->pdfName[0] != 0)
    return fontSet;
  const LoadedForm& form = Job().loadedForm;
  if (!form.prologue.present || !FormEncodingIsWinAnsi(form.prologue.bytes)) return fontSet;
  return kSymSetWinLatin1;
}

}  // namespace drivers
