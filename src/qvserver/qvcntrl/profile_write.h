// The INI file writer: the one way the console changes an INI file. It changes one key (or
// empties one section) and leaves every other line as it was, so comments, key order and
// layout written by hand survive.
//
// The file, as the runtime's reader (runtime/profile.h) takes it and this writer keeps it:
//
//   line            recognised as                        writer's part
//   [Name]...       section header; name up to ']'        the first header of the target
//                                                         section (any case) opens it
//   Key=value       key line; key = text before the       the first line whose key equals
//                   first '=', trailing blanks dropped,   the target key (any case) is
//                   any case                              replaced or dropped
//   (empty)         blank line                            held back, so a new key goes
//                                                         directly under its section's last
//                                                         line
//   anything else   kept as it is
//
// Lines end at LF (CR LF lines keep their CR); a NUL or Ctrl-Z ends the text the reader
// sees, so what follows it is kept after the new text as it stands. Lines are handled whole:
// no stretch of a long line can pass for a header.
//
// The new text goes to a temporary file beside the INI with the old file's mode and group,
// is flushed to disk and renamed over it, under a lock file ".<name>.lock" beside it so
// that two writers cannot lose each other's change. A symbolic link is written at its
// target.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Sets key to value in section; a null value removes the key's line, a null key removes
// every non-blank line of the section but its header. A null file is the program's own INI
// file. False, with the file unchanged, when it cannot be written or when a text would not
// read back as written: a CR, LF, NUL or Ctrl-Z in section, key or value; an empty
// section or one holding ']'; an empty key, one holding '=', beginning with '[' or ';' or
// ending in a blank or tab; a key line or header past the reader's 511 characters.
bool ProfileWriteString(std::string_view section, const char* key, const char* value, const char* file = nullptr);
bool ProfileWriteInt(std::string_view section, const char* key, int number, const char* file = nullptr);

// Whether the writer takes these texts (the checks above).
bool ProfileWriteAccepts(std::string_view section, const char* key, const char* value);
// The new text of an INI file for the change; text is the old content.
std::string ProfileRewriteText(std::string_view text, std::string_view section, const char* key, const char* value);
