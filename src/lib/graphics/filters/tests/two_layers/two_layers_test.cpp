// A program with its own static copy of the device-context layer (as the print agent has)
// loads libqvgraphic.so and the BMP filter at run time: the filter's metafile plays into a
// bitmap through libqvgraphic.so's handle API, and the program's own layer draws before
// and after, the two copies never meeting.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/graphics/filter_abi.h"
#include "port/gdi/device_context.h"

namespace {

// The handle API as libqvgraphic.so exports it, bound by name.
struct HandleApi {
  decltype(&GetDC) getDC;
  decltype(&CreateCompatibleDC) createCompatibleDC;
  decltype(&CreateCompatibleBitmap) createCompatibleBitmap;
  decltype(&SelectObject) selectObject;
  decltype(&PlayMetaFile) playMetaFile;
  decltype(&GetPixel) getPixel;
  decltype(&DeleteMetaFile) deleteMetaFile;
  decltype(&DeleteDC) deleteDC;
  decltype(&DeleteObject) deleteObject;
};

template <class F>
bool Bind(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  return f != nullptr;
}

// A black pixel of the program's own raster page after a framed rectangle.
bool OwnLayerDraws() {
  port::gdi::GdiError e;
  auto dc = port::gdi::CreateRasterDC(100, port::gdi::DevMode{.paperSize = 9}, e);
  if (!dc || dc->StartDoc({"two layers", ""}) <= 0 || dc->StartPage() <= 0) return false;
  dc->Rectangle(10, 10, 20, 20);
  dc->EndPage();
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!port::gdi::PagePixels(*dc, 0, w, h, pixels)) return false;
  return (pixels.at(10 * static_cast<std::size_t>(w) + 10) & 0xFFFFFF) == 0 &&
         (pixels.at(15 * static_cast<std::size_t>(w) + 15) & 0xFFFFFF) == 0xFFFFFF;
}

// A 2 x 1 bitmap file of 24 bits: red, then blue.
std::string TwoPixelBmp() {
  std::string s(54, '\0');
  const auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  s[0] = 'B', s[1] = 'M';
  put32(2, 62), put32(10, 54), put32(14, 40), put32(18, 2), put32(22, 1);
  s[26] = 1, s[28] = 24;
  return s + std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8);
}

TEST(TwoLayers, AFiltersMetafilePlaysBesideTheProgramsOwnLayer) {
  ASSERT_TRUE(OwnLayerDraws());
  void* graphics = dlopen(QV_GRAPHIC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(graphics, nullptr) << dlerror();
  HandleApi api{};
  ASSERT_TRUE(Bind(graphics, "GetDC", api.getDC) && Bind(graphics, "CreateCompatibleDC", api.createCompatibleDC) &&
              Bind(graphics, "CreateCompatibleBitmap", api.createCompatibleBitmap) &&
              Bind(graphics, "SelectObject", api.selectObject) && Bind(graphics, "PlayMetaFile", api.playMetaFile) &&
              Bind(graphics, "GetPixel", api.getPixel) && Bind(graphics, "DeleteMetaFile", api.deleteMetaFile) &&
              Bind(graphics, "DeleteDC", api.deleteDC) && Bind(graphics, "DeleteObject", api.deleteObject));
  void* filter = dlopen(QV_BMP_FILTER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(filter, nullptr) << dlerror();
  QvImportGrFn import = nullptr;
  ASSERT_TRUE(Bind(filter, "ImportGr", import));

  char path[] = "/tmp/qvtwo-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string bmp = TwoPixelBmp();
  ASSERT_EQ(write(fd, bmp.data(), bmp.size()), static_cast<ssize_t>(bmp.size()));
  close(fd);
  uint8_t descriptor[kFilterFileSpecSize] = {};
  std::memcpy(descriptor + kFilterNameOffset, path, std::strlen(path) + 1);

  const HDC screen = api.getDC(0);
  const HDC memory = api.createCompatibleDC(screen);
  QvFilterPicture picture{};
  EXPECT_EQ(import(memory, descriptor, &picture, nullptr), kFilterOk);
  unlink(path);
  EXPECT_EQ(picture.right, 2);
  EXPECT_EQ(picture.bottom, 1);
  const HBITMAP bitmap = api.createCompatibleBitmap(screen, 2, 1);
  const HGDIOBJ old = api.selectObject(memory, bitmap);
  EXPECT_TRUE(api.playMetaFile(memory, picture.metafile));
  EXPECT_EQ(api.getPixel(memory, 0, 0), 0x0000FFu);  // red, as 0x00BBGGRR
  EXPECT_EQ(api.getPixel(memory, 1, 0), 0xFF0000u);  // blue
  api.selectObject(memory, old);
  api.deleteObject(bitmap);
  api.deleteMetaFile(picture.metafile);
  api.deleteDC(memory);
  dlclose(filter);
  EXPECT_TRUE(OwnLayerDraws());
  dlclose(graphics);
}

}  // namespace
