// Named resources stored inside the compiled form. The index lies at the resource index
// offset of the library record and is read with plain reads on first use:
//   SIZE      DESCRIPTION
//   len       the resource's path (at most 259 characters)
//   1         NUL
//   1         not read
//   8         form number: data size
//   size      the data
// The next entry follows the data; an empty path ends the chain. A chain that ends with
// the file instead is discarded, so it is read again at the next lookup.
#pragma once

#include <cstdint>
#include <string>

bool ResourceLookup(const std::string& name, int64_t& offset, int32_t& size);
bool ResourceExists(const std::string& name);
void ResourceLoadIndex();
void ResourceFreeIndex();
