// The INI file reader. Files are read whole once per process and searched in memory; the
// reader never writes.
//
// Syntax, as this reader takes it:
//   [Section]            name up to the first ']'; sections compare without case
//   Key=value<TAB>remark leading white space of the value skipped, cut at the first tab,
//                        trailing white space dropped; "quoted" or 'quoted' values lose
//                        their quotes; keys compare without case, keep leading blanks
//   ;Key=...             an ordinary line for look-ups, left out of key listings
// Lines are at most 511 characters (a longer one continues as the next line); CR LF and
// LF both end a line; a Ctrl-Z ends the text; nothing before the first section is read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Looks up section/key into buffer (always NUL-terminated, cut to size-1) and gives the
// length stored. A null file means the program's INI file. A null key lists the section's
// keys, NUL-separated and double-NUL-ended (-1 when they do not fit). Not found: the
// default, cut to size-1.
int ProfileGetString(std::string_view section, const char* key, std::string_view def, char* buffer,
                     std::size_t size, const char* file = nullptr);

// The same as a string, with the buffer size the caller's setting allows (256 by default).
std::string ProfileGetString(std::string_view section, std::string_view key, std::string_view def = {},
                             std::size_t size = 256, const char* file = nullptr);

// The value as ProfileGetString gives it, or nothing when the key is not there: for a
// caller whose default costs work to make.
std::optional<std::string> ProfileFindString(std::string_view section, std::string_view key, std::size_t size = 256,
                                             const char* file = nullptr);

// The key names of a listing into a buffer of size (those that fit), each its own
// string: for a caller that wants the names rather than the buffer.
std::vector<std::string> ProfileKeyNames(std::string_view section, std::size_t size, const char* file = nullptr);

// The value read as a decimal integer (0 when it has no digits), or def when missing.
int ProfileGetInt(std::string_view section, std::string_view key, int def, const char* file = nullptr);

void ProfileSetFile(std::string_view name);
const std::string& ProfileGetFileName();
// Why a file (null: the program's INI file) gives no keys: "cannot read INI file NAME:
// REASON", or that it is UTF-16; empty when it was read.
std::string ProfileFileProblem(const char* file = nullptr);
void ProfileFreeCache();
// Drops one file (null: the program's INI file) from the cache, so that the next look-up
// reads it again: the console calls it before it rewrites a file.
void ProfileUnload(const char* file = nullptr);
// With on, every look-up first checks whether its file changed on disk (time, size or
// inode) since it was read, and reads it again if so: the console, whose INI files an
// administrator edits by hand while it runs, turns it on. Off by default.
void ProfileWatchChanges(bool on);
// '[' ']' '=' '\'' '"' ';' '^' in that order.
const char* ProfileGetSpecialChars();

// The look-up over one text, for ProfileGetString and for the fuzz target. found is set
// when the key (or, for a listing, a section with at least one key) was found.
int ProfileLookupText(std::string_view text, std::string_view section, const char* key, char* buffer,
                      std::size_t size, bool& found);
