// Pictures of the handle API: an HMETAFILE is an enhanced metafile in memory, recorded by
// a recording context, read from EMF bytes or converted once from a 16-bit Windows
// metafile, and played onto any context in that context's mapping.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "port/gdi/api/api_internal.h"
#include "port/gdi/dc_state.h"

namespace port::gdi::api {
namespace {

std::shared_ptr<EnhMetaFile> PictureOf(HMETAFILE h) { return HandleTable::Get().Find<EnhMetaFile>(h, HandleKind::kMetafile); }

HMETAFILE AddPicture(std::optional<EnhMetaFile> emf) {
  if (!emf) return 0;
  return HandleTable::Get().Add(HandleKind::kMetafile, std::make_shared<EnhMetaFile>(std::move(*emf)));
}

uint32_t HeaderU32(const std::vector<uint8_t>& b, std::size_t o) {
  if (o + 4 > b.size()) return 0;
  return static_cast<uint32_t>(b[o]) | b[o + 1] << 8 | b[o + 2] << 16 | static_cast<uint32_t>(b[o + 3]) << 24;
}

}  // namespace
}  // namespace port::gdi::api

using namespace port::gdi;
using namespace port::gdi::api;

extern "C" {

HDC CreateEnhMetaFileA(HDC reference, const char* file, const RECT* frame, const char*) {
  return Guard<HDC>(0, [&]() -> HDC {
    if (file != nullptr) return 0;  // pictures are kept in memory only
    DeviceContext* ref = ContextOf(reference == 0 ? ScreenHandle() : reference);
    if (ref == nullptr) return 0;
    // The frame given is the header's; without one the drawing's bounds make it.
    std::optional<Rect> given;
    if (frame != nullptr) given = Rect{frame->left, frame->top, frame->right, frame->bottom};
    return AddDc(DcEntry::kRecording, CreateMemoryRecorder(CapsOf(*ref), given));
  });
}

HMETAFILE CloseEnhMetaFile(HDC recording) {
  return Guard<HMETAFILE>(0, [&]() -> HMETAFILE {
    std::shared_ptr<DcEntry> e = DcOf(recording);
    if (!e || e->kind != DcEntry::kRecording) return 0;
    HandleTable::Get().Drop(recording);
    std::vector<uint8_t> bytes;
    GdiError err;
    if (!CloseMemoryRecorder(*e->dc, bytes, err)) return 0;
    return AddPicture(EnhMetaFile::FromBytes(std::move(bytes), err));
  });
}

HMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  return Guard<HMETAFILE>(0, [&]() -> HMETAFILE {
    if (data == nullptr || size == 0) return 0;
    GdiError err;
    return AddPicture(EnhMetaFile::FromBytes(std::vector<uint8_t>(data, data + size), err));
  });
}

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
  return Guard<HMETAFILE>(0, [&]() -> HMETAFILE {
    if (data == nullptr || size == 0) return 0;
    GdiError err;
    std::size_t skipped = 0;
    return AddPicture(ConvertWmfToEmf({data, size}, skipped, err));
  });
}

HMETAFILE GetMetaFileA(const char* path) {
  return Guard<HMETAFILE>(0, [&]() -> HMETAFILE {
    if (path == nullptr) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    // A 16-bit metafile's size is a 32-bit count of words: no more than 8 GiB, here 256 MiB.
    in.seekg(0, std::ios::end);
    const std::streamoff n = in.tellg();
    if (n <= 0 || n > (std::streamoff{1} << 28)) return 0;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(n));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), n)) return 0;
    return SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
  });
}

BOOL PlayMetaFile(HDC dc, HMETAFILE picture) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    DeviceContext* c = ContextOf(dc);
    std::shared_ptr<EnhMetaFile> emf = PictureOf(picture);
    if (c == nullptr || !emf) return 0;
    return PlayEnhMetaFile(*c, *emf).ok ? 1 : 0;
  });
}

BOOL DeleteMetaFile(HMETAFILE picture) {
  return Guard<BOOL>(0, [&] { return HandleTable::Get().Remove(picture, HandleKind::kMetafile) ? 1 : 0; });
}

BOOL qvGetMetaFileInfo(HMETAFILE picture, QVMETAFILEINFO* info) {
  return Guard<BOOL>(0, [&]() -> BOOL {
    std::shared_ptr<EnhMetaFile> emf = PictureOf(picture);
    if (!emf || info == nullptr) return 0;
    info->rclBounds = RectOf(emf->bounds());
    info->rclFrame = RectOf(emf->frame());
    // The header's Device (pixels, at 72) and Millimeters (at 80) sizes give the reference's
    // resolution.
    const std::vector<uint8_t>& b = emf->bytes();
    const auto px = static_cast<int32_t>(HeaderU32(b, 72)), py = static_cast<int32_t>(HeaderU32(b, 76));
    const auto mx = static_cast<int32_t>(HeaderU32(b, 80)), my = static_cast<int32_t>(HeaderU32(b, 84));
    info->dpiX = mx > 0 ? static_cast<LONG>(std::lround(px * 25.4 / mx)) : 0;
    info->dpiY = my > 0 ? static_cast<LONG>(std::lround(py * 25.4 / my)) : 0;
    info->nRecords = static_cast<DWORD>(emf->records().size());
    return 1;
  });
}

UINT GetEnhMetaFileBits(HMETAFILE picture, UINT size, BYTE* data) {
  return Guard<UINT>(0, [&]() -> UINT {
    std::shared_ptr<EnhMetaFile> emf = PictureOf(picture);
    if (!emf) return 0;
    const std::vector<uint8_t>& b = emf->bytes();
    if (data != nullptr && size >= b.size()) std::memcpy(data, b.data(), b.size());
    return static_cast<UINT>(b.size());
  });
}

}  // extern "C"
