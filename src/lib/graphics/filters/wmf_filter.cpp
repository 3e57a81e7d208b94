// The Windows metafile import filter (libwmfflt32.so): a 16-bit metafile, with or without
// its placeable header, converted into an enhanced one (metafile_picture.h).
#include <fstream>
#include <string>
#include <vector>

#include "lib/graphics/filters/filter_import.h"
#include "lib/graphics/filters/metafile_picture.h"

extern "C" int GetFilterInfo(int16_t, char*, void** preferences, void*) { return FilterInfo(preferences); }

extern "C" int ImportGr(HDC, const uint8_t* file, QvFilterPicture* picture, void*) {
  return FilterGuard([&] {
    std::string name;
    if (file == nullptr || picture == nullptr || !FilterFileName(file, name)) return int{kFilterNameTooLong};
    std::ifstream in(name, std::ios::binary);
    if (!in) return int{kFilterCannotOpen};
    in.seekg(0, std::ios::end);
    const std::streamoff n = in.tellg();
    if (n <= 0 || static_cast<uint64_t>(n) > kFilterMaxMetafile) return int{kFilterNotPicture};
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(n));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), n)) return int{kFilterCannotOpen};
    return FilterImportMetafile(bytes.data(), bytes.size(), picture);
  });
}
