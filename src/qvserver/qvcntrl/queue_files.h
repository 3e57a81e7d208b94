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
// Appends names to target, oldest modification time first (the time of directory/name);
// equal times keep their order in names. "stopserv.msg" (any case) goes first of them.
void MergeFilesByTime(const std::string& directory, const FileList& names, FileList& target);
// True when a name matches a pattern as the server matches its FileSpec.
bool QueuePatternMatch(const std::string& pattern, const std::string& name);
