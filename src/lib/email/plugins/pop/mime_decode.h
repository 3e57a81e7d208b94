// The content decoders and encoders of the transport's mail: quoted-printable, base64 and
// uuencode. Decoding never fails: what cannot be decoded is skipped or stays as it is.
//
// Quoted-printable: "=" and the two characters after it stand for the byte of that
// hexadecimal value; a value of 0 (also "=" CR LF, a soft line break) removes the three.
//
// uuencode, one line:
//   length character  (byte count + 32; "`" for 0)
//   4 characters per 3 bytes: 6 | 2+4 | 4+2 | 6 bits, each value + 32, "`" for 0
// Lines hold at most 45 bytes; a block is "begin MODE NAME", the lines, "`", "end".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string qvEmQuotedPrintableDecode(std::string_view text);
// escape and two hexadecimal digits stand for the byte of that value ("%" in RFC 2231
// values, "=" in RFC 2047 Q words, where underscoreIsBlank makes "_" a blank); anything
// else stays.
std::string qvEmHexEscapeDecode(std::string_view text, char escape, bool underscoreIsBlank);
// Characters outside the alphabet are skipped; decoding ends at the first "=".
std::string qvEmBase64Decode(std::string_view text);
// lineBreaks: a LF after every 76 characters.
std::string qvEmBase64Encode(std::string_view bytes, bool lineBreaks);
// The bytes of one uuencoded line appended to out: false when the line's first character
// is outside blank to "_" and not "`" (a bad line, nothing appended).
bool qvEmUudecodeLine(std::string_view line, std::string& out);
// Every line of the contents (45 bytes a line) with its LF, then "`" and its LF.
std::string qvEmUuencode(std::string_view bytes);
