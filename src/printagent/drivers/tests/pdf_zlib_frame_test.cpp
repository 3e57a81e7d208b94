// The PDF writer frames raw deflate output as a zlib stream itself: its header and its
// Adler-32 must be zlib's own, so that a content stream zlib compresses has the bytes
// zlib's framing gives, at every level and however the content reaches the compressor,
// and one libdeflate compresses whole is a zlib stream as well.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "printagent/drivers/pdf_zlib_frame.h"
#include "printagent/drivers/tests/pdf_fixture.h"

namespace {

std::string Incompressible(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

std::string PageText(std::size_t n) {
  std::string s;
  for (int k = 0; s.size() < n; ++k)
    s += "BT 1 0 0 -1 150 " + std::to_string(k * 7 % 2000) + " Tm /F1 50 Tf (Item " + std::to_string(k) + ") Tj ET\r\n";
  s.resize(n);
  return s;
}

// Inputs where a checksum or a stream could go wrong: none, one byte, the ends of the
// vector steps and of the unreduced runs, all 0xFF (the largest sums), text, more than
// 64 KB, and bytes deflate cannot shrink.
std::vector<std::string> Inputs() {
  return {"",
          "q",
          std::string(31, 'a'),
          std::string(32, '\xFF'),
          std::string(33, '\xFF'),
          std::string(5552, '\xFF'),
          std::string(5553, '\xFF'),
          std::string(100000, '\xFF'),
          PageText(6000),
          PageText(70000),
          Incompressible(1, 1),
          Incompressible(70001, 2)};
}

std::string ZlibCompressed(const std::string& in, int level) {
  uLongf n = compressBound(in.size());
  std::string out(n, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()), in.size(),
                      level),
            Z_OK);
  out.resize(n);
  return out;
}

// in compressed as the writer compresses a page: given to deflate piece bytes at a time,
// its output taken in a buffer of room bytes that is emptied whenever it is full. Framed,
// the stream is raw deflate with ZlibHeader put in the buffer before the first call and
// the checksum, taken piece by piece, after the last; otherwise it is zlib's own.
std::string Compressed(const std::string& in, int level, std::size_t piece, std::size_t room, bool framed) {
  z_stream z{};
  EXPECT_EQ(framed ? deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) : deflateInit(&z, level),
            Z_OK);
  std::string out;
  std::vector<uint8_t> buffer(room);
  std::size_t fill = 0;
  const auto put = [&](uint8_t b) {
    if (fill == room) {
      out.append(reinterpret_cast<const char*>(buffer.data()), fill);
      fill = 0;
    }
    buffer[fill++] = b;
  };
  if (framed) {
    const uint16_t header = pdf::ZlibHeader(level);
    put(static_cast<uint8_t>(header >> 8));
    put(static_cast<uint8_t>(header & 0xFF));
  }
  uint32_t adler = 1;
  const auto* p = reinterpret_cast<const uint8_t*>(in.data());
  std::size_t left = in.size();
  int r;
  do {
    const std::size_t n = std::min(piece, left);
    adler = pdf::Adler32(adler, p, n);
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = static_cast<uInt>(n);
    p += n;
    left -= n;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      if (fill == room) {
        out.append(reinterpret_cast<const char*>(buffer.data()), fill);
        fill = 0;
      }
      z.next_out = buffer.data() + fill;
      z.avail_out = static_cast<uInt>(room - fill);
      r = deflate(&z, flush);
      fill = room - z.avail_out;
    } while (z.avail_out == 0 && r != Z_STREAM_END);
  } while (r != Z_STREAM_END && r >= 0);
  EXPECT_EQ(r, Z_STREAM_END);
  deflateEnd(&z);
  if (framed)
    for (int shift = 24; shift >= 0; shift -= 8) put(static_cast<uint8_t>((adler >> shift) & 0xFF));
  out.append(reinterpret_cast<const char*>(buffer.data()), fill);
  return out;
}

// Stored blocks (level 0) are cut where the input and the output room end, so the framed
// stream is compared with zlib's fed the same way; fed at once, both are compress2's.
TEST(PdfZlibFrameTest, FramedRawDeflateIsZlibsStreamAtEveryLevel) {
  const std::vector<std::string> inputs = Inputs();
  struct Feed {
    std::size_t piece, room;
  } feeds[] = {{1 << 20, 1 << 20}, {16384, 16384}, {7, 7}, {16384, 100}, {1000, 1}};
  for (int level = Z_DEFAULT_COMPRESSION; level <= 9; ++level) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(Compressed(inputs[i], level, 1 << 20, 1 << 20, true), ZlibCompressed(inputs[i], level))
          << "level " << level << " input " << i;
      for (std::size_t f = 0; f < std::size(feeds); ++f) {
        EXPECT_EQ(Compressed(inputs[i], level, feeds[f].piece, feeds[f].room, true),
                  Compressed(inputs[i], level, feeds[f].piece, feeds[f].room, false))
            << "level " << level << " input " << i << " feed " << f;
      }
    }
  }
}

TEST(PdfZlibFrameTest, ChecksumIsZlibsForEveryLengthAndStart) {
  const std::string text = Incompressible(12000, 3) + std::string(12000, '\xFF');
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  struct Case {
    std::size_t start, length;
  } cases[] = {{0, 0},     {0, 1},     {5, 15},    {0, 31},   {0, 32},   {1, 33},    {3, 64},    {0, 5551},
               {0, 5552},  {0, 5553},  {7, 11104}, {12000, 5552}, {12000, 12000}, {100, 23000}, {0, 24000}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const uint8_t* p = bytes + cases[i].start;
    const std::size_t n = cases[i].length;
    const auto zlib = static_cast<uint32_t>(adler32(1, p, static_cast<uInt>(n)));
    EXPECT_EQ(pdf::Adler32(1, p, n), zlib) << "case " << i;
    EXPECT_EQ(pdf::Adler32Baseline(1, p, n), zlib) << "case " << i;
    // Continued from a checksum part way, as the writer takes a buffer at a time.
    const std::size_t half = n / 3;
    EXPECT_EQ(pdf::Adler32(pdf::Adler32(1, p, half), p + half, n - half), zlib) << "case " << i;
    EXPECT_EQ(pdf::Adler32Baseline(pdf::Adler32Baseline(1, p, half), p + half, n - half), zlib) << "case " << i;
  }
}

// The writer's content streams at every level, with a buffer that takes an invoice's page
// and one of seven bytes (the compressor called many times, its output buffer often
// full): each stream is a zlib stream of its own content, with zlib's header for the
// level (uncompress checks its checksum). Above level 0, a stream of less than a
// kilobyte or more than 256 KB is zlib's own compression of it; one compressed whole is
// no larger than zlib's, and the same whatever the buffer's size.
class PdfStreamFrameTest : public PdfTest {};

TEST_F(PdfStreamFrameTest, ContentStreamsAreZlibStreamsNoLargerThanZlibsAtEveryLevelAndBufferSize) {
  const std::string prep = StandardForm() + Page("invoice", "NAME", PageText(300000)) +
                           Page("invoice", "NAME", PageText(40000)) + Page("invoice", "NAME", PageText(6000)) +
                           Page("invoice", "NAME", "x");
  for (int level = 0; level <= 9; ++level) {
    std::vector<std::string> wholes;  // the streams compressed whole, with the first size
    for (int64_t size : {16384, 7}) {
      pdf::PDFPassSettings s = Settings(prep);
      s.pdfCompression = level;
      s.bufferSize = size;
      ASSERT_EQ(pdf::PDFWritePass(s), 0) << "level " << level << " size " << size << "\n" << LogText();
      const std::string pdf = Read(Path("out.pdf"));
      int streams = 0;
      // A content stream's length is an object of its own, written after it.
      const std::string opening = "<</Length ";
      for (std::size_t at = pdf.find(opening); at != std::string::npos; at = pdf.find(opening, at + 1)) {
        const std::size_t from = at + opening.size();
        const std::string number = pdf.substr(from, pdf.find(' ', from) - from);
        const std::size_t object = pdf.find("\n" + number + " 0 obj\n", at);
        ASSERT_NE(object, std::string::npos) << "level " << level << " size " << size;
        const std::size_t length = std::stoul(pdf.substr(object + number.size() + 8));
        const std::size_t start = pdf.find("stream\n", at) + 7;
        const std::string stream = pdf.substr(start, length);
        std::string content(1 << 20, '\0');
        uLongf n = content.size();
        const auto* packed = reinterpret_cast<const Bytef*>(stream.data());
        // (uncompress checks the stream's checksum against the content too)
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(content.data()), &n, packed, stream.size()), Z_OK)
            << "level " << level << " size " << size << " stream " << streams;
        content.resize(n);
        const std::string zlib = ZlibCompressed(content, level);
        EXPECT_EQ(stream.substr(0, 2), zlib.substr(0, 2)) << "level " << level << " size " << size;
        if (level == 0) {
          // (stored blocks, cut where the buffers end: FramedRawDeflateIsZlibsStreamAtEveryLevel)
        } else if (content.size() > 256 * 1024 || content.size() < 1024) {
          EXPECT_EQ(stream, zlib) << "level " << level << " size " << size << " stream " << streams;
        } else {
          EXPECT_LE(stream.size(), zlib.size()) << "level " << level << " size " << size << " stream " << streams;
          if (size == 16384) wholes.push_back(stream);
          else if (!wholes.empty()) {
            EXPECT_EQ(stream, wholes.front()) << "level " << level << " stream " << streams;
            wholes.erase(wholes.begin());
          }
        }
        EXPECT_EQ(pdf.compare(start + length, 10, "\nendstream"), 0) << "level " << level << " size " << size;
        ++streams;
      }
      EXPECT_EQ(streams, 4) << "level " << level << " size " << size;
    }
    EXPECT_TRUE(wholes.empty()) << "level " << level;
  }
}

}  // namespace
