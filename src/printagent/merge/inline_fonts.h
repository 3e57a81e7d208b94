// In-line fonts: choosing a form font by attributes or by symbol set. The matcher comes
// with the in-line text language; until then GetFontBySymbolSet reports that it is not
// part of this build.
#pragma once

#include "runtime/symset.h"

// A font of the form like base that prints one of the symbol sets of list (ended by -1),
// or -1.
int GetFontBySymbolSet(int base, const SymSetId* list, int flags);
