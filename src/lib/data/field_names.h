// Field names from data made legal identifiers for form scripts and back, by the utility
// library's BASIC-name rule: characters other than letters, digits and "_" become "0x"
// and their code in lower-case hexadecimal; a name that then starts with no letter, or is
// a reserved word (the 644 words of the utility library's table, compared with only A to
// Z folded), gets "QV_" in front. A name that starts with "QV_" (any case) is left alone.
#pragma once

#include "lib/core/qvstring.h"

void QvDataLegalFieldName(qvString& name);
qvString QvDataOriginalFieldName(const qvString& stored);
// Code units compared with only A to Z folded; a text that ends first is smaller.
int QvDataReservedWordCompare(const qvString& a, const qvString& b);
