// File names and URL references: turns a name from the data, the options or a form into
// a local file name.
#pragma once

#include "printagent/merge/options.h"

// A plain name is joined to the base directory (when given and the name is not
// absolute); a name with a directory part is used as it is when that file exists, else
// the joined name when it exists, else it is reported (-214) and used as given. A URL
// (http:, https:, ftp:, or any name under such a base) is fetched; while SecurityLevel
// forbids URL support (-259 "URL support") it is handled as a file name. None after a
// reported error.
OptText ResolveFileOrURL(const char* name, const char* base);
// Downloads a URL into a local file. The HTTP client and the URL cache are not part of
// this build: reports that and gives none.
OptText FetchURL(const char* name, const char* base);
