// Symbol-set conversion of the print agent's texts with a shortcut for plain text. Most
// field values and data records are printable ASCII (bytes 32 to 126), which most pairs of
// sets give as they are: such a text is taken over unchanged instead of going through the
// whole conversion (descriptor, decoding, the pivot through UTF-16, scratch buffers) once
// for every record and every field drawn.
//
// Whether a pair gives printable ASCII as it is, is found once per pair by converting the
// 95 characters in one text, and only for a pair with a translation (a missing one would
// report, or blank, each time). The answers stand as long as what decided them: the
// symbol sets as initialised for the job (SymbolSetEpoch) and the copy option, which
// keys them. Any other text, including one that mixes ASCII with other characters, is
// converted whole, since not every translation converts a text as the sum of its pieces
// (a UTF-8 text that does not decode is taken as a whole, a function translation may keep
// a state).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/symset.h"

// The pairs asked about in this job.
class PlainTextSets {
 public:
  // Whether text can be taken over unchanged from one set into the other.
  bool Unchanged(SymSetId from, SymSetId to, std::string_view text);

 private:
  struct Pair {
    // Both sets in one number, so that a pair is told by one comparison.
    static uint64_t Sets(SymSetId from, SymSetId to) {
      return uint64_t{static_cast<uint32_t>(from)} << 32 | static_cast<uint32_t>(to);
    }
    uint64_t sets = 0;
    bool unchanged = false;
  };
  // Converts the probe for a pair not asked about before and keeps the answer.
  bool Probe(SymSetId from, SymSetId to);

  // The answers of the pairs asked about under one epoch and one copy option: either
  // changing drops them all, so that a pair is looked up by its sets alone (the option
  // seldom changes within a job, and a pair is probed again at little cost).
  std::vector<Pair> pairs_;  // a job uses two or three pairs
  uint64_t epoch_ = 0;       // the symbol sets' epoch the pairs were asked in
  int copyUnchanged_ = 0;    // the copy option they were asked under
};

// Whether every byte of text is printable ASCII (32 to 126).
bool IsPrintableAscii(std::string_view text);

// As SymSetConvertAlloc(from, to, text, out), through the job's pairs: 0, or -99 when the
// conversion failed.
int ConvertJobText(SymSetId from, SymSetId to, std::string_view text, std::string& out);
