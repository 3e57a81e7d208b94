#include "printagent/merge/inline_fonts.h"

#include "printagent/merge/not_built.h"

int GetFontBySymbolSet(int, const SymSetId*, int) {
  ReportNotBuilt("Font choice by symbol set");
  return -1;
}
