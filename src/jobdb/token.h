// The token reader: cuts one line into tokens separated by white space (blank, tab, LF, VT,
// FF, CR), where double quotes group white space into a token and a doubled double quote
// stands for one literal quote. The reading position is one process-wide pointer into the
// caller's line (the programs are single-threaded); it never owns the line, so the line must
// outlive the reading.
#pragma once

#include <cstddef>

// Reads the next token into buffer (always NUL-terminated when size > 0). A non-null line
// starts reading there; null goes on from the current position. True when the token did not
// fit and was cut; the position then still moves past the whole token. Before any line was
// given, and after the last token of a line, the token is empty and the result false.
bool TokenNext(char* line, char* buffer, std::size_t size);

// Removes the next token (from line, or from the current position when null) and the white
// space before it from the line, in place, by moving the rest of the line over it. The
// position is left where the removed token began.
void TokenSkip(char* line);

// Reads tokens (from line, or on from the current position when null) until one fits the
// pattern (WildcardCompare). Gives the position at which reading of that token began, which
// may be white space before it, or null when no token fits. Tokens of more than 1024
// characters are compared cut to 1024.
char* TokenFind(char* line, const char* pattern, bool caseSensitive);

// The current reading position (null before any line was given).
char* TokenPosition();
// Forgets the position, so that reading yields empty tokens until a line is given.
void TokenReset();
