// Test support: the records of a picture (an HMETAFILE of the handle API) as lines of
// text, one a record, "NAME value value ...": object indexes, coordinates, styles and
// colours (0xBBGGRR) as the record holds them. Header and end records are left out.
#pragma once

#include <string>
#include <vector>

#include "port/gdi/api/gdi_handles.h"

std::vector<std::string> EmfListing(HMETAFILE picture);
// The lines that start with one of the names.
std::vector<std::string> EmfLines(const std::vector<std::string>& listing, std::initializer_list<const char*> names);
