// Translation table files, as the translation table utility writes them:
//
//   Items:<count>\n              the number of pairs, decimal
//   SSSS TTTT SSSS TTTT ... \n   count pairs "%04X %04X ": source code, target code
//
// The reader takes the pairs as hexadecimal numbers of one to four digits separated by
// any white space (so CR LF line ends and one pair a line read as well). A file whose
// count is missing, negative or more than the file can hold, or that has fewer pairs than
// its count, or a code that is not hexadecimal or has more than four digits, is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/symset.h"
#include "runtime/symset_translation.h"

// The count of the "Items:" line; pos is left after the count. -1 when the line is
// missing or bad, or the count is more than the rest of the text can hold.
int SymSetTableFileCount(std::string_view text, std::size_t& pos);
// Reads count pairs from pos. False with error set ("pair 3 of 10: ...") when the text
// does not hold them.
bool SymSetReadTableFile(std::string_view text, std::size_t pos, int count, std::vector<SymSetPair>& pairs,
                         std::string& error);
// Parses a whole table file text: the pairs sorted by source code, one per source (the
// smallest target of equal sources). False with error set when the text is refused.
bool SymSetParseTableFile(std::string_view text, std::vector<SymSetPair>& pairs, std::string& error);

// Loads the table file of a translation from to: as named, else in the key file's
// directory under the same name, else there under its base name (each without regard to
// case when the exact name is not there). Code 10 when none opens
// (with the name and the directory) or the text is refused (with the name and the
// reason); code 100 on success.
bool SymSetLoadTableFile(const std::string& name, SymSetId from, SymSetId to, std::vector<SymSetPair>& pairs);

// Table files longer than this are refused: 64 MiB holds every 16-bit pair many times.
inline constexpr std::size_t kSymSetMaxTableFile = std::size_t{64} << 20;
