// KivoSOMParser: turns a SOM path expression (grammar in som_syntax.h) into the list of
// forms nodes it designates, from a start node, or from a model for expressions that begin
// with a model short cut or "!".
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/core/storage.h"
#include "lib/forms/som_syntax.h"

class KivoModel;
class KivoNode;
class KivoNodeList;

class KivoSOMParser {
 public:
  using BracketReferenceType = KivoSomBracket;

  KivoSOMParser() = default;
  KivoSOMParser(const KivoSOMParser&) = default;
  KivoSOMParser& operator=(const KivoSOMParser&) = default;
  ~KivoSOMParser() = default;

  // 1 with the matches in `result` (a new free list), 0 with it empty. `model` may be null:
  // short cuts other than "$" alone, and "!", are then bad syntax (0x7200).
  int resolve(const KivoNode& start, const qvString& expression, const KivoModel* model, KivoNodeList& result);

 private:
  // One sibling index per level climbed by a first section.
  qvStorage<int32_t> stack_{4};
};
