// Text helpers of the XHTML reader: UTF-8 both ways, element names as expat gives them
// (the XHTML namespace dropped), and text escaped for XML.
#pragma once
#include <cstddef>
#include <string>

#include "lib/core/qvstring.h"

// UTF-8 both ways. A byte that is no part of a valid sequence becomes the lone surrogate
// U+DC00 + byte and is written back as that byte, so that the XML parser sees the bytes
// as they were and reports them.
qvString qvTextFromUtf8(const char* bytes, size_t n);
std::string qvTextToUtf8(const qvString& text);
// "http://www.w3.org/1999/xhtml`p" is "p"; any other name as it stands.
qvString qvTextXHTMLName(const char* name);
// &, <, > (and " when inAttribute) as entity references.
void qvTextXmlEscape(const qvString& text, int inAttribute, qvString& out);
