// Metacode printer image files. In the print stream:
//
//   ![DJDE]FILE=(QVnnnn,IMG,L,D),;   announces the file
//   label (128 bytes) | ImgFormat preamble (513) | rows | pads | trailer (12) | zeros
//   ![DJDE]IMAGE=(QVnnnn,<a> DOTS,<b> DOTS),;
//
// File label (unlisted bytes 0; numbers low byte first):
//
//   OFFSET SIZE  CONTENT
//   0      4     the name's first 6 characters in radix 40, two words
//   4      2     type mark "O:" (IMG)
//   6      2     size in 512-byte blocks, when at most 65535
//   8      2     bytes used in the last block (512 when full)
//   12     2     record size 512
//   14     2     block size 512
//   18     8     the name in capitals
//   27     3     the type, "IMG"
//   30     2     0, for larger files only
//   32     2     block count, for larger files only
//   127    1     "*"
//
// ImgFormat preamble (unlisted bytes blanks; numbers high byte first):
//
//   OFFSET SIZE  CONTENT
//   0      36    "Interpress/Xerox/2.0/ImgFormat/2.00 "
//   36     6     A0 66 E6 00 01 AE
//   472    4     C2 02, rows padded to a multiple of 8
//   476    4     C2 02, width in bits (bytes a row x 8)
//   480    12    C2 02 00 01 C2 02 00 01 C2 02 00 01
//   492    6     C4 04 01 2C 00 01
//   498    4     C2 02 00 00
//   502    4     EA, L (3 bytes)
//   506    4     00 00 00 08
//   510    2     width in bits
//   512    1     "p"
//
// Rows are records of a 00 byte and the row; P = padded rows - rows pad bytes 02 follow;
// L = P + the rows' bytes + 8. Trailer: 71 C2 03, L (3 bytes), C2 02 4C CD A0 67. The
// file ends with zeros at (B + 1) x 512 bytes after the label, B = (P + 12 + rows' bytes
// + 512) / 512.
//
// The rows are collected in a temporary file of the job's own (mkstemp), never in a
// fixed name that two agents would share.
#include "printagent/drivers/metacode_images.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "port/file.h"
#include "port/tempfile.h"
#include "printagent/drivers/device_text.h"
#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/merge/jobstate.h"
#include "printagent/render/graphic_ref.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"

namespace drivers {

namespace {

constexpr int kBlock = 512;
constexpr std::size_t kCopyPiece = 128;

struct DJDEImageState {
  std::optional<port::TempFile> temp;
  port::File rows;
  int64_t length = 0;  // bytes of row records
};
DJDEImageState& DJDEState() {
  static DJDEImageState s;
  return s;
}
// Closes and removes the temporary file.
void DropRows(DJDEImageState& s) {
  s.rows = port::File();
  s.temp.reset();
  s.length = 0;
}

// The image names of the process: QV0000, QV0001, ...
int& ImageCounter() {
  static int n = 0;
  return n;
}

std::string ImageName(int number) {
  char b[16];
  std::snprintf(b, sizeof b, "QV%04d", number);
  return b;
}

void PutLE16(std::string& s, std::size_t at, int64_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutBE(std::string& s, std::size_t at, int64_t v, int n) {
  for (int i = n - 1; i >= 0; --i, v >>= 8) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
}

int WritePlacement(const std::string& name, int x, int y, int bytesPerRow) {
  const FormPage* page = CurrentFormPage();
  const bool landscape = page != nullptr && page->orientation == 1;
  const int64_t first = landscape ? (page->printWidth - static_cast<int64_t>(bytesPerRow) * 8 - x) : y;
  const int64_t second = landscape ? y : x;
  std::string out = "![DJDE]IMAGE=(" + name + ",";
  AppendInt(out, first);
  out += " DOTS,";
  AppendInt(out, second);
  out += " DOTS),;";
  return WriteOutputText(out);
}

// Label, preamble, the rows from the temporary file, pads, trailer and the zeros.
int WriteImageFile(DJDEImageState& s, const std::string& name, int widthBits, int rows) {
  const int pads = (8 - rows % 8) % 8;
  const int64_t dataLength = pads + s.length + 8;
  const int64_t blocks = (pads + 12 + s.length + kBlock) / kBlock;
  const int64_t size = (blocks + 1) * kBlock;
  std::string head = BuildFileLabel(name, "IMG", size, kBlock, kBlock, '*');
  head += BuildImgFormatPreamble(widthBits, rows + pads, dataLength);
  WriteOutputText(head);
  std::FILE* f = s.rows.get();
  std::fseek(f, 0, SEEK_SET);
  char piece[kCopyPiece];
  int64_t copied = 0;
  for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0; copied += static_cast<int64_t>(n))
    WriteOutput(piece, n);
  if (copied != s.length) {
    MsgReport(-18);
    return -18;
  }
  std::string tail(static_cast<std::size_t>(pads), '\x02');
  tail += std::string("\x71\xC2\x03", 3) + std::string(3, '\0') + "\xC2\x02\x4C\xCD\xA0\x67";
  PutBE(tail, static_cast<std::size_t>(pads) + 3, dataLength, 3);
  const int64_t written = 513 + s.length + static_cast<int64_t>(tail.size());
  tail.append(static_cast<std::size_t>(size - written), '\0');
  WriteOutputText(tail);
  return 1;
}

}  // namespace

int Radix40Code(char c) {
  if (c == ' ') return 0;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c == '$') return 27;
  if (c == '0') return 30;
  if (c >= '1' && c <= '9') return c - 18;
  return -1;
}

void EncodeRadix40Name(const std::string& name, uint16_t words[2]) {
  std::string padded = name.substr(0, 6);
  padded.resize(6, ' ');
  for (int w = 0; w < 2; ++w) {
    int v = 0;
    for (int i = 0; i < 3; ++i) v = v * 40 + Radix40Code(padded[static_cast<std::size_t>(w * 3 + i)]);
    words[w] = static_cast<uint16_t>(v);
  }
}

std::string BuildFileLabel(const std::string& name, const std::string& type, int64_t size, int recordSize,
                           int blockSize, char mark) {
  std::string label(128, '\0');
  uint16_t words[2];
  EncodeRadix40Name(name, words);
  PutLE16(label, 0, words[0]);
  PutLE16(label, 2, words[1]);
  label.replace(4, 2, type == "FRM" ? "](" : "O:");
  const int64_t count = (size + kBlock - 1) / kBlock;
  if (count <= 0xFFFF) {
    PutLE16(label, 6, count);
  } else {
    PutLE16(label, 30, 0);
    PutLE16(label, 32, count);
  }
  const int64_t last = size % kBlock;
  PutLE16(label, 8, last == 0 ? kBlock : last);
  PutLE16(label, 12, recordSize);
  PutLE16(label, 14, blockSize);
  std::string upper = name.substr(0, 8);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  label.replace(18, upper.size(), upper);
  label.replace(27, 3, type.substr(0, 3));
  label[127] = mark;
  return label;
}

std::string BuildImgFormatPreamble(int widthBits, int paddedRows, int64_t dataLength) {
  std::string p(513, ' ');
  p.replace(0, 36, "Interpress/Xerox/2.0/ImgFormat/2.00 ");
  p.replace(36, 6, "\xA0\x66\xE6\x00\x01\xAE", 6);
  p.replace(472, 2, "\xC2\x02");
  PutBE(p, 474, paddedRows, 2);
  p.replace(476, 2, "\xC2\x02");
  PutBE(p, 478, widthBits, 2);
  p.replace(480, 22, std::string("\xC2\x02\x00\x01\xC2\x02\x00\x01\xC2\x02\x00\x01\xC4\x04\x01\x2C\x00\x01\xC2\x02\x00\x00", 22));
  p[502] = '\xEA';
  PutBE(p, 503, dataLength, 3);
  p.replace(506, 4, std::string("\x00\x00\x00\x08", 4));
  PutBE(p, 510, widthBits, 2);
  p[512] = 'p';
  return p;
}

int OutputImageDJDE(int phase, const uint8_t* rowOrName, int x, int y, ImageRecord& image) {
  DJDEImageState& s = DJDEState();
  JobState& j = Job();
  if (phase == kImageBegin) {
    DropRows(s);
    const std::string graphic = rowOrName ? reinterpret_cast<const char*>(rowOrName) : "";
    // Width in bits and padded rows are 16-bit fields, L a 24-bit one.
    const int64_t rowsBytes = static_cast<int64_t>(image.height) * (image.bytesPerRow + 1);
    if (image.bytesPerRow < 1 || image.bytesPerRow * 8 > 0xFFFF || image.height < 1 || image.height + 7 > 0xFFFF ||
        rowsBytes + 16 > 0xFFFFFF)
      return RefuseImage(graphic, "its size does not fit a Metacode image file");
    if (std::optional<port::TempFile> created = port::TempFile::Create("", "QVI")) {
      s.temp.emplace(std::move(*created));
      s.rows = port::File::Open(s.temp->path(), "w+b");
    }
    if (!s.rows) {
      DropRows(s);
      MsgReport(-18);
      return -18;
    }
    return 1;
  }
  if (phase == kImageRow) {
    if (!s.rows) return 1;
    std::string record(1, '\0');
    record.append(reinterpret_cast<const char*>(rowOrName), static_cast<std::size_t>(image.bytesPerRow));
    if (!s.rows.Write(record)) {
      MsgReport(-18);
      return -18;
    }
    s.length += static_cast<int64_t>(record.size());
    return 1;
  }
  if (phase == kImageEnd) {
    if (!s.rows) return 1;
    const int number = ImageCounter()++;
    const std::string name = ImageName(number);
    WriteOutputText("![DJDE]FILE=(" + name + ",IMG,L,D),;");
    const int rows = static_cast<int>(s.length / (image.bytesPerRow + 1));
    const int r = WriteImageFile(s, name, image.bytesPerRow * 8, rows);
    DropRows(s);
    if (r < 0) return r;
    WritePlacement(name, x, y, image.bytesPerRow);
    if (!j.imageList.empty()) {
      ImageListEntry& entry = j.imageList.back();
      entry.words = {number, image.bytesPerRow, 1};
    }
    return 1;
  }
  if (phase == 3) {
    const std::string given = rowOrName ? reinterpret_cast<const char*>(rowOrName) : "";
    const int index = FindImageName(given);
    if (index >= 0 && j.imageList[static_cast<std::size_t>(index)].words[2] == 1) {
      const ImageListEntry& entry = j.imageList[static_cast<std::size_t>(index)];
      return WritePlacement(ImageName(entry.words[0]), x, y, entry.words[1]) < 0 ? -99 : 1;
    }
    // A graphic whose image never reached the stream has nothing to place.
    if (index >= 0) return 1;
    return WritePlacement(given, x, y, image.bytesPerRow) < 0 ? -99 : 1;
  }
  return 1;
}

}  // namespace drivers
