// The archive form of a string inside a stream's records:
//
//   record { version 0, length, one unsigned number per UCS-2 unit }
//
// all numbers variable-length. Reading drops 0 units, as appending them does.
#pragma once

#include "lib/core/qvstring.h"

class qvStreamFile;

void StringFileSave(const qvString& s, qvStreamFile* f, unsigned long flags);
void StringFileRead(qvString& s, qvStreamFile* f);
