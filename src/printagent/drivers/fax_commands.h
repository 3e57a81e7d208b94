// Fax server commands around a document: ^fax lines store FAX variables per fax command
// number; the form's first two printer option texts are the header and trailer templates
// that turn them into commands. With device flag 0x10 the document goes to an attachment
// beside the command file, and the command file gets its unique ".fax" name only once
// both are complete, so that the fax server never takes half a pair.
//
// Template grammar (D the opener, T the closer, the template's first two characters):
//   D T [D literal T] ... FOR loop ENDFOR ... [D closing T]
// Inside the loop, segments "D format T" are written once per command number i whose
// variables the format names (format filled with i and with 32767 and substituted: when
// the two differ, i applies); "D prefix D format T" writes prefix once before the first
// segment that applies.
#pragma once

#include <cstddef>
#include <string>

namespace drivers {

int AddFaxCommand(const char* line);  // 0, -237, -181 or the substitution's error
int WriteFaxHeader();                 // 0, -8, -99
int WriteFaxTrailer();                // 0 or an error (reported)
int ExpandFaxLoop(const std::string& tmpl, std::size_t from, std::size_t to);
// For the output close: whether a trailer is due, and the command file put in place
// (complete is false for a failed job: neither file of the pair stays).
bool FaxTrailerDue();
int FinishFaxOutput(bool complete);
void ResetFaxState();

}  // namespace drivers
