// Round trips of one-byte characters, answered from a table per pair of sets. The font
// search asks, for each new character of a job, whether it survives a trip to a font's set
// and back, and each answer costs two whole conversions (descriptors, decoding, scratch
// buffers, allocations).
//
// A pair gets a table after a round trip of one of its one-byte characters went through
// the conversion both ways, so that every translation it needs is loaded and every message
// was reported as before, and only when nothing but those translations decides any of its
// answers:
//   - the source set is a single-byte set (all 256 bytes) or UTF-8 (its 128 one-byte
//     characters), and the target a single-byte set;
//   - both ways are direct translations (through UTF-16 for UTF-8) that are loaded and
//     usable, so no text of the pair is copied, blanked or reported missing;
//   - each character converts into exactly one character each way (checked as the table
//     is made).
// The table is made by running the same translations and UTF-8 codec over all its
// characters at once. Other characters and pairs go through the conversion as ever.
#pragma once

#include <optional>

#include "runtime/symset.h"

// The table's answer for the one-byte character byte of from, or nothing when the pair has
// no table, the character is not one it holds, or the scratch buffers are short (the
// conversion then runs and may fail as it would have).
std::optional<bool> SymSetRoundTripFind(SymSetId from, SymSetId to, unsigned char byte);
// Makes the pair's table, when it may have one, after a round trip through the conversion
// whose first half gave a text (so that the second half ran too). Decided once per pair.
void SymSetRoundTripLearn(SymSetId from, SymSetId to);
// True when the pair has a table.
bool SymSetRoundTripHasTable(SymSetId from, SymSetId to);
// Forgets every pair (SymSetTerm, a new key file).
void SymSetRoundTripForget();
