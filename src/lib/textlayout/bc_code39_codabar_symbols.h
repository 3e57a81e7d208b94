// The Code 39 and Codabar barcodes' symbology: character codes, validation, the Mod 43
// check character and the element sequences (index 0 narrow, 1 wide; a narrow space
// between characters).
//
// Code 39 encodes "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*" (lower-case letters as
// their capitals); one '*' at each end of the data is the start or stop the symbol draws
// anyway and is removed. Codabar encodes "0123456789-$:/.+abcd" and t, n, * and e, the
// other names of the start and stop characters a, b, c and d; a text that does not open
// or end with one of the eight gets start a or stop b.
#pragma once

#include <string>
#include <string_view>

#include "lib/textlayout/bc_elements.h"

namespace qvbc {

// A character's Code 39 code, 0 to 43, or 44 when it has none.
unsigned Code39Code(char16_t c);
bool Code39ValidChar(char16_t c);
// The validated text: characters without a code removed, one '*' at each end removed,
// and with checksum the Mod 43 check character appended.
std::u16string Code39Valid(std::u16string_view data, bool checksum);
// '*', the characters of the validated text, '*'.
Elements Code39Elements(std::u16string_view valid);

// A character's Codabar code, 0 to 19 (16 to 19 the start/stop characters), or 20 when
// it has none.
unsigned CodabarCode(char16_t c);
bool CodabarValidChar(char16_t c);
std::u16string CodabarValid(std::u16string_view data);
// Start a unless the text opens with a start/stop character, the characters, stop b
// unless it ends with one.
Elements CodabarElements(std::u16string_view valid);

}  // namespace qvbc
