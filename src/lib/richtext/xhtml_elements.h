// The XHTML elements outside the subset the reader reads for their formatting: which
// start a block of their own (and so a paragraph), which hold no text (their content is
// not read), and names of another namespace.
#pragma once

#include "lib/core/qvstring.h"

// div, h1 to h6, ul, ol, li, table, tr, td, th, blockquote, pre and the like.
bool qvTextXHTMLIsBlock(const qvString& name);
// head, title, script and style: what they hold is no text of the document.
bool qvTextXHTMLHoldsNoText(const qvString& name);
// A name of another namespace, as expat gives it ("namespace`local").
bool qvTextXHTMLIsForeign(const qvString& name);
