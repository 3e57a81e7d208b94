// The symbol set in which a PDF field's text is given to its font.
//
// A simple PDF font shows each byte as its encoding names it. A font in a single-byte Latin
// set that has no PDF encoding of its own (PC-850, PC-8, Roman-8 ...) is shown under the
// form's encoding object, and when that is WinAnsiEncoding with no /Differences its bytes
// would print as Windows-1252 ones (PC-850's e-acute 0x82 as a low quote). Such a font's
// text is given in Windows-1252 instead; every other font keeps its own set.
#pragma once

#include <cstdint>
#include <string_view>

namespace drivers {

// Whether the encoding object that a form's preparation data defines (its ENCD record,
// looked for in the given bytes) is WinAnsiEncoding without a /Differences array.
bool FormEncodingIsWinAnsi(std::string_view formData);

// Tells the answers below that the loaded form's prologue is about to be read anew: the form
// loader calls it before it reads a form's header blobs, so that an answer found for an
// earlier form's prologue is not given for the new one, even when the new one lands in the
// same buffer. Anything else that replaces the prologue must call it too.
void FormPrologueReplaced();

// The set to convert a PDF field's text to for a font of fontSet: Windows-1252 (5) as the
// rule above says, else fontSet.
int PdfShownSet(int fontSet);

}  // namespace drivers
