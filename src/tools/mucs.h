// The translation table utility (QvMucs): text tables in five notations turned into the
// translation table files the symbol-set loader reads (runtime/symset_tablefile.h), and
// such files turned back into text.
//
// Text notations, one entry a line (a line's first 200 characters are read; a last line
// without a line end is not):
//
//   -dh  0x9C4F=0x9D3F             hexadecimal pairs (the default)
//   -du  0x9C4F<tab>0x9D3F         the Unicode consortium's mapping tables (format A);
//                                  what follows the second code (a comment) is ignored
//   -di  40015=40255               decimal pairs
//   -db  156079=157063             each code as first byte x 1,000 + second byte
//   -dc  <0020> <0022> <0041>      CMap ranges: each source of the range to consecutive
//        <0020> <0022> 65          targets (the first target hexadecimal or decimal)
//
// Lines that do not parse are skipped, and so are codes past 16 bits (a byte part above
// 255), ranges that end before they start or whose targets run past 0xFFFF, and every
// pair whose target is 0xFFFF (no mapping): the count of the "Items:" line is the number
// of pairs that follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/symset_translation.h"

enum class MucsNotation { kHex, kUnicode, kDecimal, kBytes, kCmap };

struct MucsOptions {
  bool toTable = true;  // -bin; -txt turns a table file into text
  MucsNotation notation = MucsNotation::kHex;
  bool reverse = false;  // -rev: source and target swapped
};

// The pairs one text line stands for (none when it is skipped), reversed with -rev.
void MucsLinePairs(std::string_view line, const MucsOptions& options, std::vector<SymSetPair>& pairs);
// The pairs of a whole text table, line by line.
std::vector<SymSetPair> MucsTextPairs(std::string_view text, const MucsOptions& options);
// The table file's text for pairs: "Items:N\n", "SSSS TTTT " each, "\n".
std::string MucsTableFileText(const std::vector<SymSetPair>& pairs);
// One text line of a pair in the notation (reversed with -rev).
std::string MucsPairLine(SymSetPair pair, const MucsOptions& options);

// The run on the command line: 0 on success, -1 on failure (usage: 0).
int MucsMain(int argc, char** argv);
