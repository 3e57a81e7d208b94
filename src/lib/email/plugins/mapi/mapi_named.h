// Named properties of messages and folders: the tag of a name (its id from the property
// object, made when new, with the type of the operation), values by occurrence, and the
// setters that write and save them.
#pragma once

#include "lib/email/plugins/mapi/mapi_env.h"

mapi::ULONG qvMapiNamedTag(mapi::IMAPIProp* prop, const qvString& name, mapi::ULONG type);
// The value at occurrence of a multi-valued number or string; 0 when absent or past the end.
int qvMapiMultiNumber(const mapi::SPropValue* v, unsigned occurrence, int& out);
int qvMapiMultiNumber(const mapi::SPropValue* v, unsigned occurrence, long& out);
int qvMapiMultiString(const mapi::SPropValue* v, unsigned occurrence, qvString& out);
// Sets one value (SetProps, then SaveChanges KEEP_OPEN_READWRITE).
int qvMapiSetSingle(mapi::IMAPIProp* prop, const mapi::SPropValue& value, int* stale);
// Sets the element at occurrence of a multi-valued number (I2, LONG or CURRENCY by the tag's
// type): the array grows with zeros when the occurrence is past its end.
int qvMapiSetMultiNumber(mapi::IMAPIProp* prop, const mapi::SPropValue* old, mapi::ULONG tag, int64_t value,
                         unsigned occurrence, int* stale);
int qvMapiSetMultiString(mapi::IMAPIProp* prop, const mapi::SPropValue* old, mapi::ULONG tag, const qvString& value,
                         unsigned occurrence, int* stale);
