// One printer language to a job: the output of a job goes to one printer, so every form
// the job loads must print the language its first form prints. A form of another
// language is refused when it is loaded, before it writes anything, naming both forms
// (message 297): its bytes would reach the printer as text of the other language.
//
// Languages that are one to a printer count as one: the Windows printer with Windows or
// form fonts (6, 20), ZPL with or without stored formats (14, 90). A form that writes
// nothing (88) prints in any job.
#pragma once

#include <string>

// The language's name for messages ("PostScript", "PDF", ...; the number when it has none).
std::string PrinterLanguageName(int language);
// Records the first form's language, or checks the form at path against it: 0, or -7
// after message 297.
int CheckFormLanguage(const std::string& path, int language);
