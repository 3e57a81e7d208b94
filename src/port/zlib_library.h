// zlib, loaded when a stream first needs it (port/shared_library.h). The print agent's PDF
// writer compresses a page's content stream of 1 KB to 256 KB with libdeflate in one call;
// zlib takes only its shorter and longer streams, level 0 and a form's compressed XObjects
// to unpack, and the raster contexts' PNG files. A job of an invoice or two never calls
// it, and zlib named for the loader cost every such job a library to find, map, relocate
// and fault in at its start and to unmap at its end. zlib stays the system's shared
// library, whose security fixes reach the programs without a rebuild.
//
// The table holds the functions the callers use, named apart from zlib's own (its header
// defines some of them as macros); the types and constants still come from zlib.h.
#pragma once

#include <zlib.h>

#include <string>

namespace port {

struct ZlibApi {
  decltype(&::deflateInit2_) initDeflate;  // behind the deflateInit2 macro
  decltype(&::deflate) runDeflate;
  decltype(&::deflateReset) resetDeflate;
  decltype(&::deflateEnd) endDeflate;
  decltype(&::deflateBound) boundDeflate;
  decltype(&::inflateInit_) initInflate;  // behind the inflateInit macro
  decltype(&::inflate) runInflate;
  decltype(&::inflateEnd) endInflate;
  decltype(&::crc32) crc32;
};

// The loaded library, or nullptr with the loader's text in error; name is the library's
// file name either way. It stays loaded until the program ends.
const ZlibApi* Zlib(std::string& name, std::string& error);

}  // namespace port
