// Operations on file names. Separators are '\', '/' and ':' (a drive letter's colon counts);
// the separator this system adds is '/'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char kPathSeparator = '/';

bool PathIsSeparator(char c);
// Position of the last separator, or npos.
std::size_t PathFindLastSeparator(std::string_view path);
// The text after the last separator; all of it when there is none.
std::string_view PathFindFileName(std::string_view path);
// Position of the last '.' not followed by a separator, or npos.
std::size_t PathFindExtension(std::string_view path);
// At most 3 characters after that '.'; empty when there is no extension.
std::string PathGetExtension(std::string_view path);
void PathRemoveExtension(std::string& path);
// Appends "." and ext when the path has no extension (an empty ext still adds the dot).
void PathAddExtension(std::string& path, std::string_view ext);
std::string PathGetBaseName(std::string_view path);
// Up to and including the last separator; empty when there is none.
std::string PathGetDirectory(std::string_view path);
void PathStripDir(std::string& path);
// Ends the path at its last '/' or '\' (a drive colon does not count).
void PathRemoveLastPart(std::string& path);
void PathAddSeparator(std::string& path);
void PathPrependDir(std::string& path, std::string_view dir);
bool PathIsAbsolute(const char* path);

// A file name part of at most limit characters, each from "!" upwards except the
// characters "/:?*<>|" (and DEL when refuseDel): 0, -1 for a character outside that set,
// -2 when the part is longer than limit.
int FileNamePartCheck(std::size_t limit, const char* text, std::size_t length, bool refuseDel = false);
// An 8.3 name (the directory already taken off): -1 for a refused character anywhere,
// else -2 when the name part is longer than 8 or the extension longer than 3, else 0.
int FileNameCheck(std::string_view name, bool refuseDel = false);

// The file name after the last separator as an 8.3 name, with DEL refused as well: 0, -1
// for a refused character, -2 for a part too long.
int ValidateFileName83(std::string_view path);
// One part of such a name: FileNamePartCheck with DEL refused.
int CheckNamePart(std::size_t max, const char* text, std::size_t length);
// Copies the root of path (a leading pair of separators with the machine name after it,
// or a drive letter and its colon) and the path up to, not including, its n-th further
// separator into out; with n = 0 the root and the separator after it. 1 when that many
// separators were found, else 0 with the whole path in out.
int PathRootPrefix(std::string_view path, int n, std::string& out);
