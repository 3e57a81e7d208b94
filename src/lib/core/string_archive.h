// The archive record of a string, inside one record of the stream:
//
//   field     form
//   version   compact number, 0
//   length    compact number, units
//   units     one compact number per UCS-2 unit, in order
//
// A unit that does not fit 16 bits raises the stream's error; zero units are dropped when
// read back.
#pragma once

#include "lib/core/qvstring.h"

class qvStreamFile;

void StringFileSave(qvStreamFile* s, const qvString& text);
void StringFileRead(qvStreamFile* s, qvString& text);
