// The merge loop: reads the data stream record by record and runs each job in it.
#pragma once

#include "printagent/merge/options.h"

// Merges the preamble and the data (either may be none) into the form. The data stream
// reader and its command interpreter are not part of this build: reports that (-650) and
// gives -99.
int MergeData(const OptText& preamble, const OptText& data);
