// The image readers against ImageMagick: each test picture is made by an outside tool
// (ImageMagick, netpbm, libtiff's tiffcp), read by our reader into the recording
// driver, turned back into RGB by the row conventions and compared pixel for pixel with
// what ImageMagick decodes from the same file.
#include <tiffio.h>

#include <fstream>

#include "printagent/render/image_readers.h"
#include "printagent/render/tests/image_fixture.h"

namespace {

using Reader = int (*)(const char*, int, int, ImageRecord&);

class ImageReadersTest : public ImageTest {
 protected:
  // Writes a Modified Huffman (TIFF compression 2) copy of a bilevel PBM through the
  // TIFF library's own encoder (tiffcp offers no option for it).
  bool WriteModifiedHuffman(const std::string& pbm, const std::string& tif, int photometric, int rowsPerStrip,
                            int fillOrder) {
    const std::string data = Read(Path(pbm));
    int w = 0, h = 0, n = 0;
    if (std::sscanf(data.c_str(), "P4 %d %d%n", &w, &h, &n) != 2) return false;
    const std::size_t start = static_cast<std::size_t>(n) + 1, rowBytes = static_cast<std::size_t>(w + 7) / 8;
    TIFF* t = TIFFOpen(Path(tif).c_str(), "w");
    if (t == nullptr) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder);
    std::vector<uint8_t> row(rowBytes);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
      // PBM: 1 is black; BlackIsZero wants 0 for black.
      for (std::size_t i = 0; i < rowBytes; ++i) {
        const uint8_t b = static_cast<uint8_t>(data[start + static_cast<std::size_t>(y) * rowBytes + i]);
        row[i] = photometric == PHOTOMETRIC_MINISWHITE ? b : static_cast<uint8_t>(~b);
      }
      ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(t);
    return ok;
  }

  // Reads the file with the reader and compares with ImageMagick's decoding.
  void Check(std::size_t i, const std::string& file, Reader reader, int kind, int bits, int tolerance,
             const char* netpbm = nullptr) {
    driver_.Clear();
    ImageRecord record;
    const int r = reader(Path(file).c_str(), 0, 0, record);
    // The BMP reader gives 0 after a whole image, the others the begin phase's 1.
    EXPECT_EQ(r, reader == PrintBMP ? 0 : 1) << "case " << i << " " << file;
    const WrittenImage w = Written();
    EXPECT_EQ(w.kind, kind) << "case " << i << " " << file;
    if (bits != 0) {
      EXPECT_EQ(w.bitsPerPixel, bits) << "case " << i << " " << file;
    }
    const Picture mine = Printed(record), reference = Decode(file, netpbm);
    EXPECT_EQ(mine.width, reference.width) << "case " << i << " " << file;
    EXPECT_EQ(mine.height, reference.height) << "case " << i << " " << file;
    EXPECT_LE(Difference(mine, reference), tolerance) << "case " << i << " " << file;
    EXPECT_EQ(driver_.Count("OutputImage") + driver_.Count("OutputColourImage"), 2 + reference.height)
        << "case " << i << " " << file;
  }
};

TEST_F(ImageReadersTest, DecodedPixelsMatchImageMagick) {
  WritePattern("rgb.ppm", 37, 23);
  WritePattern("few.ppm", 29, 17, 4);   // 4 levels per channel: at most 64 colours
  WritePattern("grey.pgm", 31, 19, 256, true);
  WriteBilevelPattern("mono.pbm", 45, 21);
  struct Case {
    const char* file;
    const char* make;  // the commands that make it
    Reader reader;
    int kind;
    int bits;  // 0: not checked
    int tolerance;
    const char* netpbm = nullptr;  // the reference decoder when not ImageMagick
  } cases[] = {
      // GIF (pamtogif and ImageMagick; interlaced rows are reordered).
      {"a.gif", "pamtogif few.ppm > a.gif", PrintGIF, kImageRGB, 24, 0},
      {"b.gif", "pamtogif -interlace few.ppm > b.gif", PrintGIF, kImageRGB, 24, 0},
      {"c.gif", "convert rgb.ppm -colors 200 c.gif", PrintGIF, kImageRGB, 24, 0},
      {"d.gif", "convert mono.pbm d.gif", PrintGIF, kImageRGB, 24, 0},
      // A transparent colour is left as paper (white), as ImageMagick lays it on white.
      {"e.gif", "convert few.ppm -transparent \\#000000 e.gif", PrintGIF, kImageRGB, 24, 0},
      // BMP (ppmtobmp's 24, 8, 4 and 1 bit, and ImageMagick's RLE8).
      {"a.bmp", "ppmtobmp -bpp=24 rgb.ppm > a.bmp", PrintBMP, kImageRGB, 24, 0},
      {"b.bmp", "ppmtobmp few.ppm > b.bmp", PrintBMP, kImageRGB, 24, 0},
      {"c.bmp", "convert few.ppm -colors 16 ppm:- | ppmtobmp -bpp=4 > c.bmp", PrintBMP, kImageRGB, 24, 0},
      {"d.bmp", "ppmtobmp -bpp=1 mono.pbm > d.bmp", PrintBMP, kImageRGB, 24, 0},
      {"e.bmp", "convert few.ppm -compress RLE bmp3:e.bmp", PrintBMP, kImageRGB, 24, 0},
      // 16 and 32 bits with bit fields (V4/V5 headers) and without.
      {"f.bmp", "convert rgb.ppm -define bmp:subtype=RGB565 f.bmp", PrintBMP, kImageRGB, 24, 4},
      {"g.bmp", "convert rgb.ppm -define bmp:subtype=RGB555 g.bmp", PrintBMP, kImageRGB, 24, 4},
      {"h.bmp", "convert rgb.ppm -define bmp:subtype=ARGB8888 h.bmp", PrintBMP, kImageRGB, 24, 0},
      {"i.bmp", "convert rgb.ppm -define bmp:subtype=XRGB8888 i.bmp", PrintBMP, kImageRGB, 24, 0},
      {"j.bmp", "convert rgb.ppm -define bmp:subtype=RGB565 bmp3:j.bmp", PrintBMP, kImageRGB, 24, 4},
      // 32 bits with alpha (ImageMagick's V5 header with an alpha mask; GIMP writes the
      // same): laid on white paper, as ImageMagick flattens it.
      {"k.bmp", "convert rgb.ppm -alpha set -channel A -fx 'i/w' +channel -define bmp:subtype=ARGB8888 k.bmp",
       PrintBMP, kImageRGB, 24, 2},
      {"l.bmp", "convert rgb.ppm -alpha set -channel A -fx '(i+j)%2' +channel k2.png && convert k2.png l.bmp",
       PrintBMP, kImageRGB, 24, 1},
      // PCX (ppmtopcx: 8-bit palette, 24-bit, 4 planes of 1 bit, packed 4 bit, 1 bit),
      // decoded by pcxtoppm: ImageMagick ignores the palette of 1-bit files.
      {"a.pcx", "ppmtopcx few.ppm > a.pcx", PrintPCX, kImagePalette, 8, 0, "pcxtoppm"},
      {"b.pcx", "ppmtopcx -24bit rgb.ppm > b.pcx", PrintPCX, kImageRGB, 24, 0, "pcxtoppm"},
      {"c.pcx", "convert few.ppm -colors 16 ppm:- | ppmtopcx > c.pcx", PrintPCX, kImagePalette, 4, 0, "pcxtoppm"},
      {"d.pcx", "convert few.ppm -colors 16 ppm:- | ppmtopcx -packed > d.pcx", PrintPCX, kImagePalette, 4, 0,
       "pcxtoppm"},
      {"e.pcx", "ppmtopcx mono.pbm > e.pcx", PrintPCX, kImageBilevel, 1, 0, "pcxtoppm"},
      // TIFF through libtiff: strips and tiles, every compression, predictors, 16-bit,
      // CMYK, RGBA, separate planes, YCbCr JPEG.
      {"a.tif", "convert rgb.ppm -compress none a.tif", PrintTIFF, kImageRGB, 24, 0},
      {"b.tif", "convert rgb.ppm -compress none b0.tif && tiffcp -c packbits -r 5 b0.tif b.tif", PrintTIFF,
       kImageRGB, 24, 0},
      {"c.tif", "convert grey.pgm -compress none c.tif", PrintTIFF, kImageGrey, 8, 0},
      {"d.tif", "convert few.ppm -type Palette -compress none d.tif", PrintTIFF, kImagePalette, 8, 0},
      {"e.tif", "convert mono.pbm -compress none e0.tif && tiffcp -c none -r 4 e0.tif e.tif", PrintTIFF,
       kImageBilevel, 1, 0},
      {"f.tif", "convert mono.pbm -compress none f0.tif && tiffcp -c g3 f0.tif f.tif", PrintTIFF, kImageBilevel, 1, 0},
      {"g.tif", "convert mono.pbm -compress none g0.tif && tiffcp -c g3:2d g0.tif g.tif", PrintTIFF, kImageBilevel,
       1, 0},
      {"h.tif", "convert mono.pbm -compress none h0.tif && tiffcp -c g4 h0.tif h.tif", PrintTIFF, kImageBilevel, 1,
       0},
      {"i.tif", "convert mono.pbm -compress none i0.tif && tiffcp -c packbits i0.tif i.tif", PrintTIFF,
       kImageBilevel, 1, 0},
      {"j.tif", "convert grey.pgm -compress none -endian MSB j.tif", PrintTIFF, kImageGrey, 8, 0},
      {"k.tif", "convert grey.pgm -depth 16 -compress none -endian LSB k.tif", PrintTIFF, kImageGrey, 16, 0},
      {"l.tif", "convert few.ppm -colors 16 -type Palette -depth 4 -compress none l.tif", PrintTIFF, kImagePalette,
       4, 0},
      {"m.tif", "convert rgb.ppm -compress none -define tiff:tile-geometry=16x16 m.tif", PrintTIFF, kImageRGB, 24, 0},
      {"n.tif", "convert grey.pgm -compress lzw -define tiff:tile-geometry=16x16 n.tif", PrintTIFF, kImageGrey, 8,
       0},
      {"o.tif", "convert rgb.ppm -compress lzw o.tif", PrintTIFF, kImageRGB, 24, 0},
      {"p.tif", "convert rgb.ppm -compress zip p.tif", PrintTIFF, kImageRGB, 24, 0},
      {"q.tif", "convert rgb.ppm -compress lzw -define tiff:predictor=2 q.tif", PrintTIFF, kImageRGB, 24, 0},
      {"r.tif", "convert rgb.ppm -compress zip -define tiff:predictor=2 -define tiff:tile-geometry=32x16 r.tif",
       PrintTIFF, kImageRGB, 24, 0},
      {"s.tif", "convert rgb.ppm -compress jpeg -quality 90 s.tif", PrintTIFF, kImageRGB, 24, 0},
      {"t.tif", "convert rgb.ppm -depth 16 -compress lzw t.tif", PrintTIFF, kImageRGB, 24, 1},
      {"u.tif", "convert rgb.ppm -colorspace CMYK -compress lzw u.tif", PrintTIFF, kImageRGB, 24, 1},
      {"v.tif", "convert rgb.ppm \\( +clone -fx '(i+j)/60' \\) -alpha off -compose CopyOpacity -composite "
                "-compress zip v.tif",
       PrintTIFF, kImageRGB, 24, 1},
      {"w.tif", "convert rgb.ppm -interlace plane -compress lzw w.tif", PrintTIFF, kImageRGB, 24, 0},
      {"x.tif", "convert grey.pgm -depth 16 -compress zip -define tiff:tile-geometry=16x16 x.tif", PrintTIFF,
       kImageGrey, 16, 0},
      {"y.tif", "convert mono.pbm -compress none y0.tif && tiffcp -c lzw -t -w 16 -l 16 y0.tif y.tif", PrintTIFF,
       kImageBilevel, 1, 0},
      {"z.tif", "convert rgb.ppm -compress none z0.tif && tiffcp -c jpeg:90 -p contig z0.tif z.tif", PrintTIFF,
       kImageRGB, 24, 0},
      {"aa.tif", "convert few.ppm -type Palette -compress lzw -define tiff:tile-geometry=16x16 aa.tif", PrintTIFF,
       kImagePalette, 8, 0},
      // PNG (libpng): palette, grey of 1 and 8 bits, RGB, 16-bit, alpha, grey + alpha,
      // interlaced.
      {"a.png", "convert few.ppm PNG8:a.png", PrintPNG, kImagePalette, 8, 0},
      {"b.png", "convert grey.pgm b.png", PrintPNG, kImageGrey, 8, 0},
      {"c.png", "convert mono.pbm c.png", PrintPNG, kImageBilevel, 1, 0},
      {"d.png", "convert rgb.ppm PNG24:d.png", PrintPNG, kImageRGB, 24, 0},
      {"e.png", "convert rgb.ppm -depth 16 PNG48:e.png", PrintPNG, kImageRGB, 24, 0},
      {"f.png", "convert rgb.ppm \\( +clone -fx '(i+j)/60' \\) -alpha off -compose CopyOpacity -composite PNG32:f.png",
       PrintPNG, kImageRGB, 24, 1},
      {"g.png", "convert grey.pgm \\( +clone -fx i/31 \\) -alpha off -compose CopyOpacity -composite -define "
                "png:color-type=4 g.png",
       PrintPNG, kImageGrey, 8, 1},
      {"h.png", "convert rgb.ppm -interlace PNG PNG24:h.png", PrintPNG, kImageRGB, 24, 0},
      {"i.png", "convert few.ppm -transparent \\#000000 PNG8:i.png", PrintPNG, kImageRGB, 24, 0},
      // JPEG (libjpeg): RGB, grey, CMYK.
      {"a.jpg", "pnmtojpeg rgb.ppm > a.jpg", PrintJPEG, kImageRGB, 24, 1},
      {"b.jpg", "pnmtojpeg grey.pgm > b.jpg", PrintJPEG, kImageGrey, 8, 1},
      {"c.jpg", "convert rgb.ppm -colorspace CMYK c.jpg", PrintJPEG, kImageRGB, 24, 2},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (!Tool(cases[i].make)) continue;
    Check(i, cases[i].file, cases[i].reader, cases[i].kind, cases[i].bits, cases[i].tolerance, cases[i].netpbm);
  }
}


// A camera's EXIF orientation, 1 to 8, in an APP1 segment of either byte order put in
// front of a JPEG that pnmtojpeg made: printed as ImageMagick's -auto-orient turns it.
TEST_F(ImageReadersTest, ExifOrientationTurnsAJpeg) {
  WritePattern("rgb.ppm", 37, 23);
  ASSERT_TRUE(Tool("pnmtojpeg -quality 95 rgb.ppm > plain.jpg"));
  const std::string plain = Read(Path("plain.jpg"));
  ASSERT_GT(plain.size(), 2u);
  int i = 0;
  for (const bool motorola : {false, true}) {
    for (int orientation = 1; orientation <= 8; ++orientation, ++i) {
      // FF E1, the length (34), "Exif" and two zeros, a TIFF header, IFD0 of one entry:
      // tag 0112, type 3 (SHORT), count 1, the value; no next directory.
      const char o = static_cast<char>(orientation);
      const std::string tiff = motorola ? std::string("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) + o +
                                              std::string("\0\0\0\0\0\0", 6)
                                        : std::string("II\x2A\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + o +
                                              std::string("\0\0\0\0\0\0\0", 7);
      ASSERT_EQ(tiff.size(), 26u);
      const std::string app1 = std::string("\xFF\xE1\0\x22" "Exif\0\0", 10) + tiff;
      const std::string name = "o" + std::to_string(i) + ".jpg";
      std::ofstream(Path(name), std::ios::binary) << plain.substr(0, 2) + app1 + plain.substr(2);
      ASSERT_TRUE(Tool("test \"$(identify -format %[orientation] " + name + ")\" != Undefined")) << name;
      Check(static_cast<std::size_t>(i), name, PrintJPEG, kImageRGB, 24, 1,
            "sh -c 'convert \"$0\" -auto-orient -depth 8 ppm:-'");
    }
  }
}
// A TIFF's Orientation tag (274), 1 to 8, set by tiffset on pictures of each road through
// the decoder (8-bit RGB strips, 8-bit grey, 1-bit bilevel, 4-bit palette, 16-bit grey
// tiles, CMYK through the library's RGBA conversion): printed as ImageMagick's
// -auto-orient turns it, as a JPEG's EXIF orientation is.
TEST_F(ImageReadersTest, TiffOrientationTurnsThePicture) {
  WritePattern("rgb.ppm", 37, 23);
  WritePattern("few.ppm", 29, 17, 4);
  WritePattern("grey.pgm", 31, 19, 256, true);
  WriteBilevelPattern("mono.pbm", 45, 21);
  struct Layout {
    const char* make;  // writes base.tif
    int kind;
    int bits;
    int tolerance;
  } const layouts[] = {
      {"convert rgb.ppm -compress lzw base.tif", kImageRGB, 24, 0},
      {"convert grey.pgm -compress none base.tif", kImageGrey, 8, 0},
      {"convert mono.pbm -compress group4 base.tif", kImageBilevel, 1, 0},
      {"convert few.ppm -colors 16 -type Palette -depth 4 -compress none base.tif", kImagePalette, 4, 0},
      {"convert grey.pgm -depth 16 -compress zip -define tiff:tile-geometry=16x16 base.tif", kImageGrey, 16, 0},
      {"convert rgb.ppm -colorspace CMYK -compress lzw base.tif", kImageRGB, 24, 1},
  };
  std::size_t i = 0;
  for (std::size_t l = 0; l < std::size(layouts); ++l) {
    ASSERT_TRUE(Tool(layouts[l].make)) << "layout " << l;
    for (int orientation = 1; orientation <= 8; ++orientation, ++i) {
      const std::string name = "t" + std::to_string(l) + "o" + std::to_string(orientation) + ".tif";
      ASSERT_TRUE(Tool("cp base.tif " + name + " && tiffset -s 274 " + std::to_string(orientation) + " " + name))
          << name;
      Check(i, name, PrintTIFF, layouts[l].kind, layouts[l].bits, layouts[l].tolerance,
            "sh -c 'convert \"$0\" -auto-orient -background white -alpha remove -alpha off -depth 8 ppm:-'");
    }
  }
}

TEST_F(ImageReadersTest, ModifiedHuffmanHonoursPhotometric) {
  WriteBilevelPattern("mono.pbm", 45, 21);
  struct Case {
    int photometric;
    int rowsPerStrip;
    int fillOrder;
  } cases[] = {{PHOTOMETRIC_MINISWHITE, 21, FILLORDER_MSB2LSB},
               {PHOTOMETRIC_MINISBLACK, 21, FILLORDER_MSB2LSB},
               {PHOTOMETRIC_MINISWHITE, 4, FILLORDER_MSB2LSB},
               {PHOTOMETRIC_MINISWHITE, 5, FILLORDER_LSB2MSB}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string file = "mh" + std::to_string(i) + ".tif";
    ASSERT_TRUE(WriteModifiedHuffman("mono.pbm", file, cases[i].photometric, cases[i].rowsPerStrip,
                                     cases[i].fillOrder))
        << "case " << i;
    Check(i, file, PrintTIFF, kImageBilevel, 1, 0);
  }
}

// A monochrome device gets every picture as bilevel rows: with Threshold at the
// defaults a pixel is black when its luminance (30 R + 59 G + 11 B) / 100 is at most 127.
// Checked for colour, palette (whose rows grow to a byte a pixel) and grey files, upright
// and turned by 90 degrees in the pipeline.
TEST_F(ImageReadersTest, MonochromeDevicesGetThresholdedRows) {
  WritePattern("rgb.ppm", 37, 23);
  WritePattern("few.ppm", 29, 17, 4);
  WritePattern("grey.pgm", 31, 19, 256, true);
  struct Case {
    const char* file;
    const char* make;
    Reader reader;
    int rotation;
    const char* netpbm;
  } cases[] = {
      {"a.pcx", "ppmtopcx few.ppm > a.pcx", PrintPCX, 0, "pcxtoppm"},
      {"b.pcx", "ppmtopcx few.ppm > b.pcx", PrintPCX, 90, "pcxtoppm"},
      {"c.gif", "pamtogif few.ppm > c.gif", PrintGIF, 270, nullptr},
      {"d.png", "convert grey.pgm d.png", PrintPNG, 0, nullptr},
      {"e.tif", "convert few.ppm -colors 16 -type Palette -depth 4 -compress none e.tif", PrintTIFF, 90, nullptr},
      {"f.bmp", "ppmtobmp -bpp=24 rgb.ppm > f.bmp", PrintBMP, 180, nullptr},
  };
  Job().OutputLanguage = 0;
  Job().active.greyscale = {1, 50, 50, 50};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (!Tool(cases[i].make)) continue;
    driver_.Clear();
    ImageRecord record;
    record.rotation = cases[i].rotation;
    cases[i].reader(Path(cases[i].file).c_str(), 0, 0, record);
    const WrittenImage w = Written();
    EXPECT_EQ(w.writer, "OutputImage") << "case " << i;
    EXPECT_EQ(w.kind, kImageBilevel) << "case " << i;
    const Picture reference = Decode(cases[i].file, cases[i].netpbm);
    const bool turned = cases[i].rotation == 90 || cases[i].rotation == 270;
    ASSERT_EQ(w.width, turned ? reference.height : reference.width) << "case " << i;
    ASSERT_EQ(static_cast<int>(driver_.imageRows().size()), turned ? reference.width : reference.height)
        << "case " << i;
    int wrong = 0;
    for (int y = 0; y < reference.height; ++y)
      for (int x = 0; x < reference.width; ++x) {
        const int lum = (30 * reference.At(x, y, 0) + 59 * reference.At(x, y, 1) + 11 * reference.At(x, y, 2)) / 100;
        // Where the pixel lands: 90 turns a quarter counter-clockwise.
        int tx = x, ty = y;
        if (cases[i].rotation == 90) {
          tx = y;
          ty = reference.width - 1 - x;
        } else if (cases[i].rotation == 180) {
          tx = reference.width - 1 - x;
          ty = reference.height - 1 - y;
        } else if (cases[i].rotation == 270) {
          tx = reference.height - 1 - y;
          ty = x;
        }
        const std::string& row = driver_.imageRows()[static_cast<std::size_t>(ty)];
        const bool black = (static_cast<uint8_t>(row[static_cast<std::size_t>(tx / 8)]) >> (7 - tx % 8)) & 1;
        wrong += black != (lum <= 127);
      }
    EXPECT_EQ(wrong, 0) << "case " << i;
  }
}

}  // namespace
