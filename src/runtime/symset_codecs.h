// The codecs between UTF-16 big-endian (set 102, bytes high first) and the other Unicode
// forms: UTF-8 (108), UTF-7 (107) and the byte orders 103, 117 and 118.
//
//   set  form                    mark
//   102  UTF-16 big-endian       none
//   103  UTF-16 little-endian    none
//   117  UTF-16 big-endian       FE FF first
//   118  UTF-16 little-endian    FF FE first
//
// UTF-8 here is the 16-bit form: one to three bytes per UTF-16 unit, surrogates encoded
// one by one. Decoders write whole units; encoders write their bytes until the sink is
// full (as a copy of the whole encoding would be cut).
#pragma once

#include <string_view>

#include "runtime/symset.h"
#include "runtime/symset_internal.h"

// A malformed, overlong or longer (4 to 6 byte) sequence becomes one blank (U+0020); a
// sequence cut off by the end of the text ends the decoding.
void SymSetUtf8Decode(std::string_view source, SymSetSink& out);
void SymSetUtf8Encode(std::string_view unicode, SymSetSink& out);

// RFC 2152. False on a byte of 0x80 or above outside a base64 run, non-zero bits left at
// the end of a run, a run that yields no unit, or a full output.
bool SymSetUtf7Decode(std::string_view source, SymSetSink& out);
// Letters, digits, ' ( ) , - . / : ? blank, tab, CR and LF are written directly, '+' as
// "+-", everything else in base64 runs each closed by '-'.
void SymSetUtf7Encode(std::string_view unicode, SymSetSink& out);

// Between 102 and the byte orders 103, 117 and 118: the source's mark is dropped, the
// bytes of each unit are swapped when the orders differ, the target's mark is written
// first.
void SymSetFromByteOrder(SymSetId form, std::string_view source, SymSetSink& out);
void SymSetToByteOrder(SymSetId form, std::string_view unicode, SymSetSink& out);
