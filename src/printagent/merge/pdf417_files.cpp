#include "printagent/merge/pdf417_files.h"

// No PDF417 builder is linked into this build, so no job can have made symbol files. The
// builder's own issue replaces this; it should remove only files it created itself (kept
// in its own list), never names read back from variables that the data can set.
void DeletePDF417TempFiles() {}
