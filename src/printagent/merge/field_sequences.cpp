#include "printagent/merge/field_sequences.h"

// Nothing can have created a sequence in this build: the positional data commands come
// with their own issue, which replaces this with the release of its lists.
void FreeFieldSequences() {}
