// Single characters converted between two sets, remembered per pair. Text is laid out and
// measured one character at a time, and an invoice's few dozen distinct characters would
// otherwise each go through the whole conversion (descriptor, decoding, scratch buffers)
// thousands of times a page.
//
// A remembered result is the one SymSetConvertChar wrote the first time. It stands as long
// as what decided it stands: the pair's descriptors (settled at their first use until
// SymSetTerm or a new key file), the copy option (part of the key), a known-missing list
// with room (else each conversion reports again, so nothing is remembered) and enough free
// scratch buffers for any way a conversion takes (else the conversion runs and may fail as
// it would have).
#pragma once

#include <string_view>

#include "runtime/symset.h"

// Writes the remembered conversion of ch (one whole character of from) into buffer
// (kSymSetCharBuffer bytes) and gives true, or gives false when there is none.
bool SymSetCharMapFind(SymSetId from, SymSetId to, std::string_view ch, char* buffer);
// Remembers the conversion of ch that buffer holds.
void SymSetCharMapStore(SymSetId from, SymSetId to, std::string_view ch, const char* buffer);
// Forgets every pair (SymSetTerm, a new key file).
void SymSetCharMapForget();
