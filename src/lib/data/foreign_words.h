// The numbers and words on the command lines of foreign objects (notes, OLE objects):
// blank-separated, a missing number reading as 0.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/core/qvstring.h"

class qvDataStreamFile;

namespace qvForeignLine {
// The rest of the current command line split at blanks.
std::vector<qvString> Words(qvDataStreamFile& stream);
// Word i, or an empty word past the end.
qvString Word(const std::vector<qvString>& words, size_t i);
// Word i as a decimal number (its leading digits); 0 when missing.
int32_t Number(const std::vector<qvString>& words, size_t i);
// A whole number in decimal.
qvString Text(int64_t n);
}  // namespace qvForeignLine
