/*
 * Gives data code its own names for the utility library's reserved-word check, its reversal and
 * comparison.
 */
#include "lib/data/field_names.h"

#include "lib/core/basic_words.h"

void QvDataLegalFieldName(qvString& name) { QVVBReservedWordCheck(name); }

qvString QvDataOriginalFieldName(const qvString& stored) { return QVVBReservedWordRevert(stored); }

int QvDataReservedWordCompare(const qvString& a, const qvString& b) { return QVVBReservedWordCompare(a, b); }
