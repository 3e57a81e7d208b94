// Wildcard patterns over zero-terminated byte strings: '*' matches any run of characters
// (also none), '?' exactly one, '\' takes the next pattern character literally. Only A-Z
// and a-z fold when the match ignores case; bytes from 0x80 up never fold.
#pragma once

// True when the whole text fits the whole pattern. With questionSkipsStar set, '?' does
// not match a literal '*' of the text. A '\' that ends the pattern matches nothing more,
// so it acts as the end of the pattern.
bool WildcardMatch(const char* pattern, const char* text, bool caseSensitive, bool questionSkipsStar);

// WildcardMatch without the question-skips-star rule.
bool WildcardCompare(const char* pattern, const char* text, bool caseSensitive);
