/*
 * Turns the bytes of a metafile into a filter picture: the handle is made first, then the frame
 * comes from the placeable header or, without one, from the converted metafile's bounds.
 */
#include "lib/graphics/filters/metafile_picture.h"

#include "imaging/image_limits.h"

int FilterImportMetafile(const uint8_t* bytes, std::size_t size, QvFilterPicture* picture) {
  // The size limit also keeps the cast to UINT below lossless.
  if (bytes == nullptr || size == 0 || size > kFilterMaxMetafile) return kFilterNotPicture;
  const HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(size), bytes);
  if (metafile == 0) return kFilterNotPicture;
  *picture = {};
  picture->metafile = metafile;
  // The length test comes first, so the header reads stay inside the buffer.
  if (size >= 22 && GetU32LE(bytes) == 0x9AC6CDD7u) {
    // Coordinates are signed: 0xFFF6 is -10.
    picture->left = static_cast<int16_t>(GetU16LE(bytes + 6));
    picture->top = static_cast<int16_t>(GetU16LE(bytes + 8));
    picture->right = static_cast<int16_t>(GetU16LE(bytes + 10));
    picture->bottom = static_cast<int16_t>(GetU16LE(bytes + 12));
    picture->unitsPerInch = static_cast<int16_t>(GetU16LE(bytes + 14));
    return kFilterOk;
  }
  QVMETAFILEINFO info{};
  if (!qvGetMetaFileInfo(metafile, &info)) {
    DeleteMetaFile(metafile);
    return kFilterNotPicture;
  }
  // Bounds are inclusive; an empty picture is 0, 0, -1, -1.
  picture->left = info.rclBounds.left;
  picture->top = info.rclBounds.top;
  picture->right = info.rclBounds.right + 1;
  // Inclusive bounds 0 to 95 give 96; an empty picture gives a 0 x 0 frame.
  picture->bottom = info.rclBounds.bottom + 1;
  picture->unitsPerInch = static_cast<int16_t>(info.dpiX > 0 && info.dpiX <= INT16_MAX ? info.dpiX : 0);
  return kFilterOk;
}
