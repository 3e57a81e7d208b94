// The files waiting in a directory, as the monitor windows list them.
//
// A file list holds plain names (no directories) of regular files. Patterns are the
// server's: '*' and '?' wildcards compared without case, "*.*" matching every name.
#pragma once

#include <optional>
#include <string>
#include <vector>

using FileList = std::vector<std::string>;

// The regular files of the directory matching the pattern, in the order the directory
// gives them; nothing when the directory cannot be read.
std::optional<FileList> ListDirectoryFiles(const std::string& directory, const std::string& pattern);
// True when the path names a directory.
bool DirectoryExists(const std::string& directory);
// Why the path is no directory this user can use: 0 when it is one, else the system's
// reason (ENOENT, ENOTDIR, or EACCES when a directory above it keeps this user out).
int DirectoryError(const std::string& directory);
// The text that says so for a path DirectoryError refused: the message given (the
// directory, or it and what comes after) when it is not there, else message 311 naming the
// reason, since a directory this user may not enter is not missing.
std::string DirectoryProblemText(int missingMsg, const std::string& directory, int error,
                                 const std::string& before = {});
// Appends names to target, oldest modification time first (the time of directory/name);
// equal times keep their order in names. "stopserv.msg" (any case) goes first of them.
void MergeFilesByTime(const std::string& directory, const FileList& names, FileList& target);
// True when a name matches a pattern as the server matches its FileSpec.
bool QueuePatternMatch(const std::string& pattern, const std::string& name);
