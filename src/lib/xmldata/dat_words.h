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
// Rich-text values: the in-line switch, its argument, the margins line, the enhanced
// lead-in's two commands and the closing reset.
const qvString& inlineText();
const qvString& on();
const qvString& tab();
const qvString& fieldNameLeadIn();
const qvString& plain();
const qvString& freset();

}  // namespace qvDatWords
