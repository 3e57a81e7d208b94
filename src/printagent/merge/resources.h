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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "port/file.h"

bool ResourceLookup(const std::string& name, int64_t& offset, int32_t& size);
bool ResourceExists(const std::string& name);
void ResourceLoadIndex();
void ResourceFreeIndex();

// An open resource: the part of the form stream that holds it, or a plain file.
struct ResourceHandle {
  bool embedded = false;
  int64_t offset = 0;  // embedded: the data's offset in the form file
  int32_t size = 0;
  int64_t position = 0;
  port::File plain;
};

// An embedded resource positions the form stream at its data; else the file of that name
// is opened with mode, only inside the trusted directories. Null when neither opens.
std::unique_ptr<ResourceHandle> ResourceOpen(const std::string& name, const char* mode);
// True when ResourceOpen refuses name without trying it: no embedded resource of that
// name, and a file outside the trusted directories.
bool ResourceIsUntrusted(const std::string& name);
// Reads up to count items of size bytes (embedded: never past the resource's end, in
// chunks of at most 30000 bytes); the number of whole items read.
std::size_t ResourceRead(void* buffer, std::size_t size, std::size_t count, ResourceHandle* h);
int64_t ResourceTell(ResourceHandle* h);
// whence 0 start, 1 current, 2 end (embedded: the offset is not used); an embedded
// position stays within the resource. 0, or -1 for another whence.
int ResourceSeek(ResourceHandle* h, int64_t offset, int whence);
void ResourceClose(std::unique_ptr<ResourceHandle> h);
// Copies the whole resource into a new file; 0, or -99 (no handle, the file cannot be
// created or written).
int ResourceCopyToFile(ResourceHandle* h, const std::string& path);
