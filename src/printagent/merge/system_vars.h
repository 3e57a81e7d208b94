// System variables: GLOBAL variables whose names start with "$" and whose values are
// computed each time they are read, and the special-character GLOBAL variables.
//
//   $DATE, $DATE0..$DATE27   today's date in the active (or the numbered) date layout
//   $TIME, $TIME1..$TIME7    the job's time in the active (or the numbered) time layout
//   $PAGE                    the printed page number
//   $FILE, $FFILE            the main data file's base name; its path (128 bytes at most)
//   $FIELDX, $FIELDY         the current field's position on the printable area ("0": none)
//   $CURRENTX, $CURRENTY     the print position on the printable area
//   $DUPLEXSURFACE           SIMPLEX, DUPLEXFRONT or DUPLEXBACK
//   $PRINTABLELEFTX, $PRINTABLETOPY, $PRINTABLERIGHTX, $PRINTABLEBOTTOMY
//   tb sm lf cr qu at        tab, ";", LF, CR, '"', "@" (set once, not computed)
#pragma once

#include <string>

// Creates the system and special-character variables in GLOBAL. 0 or the first error.
int DefineSystemVars();
// Computes the value of one system variable: 0, -99 (unknown name or a refused layout).
int SysVarValue(const std::string& name, std::string& value);
