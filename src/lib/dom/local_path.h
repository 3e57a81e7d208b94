// Local file names that outside input may name: resolved, and kept inside a directory.
#pragma once

#include <string>

#include "lib/core/qvstring.h"

// The text as UTF-8 bytes.
std::string qvDomUtf8(const qvString& s);
qvString qvDomFromUtf8(const std::string& s);
// The absolute directory a stream's file name lies in; the current directory without one.
std::string qvDomDirectoryOf(const qvString& fileName);
// A name as a local path: a relative one resolved against dir, a "file:" URL taken as its
// path. Empty for any other URL.
std::string qvDomLocalPath(const std::string& name, const std::string& dir);
// Whether path, its links and ".." resolved, lies inside dir.
int qvDomInside(const std::string& path, const std::string& dir);
