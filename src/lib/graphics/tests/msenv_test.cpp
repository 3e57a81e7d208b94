// qvGfxMsEnv's preview of a recorded page, its default printer entry, its constructors'
// drivers, and the metafile driver's text cut at the clip rectangle.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <uemf.h>
#include <uemf_safe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/graphics/msdisplay.h"
#include "lib/graphics/msenv.h"
#include "lib/graphics/msmetafile.h"
#include "lib/graphics/testing/emf_listing.h"
#include "lib/graphics/tests/msdriver_fixture.h"

namespace {

constexpr int32_t kInch = 72000;

// The default unit is set through a static call and nothing here restores it, so each test sets
// inches anew and does not depend on what ran before it.
class MsEnv : public ::testing::Test {
 protected:
  void SetUp() override { qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch); }
};

// A page recorded in memory on the screen's reference: the frame's white background (the
// picture's extent) and a grey bar across its middle.
struct RecordedPage {
  // Declared before env because members initialise in declaration order and env's initialiser
  // passes this handle on.
  HDC recording = CreateEnhMetaFileA(0, nullptr, nullptr, nullptr);
  // The last argument picks the driver that draws into a recording; with 0 the same constructor
  // makes a plain driver, as EachConstructorMakesItsDriver shows.
  std::unique_ptr<qvGfxMsEnv> env = std::make_unique<qvGfxMsEnv>(recording, 0, 1);
  explicit RecordedPage(int32_t right = 5 * kInch, int32_t bottom = 5 * kInch) {
    qvGfxDriver* d = env->DriverAttach();
    d->FillAttr(qvGfxFillAttr::WhiteFill());
    // Drawn first, because a later white rectangle would cover the grey bar.
    d->AbsFillRect(Rect3(0, 0, right, bottom), qvGfxDriver::DrawNormal);
    const qvGfxFillAttr grey(qvGfxAttr::StyleSolid, 100, qvGfxColour(128, 128, 128, 255),
                             qvGfxColour(255, 255, 255, 255));
    d->FillAttr(&grey);
    // The bar takes the middle half each way: on a five-inch page it runs from 90000 to 270000, so
    // the centre falls inside it and the corners stay outside.
    d->AbsFillRect(Rect3(right / 4, bottom / 4, right * 3 / 4, bottom * 3 / 4), qvGfxDriver::DrawNormal);
    env->DriverDetach();
  }
};

TEST_F(MsEnv, ThePreviewIsAPictureOfTwoHundredPixelsOnItsLongerSide) {
  // The longer side becomes 200 pixels and the other keeps the proportion with its fraction
  // dropped: 8.5 / 11 * 200 is 154.5, and 154 is expected.
  struct Case {
    int32_t right, bottom;
    LONG width, height;
  } cases[] = {{8 * kInch + kInch / 2, 11 * kInch, 154, 200}, {5 * kInch, 5 * kInch, 200, 200},
               {11 * kInch, 8 * kInch + kInch / 2, 200, 154}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    RecordedPage page(cases[i].right, cases[i].bottom);
    unsigned char* bytes = nullptr;
    unsigned size = 0;
    page.env->GetMetaFileData(&bytes, &size, Rect3(0, 0, cases[i].right, cases[i].bottom));
    ASSERT_NE(bytes, nullptr) << i;
    // The bytes come as an array the caller must release with delete[]. Taking them over here
    // frees them even when a later ASSERT leaves the test early.
    std::unique_ptr<unsigned char[]> owned(bytes);
    // libuemf walks the records: well formed, one of them the picture's bit-block transfer.
    int pictures = 0;
    // The step is each record's own length, so that length is checked against the end of the
    // buffer before the rest of the record is examined. A truncated record then fails the test
    // instead of sending the walk past the end.
    for (const char *at = reinterpret_cast<const char*>(bytes), *end = at + size; at < end;) {
      uint32_t recordSize = 0, type = 0;
      ASSERT_TRUE(U_emf_record_sizeok(at, end, &recordSize, &type, 1)) << i;
      ASSERT_TRUE(U_emf_record_safe(at)) << i << " type " << type;
      // The comparison adds 0 or 1. All three transfer types count, so the test does not depend on
      // which of them carries the picture.
      pictures += type == U_EMR_BITBLT || type == U_EMR_STRETCHBLT || type == U_EMR_STRETCHDIBITS;
      at += recordSize;
    }
    EXPECT_EQ(pictures, 1) << i;
    const HMETAFILE picture = SetEnhMetaFileBits(size, bytes);
    ASSERT_NE(picture, 0u) << i;
    const std::vector<std::string> listing = EmfListing(picture);
    // 76, 77 and 81 are the EMF record numbers of the three transfers counted above, so a second
    // reader has to find the same single picture after the bytes have become a metafile again.
    const std::vector<std::string> blits = EmfLines(listing, {"RECORD 76", "RECORD 77", "RECORD 81"});
    EXPECT_EQ(blits.size(), 1u) << i;
    QVMETAFILEINFO info{};
    ASSERT_TRUE(qvGetMetaFileInfo(picture, &info));
    EXPECT_EQ(info.rclBounds.right - info.rclBounds.left, cases[i].width) << i;
    EXPECT_EQ(info.rclBounds.bottom - info.rclBounds.top, cases[i].height) << i;
    // The preview shows the bar: played back, its middle is grey and a corner white.
    const HDC mem = CreateCompatibleDC(GetDC(0));
    // Made compatible with the screen, not with mem: a new memory context holds a one-pixel
    // monochrome bitmap, and a bitmap matching that would lose the grey.
    const HBITMAP bmp = CreateCompatibleBitmap(GetDC(0), cases[i].width, cases[i].height);
    const HGDIOBJ old = SelectObject(mem, bmp);
    PlayMetaFile(mem, picture);
    EXPECT_EQ(GetPixel(mem, 1, 1), 0xFFFFFFu) << i;
    // 0x808080 is the bar's 128 in each channel. For the 154 by 200 picture the point is (77,
    // 100), well inside the bar's middle half.
    EXPECT_EQ(GetPixel(mem, cases[i].width / 2, cases[i].height / 2), 0x808080u) << i;
    DeleteMetaFile(picture);
    // The old bitmap goes back first, since GDI does not delete a bitmap properly while it is
    // selected into a context.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
}

TEST_F(MsEnv, AClosedRecordingOrAnEmptyFrameGivesNoPreview) {
  RecordedPage page;
  // Both outputs start with values no failure should leave behind, so the null and the zero below
  // must have been written by the call itself.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(1);
  unsigned size = 9;
  // The frame has height but no width, which is enough to count as empty.
  page.env->GetMetaFileData(&bytes, &size, Rect3(0, 0, 0, 5 * kInch));
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0u);
  // The refused call above must leave the recording open, or this one could not deliver a preview.
  page.env->GetMetaFileData(&bytes, &size, Rect3(0, 0, 5 * kInch, 5 * kInch));
  ASSERT_NE(bytes, nullptr);
  delete[] bytes;
  // bytes still holds the address just freed, so the null expected next proves that the call
  // overwrote it.
  page.env->GetMetaFileData(&bytes, &size, Rect3(0, 0, 5 * kInch, 5 * kInch));
  EXPECT_EQ(bytes, nullptr) << "the recording ended with the first preview";
  EXPECT_EQ(size, 0u);
}

TEST_F(MsEnv, PrinterEntriesSplitIntoDeviceDriverAndPort) {
  // Two shapes are accepted: device, driver and output as three comma-separated fields, and one
  // with two empty leading fields whose last field parts driver and port by blanks. A refused
  // entry leaves all three results empty, even when its device could be read, as in the third
  // case.
  struct Case {
    const char* entry;
    int ok;
    const char *device, *driver, *output;
  } cases[] = {
      {"Office Laser,CUPS,CUPS:", 1, "Office Laser", "CUPS", "CUPS:"},
      {",,Office Laser,,winspool  Ne01:", 1, "Office Laser", "winspool", "Ne01:"},
      {"Office Laser,CUPS", 0, "", "", ""},
      {",,,", 0, "", "", ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    qvString driver, device, output;
    // The outputs are passed as driver, device, output, while the entry text itself names the
    // device first.
    EXPECT_EQ(qvGfxMsEnv::SplitPrinterEntry(cases[i].entry, driver, device, output), cases[i].ok) << i;
    EXPECT_EQ(std::string(static_cast<const char*>(device)), cases[i].device) << i;
    EXPECT_EQ(std::string(static_cast<const char*>(driver)), cases[i].driver) << i;
    EXPECT_EQ(std::string(static_cast<const char*>(output)), cases[i].output) << i;
  }
}

TEST_F(MsEnv, EachConstructorMakesItsDriver) {
  // The window outlives the inner block, so every environment built on it is gone before
  // qvDestroyWindow.
  const HWND window = qvCreateWindow(40, 30, 32, nullptr, nullptr);
  {
    qvGfxMsEnv byWindow(window, 0);
    EXPECT_EQ(byWindow.Driver()->Type(), qvGfxType::kMsDisplayDriver);
    EXPECT_EQ(byWindow.WindowHandle(), window);
    EXPECT_EQ(byWindow.Type(), qvGfxType::kMsEnv);
    qvGfxMsDisplayContext context(window);
    qvGfxMsEnv byContext(context, 1);
    EXPECT_EQ(byContext.WindowHandle(), window);
    // 30 is the height the window was created with, so the driver reached through the display
    // context measures the window.
    EXPECT_EQ(byContext.Driver()->Height(), 30);
    const HDC raster = qvCreateRasterDC(300, 9);
    qvGfxMsEnv plain(raster, 0, 0);
    EXPECT_EQ(plain.Driver()->Type(), qvGfxType::kDriver);
    EXPECT_EQ(plain.DeviceContext(), raster);
    EXPECT_EQ(plain.WindowHandle(), 0u);
    EXPECT_EQ(std::string(static_cast<const char*>(plain.DeviceName())), "");
    DeleteDC(raster);
  }
  qvDestroyWindow(window);
  try {
    // The cast makes the argument a device context handle, so the constructor for contexts is
    // chosen. With a recording asked for and a zero handle it must raise.
    qvGfxMsEnv none(static_cast<HDC>(0), 0, 1);
    FAIL() << "no recording";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), qvGfxMsg::kNoDrawingDc);
  }
}

TEST_F(MsEnv, TheMetafileDriverCutsTextAtTheClipRectangle) {
  // At 96 dots to the inch the one-inch clip rectangle ends at pixel 96, the boundary the pixel
  // count below uses.
  const HDC raster = qvCreateRasterDC(96, 9);
  const HDC recording = CreateEnhMetaFileA(raster, nullptr, nullptr, nullptr);
  {
    qvGfxMsEnv env(recording, raster, 1);
    qvGfxDriver* d = env.DriverAttach();
    const qvGfxTypeface arial = SwissFace("Arial");
    // 20000 of 72000 units to the inch is 20 points.
    const qvGfxFont font(d->DevInfo(), &arial, In3(20000));
    d->Font(&font);
    d->PushClipRect(0, Rect3(0, 0, kInch, 2 * kInch));
    // The text starts half an inch in, at pixel 48, and twenty capitals of 20 points run far past
    // the clip edge at one inch, so uncut text would show on the right.
    d->AbsPosition(Pt3(kInch / 2, kInch));
    d->AbsText(qvString("MMMMMMMMMMMMMMMMMMMM"), qvGfxDriver::DrawNormal);
    d->PopClipRect();
    env.DriverDetach();
    const HMETAFILE page = CloseEnhMetaFile(recording);
    const std::vector<std::string> texts = EmfLines(EmfListing(page), {"TEXT"});
    ASSERT_EQ(texts.size(), 1u);
    // The clip stack's rectangle selects no clip region; the text carries its own.
    EXPECT_EQ(EmfLines(EmfListing(page), {"CLIP"}).size(), 0u);
    // Played onto a page, nothing of the text lies right of the clip rectangle (96 px).
    const HDC mem = CreateCompatibleDC(GetDC(0));
    const HBITMAP bmp = CreateCompatibleBitmap(GetDC(0), 400, 200);
    const HGDIOBJ old = SelectObject(mem, bmp);
    // A new bitmap's contents are undefined; painting it white first means that a pixel of another
    // colour can only come from the playback.
    PatBlt(mem, 0, 0, 400, 200, WHITENESS);
    PlayMetaFile(mem, page);
    int inside = 0, outside = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x)
        if (GetPixel(mem, x, y) != 0xFFFFFFu) ++(x < 96 ? inside : outside);
    // Without this check a metafile that draws no text at all would pass the next one.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    DeleteMetaFile(page);
  }
  DeleteDC(raster);
}

// A program elsewhere that loads the graphics library finds the fonts beside the library
// (here the build tree's share/ beside its lib/); where neither the program's nor the
// library's directories hold them, 17573 names the reason and where it looked. The test
// runs copies of its own program in its child mode.
TEST_F(MsEnv, FontsAreFoundBesideTheLibraryAndAMissingCatalogueIsNamed) {
  // The parent below starts copies of this program with the variable set. This branch only tries
  // the constructor and prints one line for the parent to search for.
  if (std::getenv("QV_TEST_SHARE_CHILD") != nullptr) {
    const HDC raster = qvCreateRasterDC(300, 9);
    try {
      qvGfxMsEnv plain(raster, 0, 0);
      std::printf("MADE\n");
    } catch (qvExFull& e) {
      qvString* text = e.String();
      std::printf("RAISED %d %s\n", static_cast<int>(e.FirstResId()), text != nullptr ? static_cast<const char*>(*text) : "");
      // The text is handed over to the caller, and it may be null, which the line above allows
      // for.
      delete text;
    }
    DeleteDC(raster);
    // Without this return the child would go on to make copies and start children of its own.
    return;
  }
  // dladdr tells which loaded file holds the function, and so gives the path of the library to
  // copy.
  Dl_info lib{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&CreateEnhMetaFileA), &lib), 0);
  namespace fs = std::filesystem;
  // mkdtemp replaces the X characters in place, so the template has to be a writable array.
  char tmpl[] = "/tmp/qv-share-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root(tmpl);
  struct Case {
    const char* dir;
    bool withLibrary;  // a copy of the library beside the program, loaded first
    const char* expect;
  } cases[] = {{"alone", false, "MADE"}, {"with-library", true, "RAISED 17573 "}};
  for (const Case& c : cases) {
    const fs::path dir = root / c.dir;
    fs::create_directories(dir);
    fs::copy_file("/proc/self/exe", dir / "program");
    fs::permissions(dir / "program", fs::perms::owner_all);
    // The copy keeps its file name because the loader searches LD_LIBRARY_PATH by name.
    if (c.withLibrary) fs::copy_file(lib.dli_fname, dir / fs::path(lib.dli_fname).filename());
    // Without the copied library the path points at a directory "none" that is never created, so
    // the loader must find the library where it normally would. The filter limits the child to
    // this one test.
    const std::string command = "cd '" + dir.string() + "' && QV_TEST_SHARE_CHILD=1 LD_LIBRARY_PATH='" + dir.string() +
                                (c.withLibrary ? "" : "/none") + "' ./program --gtest_filter=" +
                                "MsEnv.FontsAreFoundBesideTheLibraryAndAMissingCatalogueIsNamed 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[4096];
      // The output is read to its end before pclose waits for the child; a child blocked on a full
      // pipe would never finish.
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      pclose(p);
    }
    EXPECT_NE(out.find(c.expect), std::string::npos) << c.dir << "\n" << out;
    if (c.withLibrary) {
      EXPECT_NE(out.find("no fonts/fonts.conf in the share directories ("), std::string::npos) << out;
      // The program and the library copy both sit in root/with-library, so the share directory
      // beside that one is root/share.
      EXPECT_NE(out.find((root / "share").string()), std::string::npos) << "where it looked\n" << out;
    }
  }
  fs::remove_all(root);
}

}  // namespace
