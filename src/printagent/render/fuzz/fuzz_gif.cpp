// GIF files come from outside: any bytes must give a picture or a clear error, never a
// crash, a hang or an allocation the header alone asks for. Seeds in fuzz_gif/ are
// small files made by these commands:
// They start from three small netpbm patterns: p.ppm (12 x 8, 64 colours),
// g.pgm (12 x 8 grey) and m.pbm (13 x 6 bilevel).
//   a.gif: pamtogif p.ppm
//   b.gif: pamtogif -interlace p.ppm
//   transparent.gif: convert -size 6x4 gradient:red-blue -colors 8 -transparent red transparent.gif
#include "printagent/render/fuzz/fuzz_images.h"
#include "printagent/render/image_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return FuzzImageReader(PrintGIF, "input.gif", data, size);
}
