// Named field sequences for positional data (^record, ^continue, ^key, ^data).
#pragma once

// Frees the job's named field sequences. The sequence commands are not built yet, so a
// job has none.
void FreeFieldSequences();
