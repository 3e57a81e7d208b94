// File operations of the runtime: existence, moves, temporary and unique names, and the
// XML sniffing of an open file.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

bool FileExists(std::string_view path);
bool FileMove(std::string_view from, std::string_view to);

// A new empty file "<prefix3>XXXXXX" in dir (else the temporary directory) that nobody else
// holds; the caller opens it by the name given and removes it when done. The prefix
// defaults to "QVX" when shorter than 3 characters. Nothing on failure.
std::optional<std::string> FileGetTempName(std::string_view dir, const char* prefix);
// The same with ".ext" at the end of the name.
std::optional<std::string> FileGetTempNameExt(std::string_view dir, const char* prefix, std::string_view ext);
// A name made from the prefix (2 characters, "qv" by default), the process id, the time and
// a letter a..z, created empty so that nobody else takes it; nothing when all 26 exist.
std::optional<std::string> FileMakeUniqueName(std::string_view dir, const char* prefix, const char* ext);
// The same name, not created: the first candidate that no file holds now. Its writer claims
// it when the file is complete, linking the file there without replacing one
// (port::AtomicFile::OpenNew), so that no empty file stands under the name meanwhile and
// none is made and removed again. The process id in the name keeps other print agents off
// it while this one lives.
std::optional<std::string> FileChooseUniqueName(std::string_view dir, const char* prefix, const char* ext);

// Reads the first bytes of an open file: true when they begin with "<?xml" (any case), after
// a UTF-8 or UTF-16 byte-order mark if there is one, or, for a document without that
// declaration, with blanks and then a comment, a document type declaration or a start tag;
// UTF-16 (marked, or known by its first bytes) is read in its units. The file is left after
// the mark (text_form.h).
bool IsXMLFile(std::FILE* file);

// Copies source over target, replacing it whole or not at all (target keeps its mode and
// group when it exists). False when source cannot be read or target not written.
bool CopyFileOver(std::string_view source, std::string_view target);
