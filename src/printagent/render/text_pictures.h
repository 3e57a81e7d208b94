// Text pictures ("(999) 999-9999", "!XXX"): the literals of the picture are stripped from
// the value, then the value is laid into the picture position by position. Also the case
// mapping of accented letters that the '!' and ';' positions use.
#pragma once

#include <string>
#include <string_view>

// Deletes from text every occurrence of the picture's literals: each picture character
// but 'X', 'x' and '9', a backslash taking the next character as a literal.
void StripPictureLiterals(std::string& text, std::string_view picture);
// 'X' any character, '9' a digit, '!' capital, ';' small letter, '\' the next picture
// character as a literal, anything else a literal. 0, -983 when the value is too short,
// -984 when a '9' meets something other than a digit. The value is left unchanged on
// failure.
int ApplyTextPicture(std::string& value, std::string_view picture);

// Below 128 the C upper/lower case; from 128 the Roman-8 accented pairs.
unsigned char CharToUpperAccented(unsigned char c);
unsigned char CharToLowerAccented(unsigned char c);
