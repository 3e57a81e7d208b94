// Names turned into BASIC identifiers for form scripts and back: characters an identifier
// cannot hold become "0x" and their code in lower-case hexadecimal, and a name that starts
// with something other than a letter, or is a word the language or the form scripting
// environment reserves, gets the prefix "QV_". A name that already carries the prefix is
// left as it is.
#pragma once

#include "lib/core/qvstring.h"

void QVVBReservedWordCheck(qvString& name);
// The name an identifier stands for. Only two hexadecimal digits are read after "0x", so
// names with characters below 16 or above 255 do not come back exactly.
qvString QVVBReservedWordRevert(const qvString& identifier);
// The order of the reserved-word table: code units compared with only A to Z folded to a
// to z; a text that ends first is smaller. Below 0, 0 or above 0.
int QVVBReservedWordCompare(const qvString& a, const qvString& b);
