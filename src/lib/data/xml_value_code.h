// Values that XML cannot carry as text: XML 1.0 allows no C0 control but tab, line feed and
// carriage return, so a value holding one (ESC and 0x01 of printer data, a 0) is written as
// the Base64 of its UTF-16LE units, and its element says so:
//
//   <FIELD kivo:encoding="base64-utf16le">eAAbAHkA</FIELD>     the value "x", ESC, "y"
//
// The reader takes an element with that attribute (and no other) as a field whose value is
// the decoded units.
#pragma once

#include "lib/core/qvstring.h"

// The attribute's name and value.
const qvString& qvDataXmlCodeAttr();
const qvString& qvDataXmlCodeName();
// Whether the value holds a unit that XML text cannot carry.
int qvDataXmlNeedsCode(const qvString& value);
// The text without those units (for comments, which no attribute can mark as encoded).
qvString qvDataXmlCarried(const qvString& text);
qvString qvDataXmlEncodeValue(const qvString& value);
// The value again; element names the element in the message of bad Base64 (20495).
qvString qvDataXmlDecodeValue(const qvString& text, const qvString& element);
