// The command words of the writers, built once when the library loads.
#pragma once

#include "lib/core/qvstring.h"

namespace qvDatWords {

const qvString& group();
const qvString& dataGroupBegin();
const qvString& dataGroupEnd();
const qvString& undefine();
const qvString& prefix();
const qvString& global();
const qvString& terminator();
const qvString& newField();
const qvString& job();

}  // namespace qvDatWords
