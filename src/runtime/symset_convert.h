// Conversion of texts between symbol sets: a direct translation when one exists (a
// built-in table or function, or a user translation of the key file with its table file
// and overrides), otherwise through UTF-16 big-endian (set 102) as the pivot. The Unicode
// forms (103, 107, 108, 117, 118) always pass through 102.
//
// Lengths are in bytes; destinations are not NUL-terminated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/symset.h"

// Converts into destination (at most destinationSize bytes; the text is cut when it does
// not fit). Gives destination, or nullptr when an argument is null or zero or the
// conversion failed.
char* SymSetConvert(SymSetId from, SymSetId to, const char* source, std::size_t sourceLength, char* destination,
                    std::size_t destinationSize);
// The length the conversion gives.
std::size_t SymSetConvertedLength(SymSetId from, SymSetId to, const char* source, std::size_t sourceLength);
// Converts into out, sized by SymSetConvertedLength. 0, or -99 on failure (out of memory
// is reported with code 11). An empty source gives 0 and an empty out.
int SymSetConvertAlloc(SymSetId from, SymSetId to, const char* source, std::size_t sourceLength, std::string& out);

// The first character of text (its length by the source set) converted into buffer, which
// holds kSymSetCharBuffer bytes; the bytes not written are zero. Gives buffer.
inline constexpr std::size_t kSymSetCharBuffer = 3;
char* SymSetConvertChar(SymSetId from, SymSetId to, std::string_view text, char* buffer);

// True when a usable translation exists, directly or through set 102.
bool SymSetCanConvert(SymSetId from, SymSetId to);
// Whether converting a text of printable ASCII (bytes 32 to 126) between a set of bytes
// and UTF-8 gives the text as it is, answered from the table of the set and 102
// without a conversion; nothing for any other pair or translation, which only a
// conversion answers.
std::optional<bool> SymSetKeepsPrintableAscii(SymSetId from, SymSetId to);

// The character a translation writes for codes it cannot map, in the target set (and in
// its Unicode form when it has one). Writes at most kSymSetReplacementBuffer bytes and
// gives their number.
inline constexpr std::size_t kSymSetReplacementBuffer = 8;
std::size_t SymSetGetReplacementChar(SymSetId from, SymSetId to, char* buffer);

// True when the first character of text survives a trip to the target set and back.
bool SymSetCharRoundTrips(std::string_view text, SymSetId from, SymSetId to);

// The first suitable set of candidates (ended by -1) for the first character of text, or
// -1. FindSetsForChar lists every candidate that can show the character in result (room
// for all candidates and the -1 that ends the list) and gives their number.
SymSetId SymSetFindSetForChar(std::string_view text, SymSetId from, const SymSetId* candidates);
int SymSetFindSetsForChar(std::string_view text, SymSetId from, const SymSetId* candidates, SymSetId* result);
