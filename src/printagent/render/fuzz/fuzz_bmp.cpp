// BMP files come from outside: any bytes must give a picture or a clear error, never a
// crash, a hang or an allocation the header alone asks for. Seeds in fuzz_bmp/ are
// small files made by these commands:
// They start from three small netpbm patterns: p.ppm (12 x 8, 64 colours),
// g.pgm (12 x 8 grey) and m.pbm (13 x 6 bilevel).
//   a.bmp: ppmtobmp -bpp=24 p.ppm
//   b.bmp: ppmtobmp -bpp=8 p.ppm
//   c.bmp: ppmtobmp -bpp=1 m.pbm
//   d.bmp: convert p.ppm -compress RLE bmp3:d.bmp
//   bitfields-565.bmp: convert -size 6x4 gradient:red-blue -define bmp:subtype=RGB565 bitfields-565.bmp
//   v5-argb.bmp: convert -size 6x4 gradient:red-blue -define bmp:subtype=ARGB8888 v5-argb.bmp
#include "printagent/render/fuzz/fuzz_images.h"
#include "printagent/render/image_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return FuzzImageReader(PrintBMP, "input.bmp", data, size);
}
