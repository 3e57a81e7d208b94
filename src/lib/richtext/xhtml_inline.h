// Rich text as XHTML translated into the print agent's in-line text commands in two passes
// over the same document: the pre-parse writer first collects the margins (the tab text)
// and the first paragraph's alignment (the alignment suffix), then the in-line command
// writer, given that margin list, writes the commands.
#pragma once

#include "lib/core/qvstring.h"

struct qvTextInlineSettings {
  int paragraphFormatting = 0;  // alignment, spacing and indent-continuation commands
  qvString paragraph;           // written at a paragraph end (without alignment)
  qvString line;                // written for an LF
  qvString spacing;             // the line spacing command, its %s the value in inches
  int strike = 0;               // strike-out commands
  int scopes = 0;               // push and pop around spans
};

struct qvTextInlineResult {
  qvString text;       // the commands
  qvString tabText;    // the margin summary, empty without margins
  qvString alignSuffix;  // "", "_align_center" or "_align_right"
  // The elements outside the reader's subset, read for their text only: their names,
  // separated by ", "; empty when there were none.
  qvString unreadElements;
};

// Raises the reader's errors (18440, 18441); nothing is kept of a failed translation.
qvTextInlineResult qvTextXHTMLToInline(const qvString& document, const qvTextInlineSettings& settings);
