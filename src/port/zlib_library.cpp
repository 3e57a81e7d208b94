/*
 * Binds zlib's functions by name into one table, which callers share through a pointer.
 */
#include "port/zlib_library.h"

#include "port/shared_library.h"

namespace port {
namespace {

bool BindZlib(const SharedLibrary& lib, ZlibApi& api, std::string& error) {
  // The chain stops at the first function that fails to bind, so one missing symbol refuses the
  // whole library.
  return lib.Bind(api.initDeflate, "deflateInit2_", error) && lib.Bind(api.runDeflate, "deflate", error) &&
         lib.Bind(api.resetDeflate, "deflateReset", error) && lib.Bind(api.endDeflate, "deflateEnd", error) &&
         lib.Bind(api.boundDeflate, "deflateBound", error) && lib.Bind(api.initInflate, "inflateInit_", error) &&
         lib.Bind(api.runInflate, "inflate", error) && lib.Bind(api.endInflate, "inflateEnd", error) &&
         lib.Bind(api.crc32, "crc32", error);
}

}  // namespace

const ZlibApi* Zlib(std::string& name, std::string& error) {
  // Never unloaded: a stream made through it may live until the process ends.
  static auto* library = new LazyLibrary<ZlibApi>({QV_ZLIB_SONAME}, BindZlib);
  const ZlibApi* api = library->Get(error);
  // Set before the caller tests the result, so a null table still comes with a name to report.
  name = library->name();
  return api;
}

}  // namespace port
