// TIFF files come from outside: any bytes must give a picture or a clear error, never a
// crash, a hang or an allocation the header alone asks for. Seeds in fuzz_tiff/ are
// small files made by these commands:
// They start from three small netpbm patterns: p.ppm (12 x 8, 64 colours),
// g.pgm (12 x 8 grey) and m.pbm (13 x 6 bilevel).
//   a.tif: convert p.ppm -compress none a.tif
//   b.tif: tiffcp -c packbits -r 3 a.tif b.tif
//   c.tif, d.tif, e.tif: convert m.pbm -compress none m.tif, then tiffcp -c g3, -c g3:2d, -c g4
//   f.tif: convert p.ppm -type Palette -compress none f.tif
//   g.tif: convert q.ppm -compress lzw -define tiff:tile-geometry=16x16 g.tif
//   h.tif: convert q.ppm -colorspace CMYK -compress zip -define tiff:predictor=2 h.tif
//   i.tif: convert q.ppm -compress jpeg i.tif
// (q.ppm: convert -size 12x8 gradient:red-blue q.ppm)
#include "printagent/render/fuzz/fuzz_images.h"
#include "printagent/render/image_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return FuzzImageReader(PrintTIFF, "input.tif", data, size);
}
