// CCITT Modified Huffman decoding (ITU-T T.4 one-dimensional coding as TIFF compression
// 2 stores it): every row starts with a white run at a byte boundary, and runs alternate
// white and black until the row's width is reached. A run is zero or more make-up codes
// (64 to 2560) and one terminating code (0 to 63). There are no end-of-line codes.
//
// The code tables are those of T.4: 64 terminating codes, 27 make-up codes per colour
// and 13 extended make-up codes shared by both, 104 codes per colour. They are held as
// text ("bits:run") and built into one binary tree per colour on first use.
#include <algorithm>
#include <cstring>

#include "imaging/tiff_descriptor.h"

namespace {

struct Code {
  const char* bits;
  int16_t run;
};

constexpr Code kWhite[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr Code kBlack[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

constexpr Code kExtended[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

constexpr std::size_t kBufferSize = 1000;
constexpr std::size_t kReadPiece = 100;

// A node of a decoding tree: two children (0 none) or, at a leaf, a run length.
struct Node {
  int16_t child[2] = {0, 0};
  int16_t run = -1;
};

struct Tree {
  std::vector<Node> nodes{Node{}};
  void Add(const Code& code) {
    std::size_t at = 0;
    for (const char* p = code.bits; *p; ++p) {
      const int bit = *p - '0';
      if (nodes[at].child[bit] == 0) {
        nodes[at].child[bit] = static_cast<int16_t>(nodes.size());
        nodes.emplace_back();
      }
      at = static_cast<std::size_t>(nodes[at].child[bit]);
    }
    nodes[at].run = code.run;
  }
};

// Builds a colour's tree from its codes and the extended make-up codes.
template <std::size_t N>
Tree G3BuildTree(const Code (&codes)[N]) {
  Tree t;
  for (const Code& c : codes) t.Add(c);
  for (const Code& c : kExtended) t.Add(c);
  return t;
}

struct Trees {
  Tree white, black;
};

const Trees& G3InitTrees() {
  static const Trees trees{G3BuildTree(kWhite), G3BuildTree(kBlack)};
  return trees;
}

uint8_t Reverse(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Refills the buffer from the strip in pieces of at most 100 bytes; false when the strip
// or the file has no more bytes.
bool G3ReadBytes(TiffDescriptor& d) {
  G3State& g = d.g3;
  const int64_t left = g.stripEnd - g.filePos;
  if (left <= 0 || !d.file->Seek(g.filePos)) return false;
  const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, kBufferSize));
  g.buffer.resize(want);
  std::size_t got = 0;
  while (got < want) {
    const std::size_t n = d.file->Read(g.buffer.data() + got, std::min(kReadPiece, want - got));
    got += n;
    if (n == 0) break;
  }
  if (got == 0) return false;
  g.buffer.resize(got);
  g.filePos += static_cast<int64_t>(got);
  g.bufferPos = 0;
  return true;
}

// The next bit, or -1 when the strip ends.
int NextBit(TiffDescriptor& d) {
  G3State& g = d.g3;
  if (g.bitCount == 0) {
    if (g.bufferPos >= g.buffer.size() && !G3ReadBytes(d)) return -1;
    uint8_t b = g.buffer[g.bufferPos++];
    if (d.fillOrder == 2) b = Reverse(b);
    g.bits = b;
    g.bitCount = 8;
  }
  --g.bitCount;
  return static_cast<int>((g.bits >> g.bitCount) & 1u);
}

// Sets (black) or clears (white) run pixels from position at.
void G3FillRun(uint8_t* row, int64_t at, int64_t run, bool black) {
  for (int64_t i = at; i < at + run; ++i) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (i % 8));
    if (black)
      row[i / 8] = static_cast<uint8_t>(row[i / 8] | mask);
    else
      row[i / 8] = static_cast<uint8_t>(row[i / 8] & ~mask);
  }
}

// Decodes one row at the current position; draws it when row is not null.
int DecodeOne(TiffDescriptor& d, uint8_t* row) {
  const Trees& trees = G3InitTrees();
  const int64_t width = d.width;
  int64_t pos = 0;
  bool black = false;
  d.g3.bitCount = 0;  // rows start at a byte boundary
  while (pos < width) {
    const Tree& tree = black ? trees.black : trees.white;
    int64_t run = 0;
    for (;;) {
      std::size_t at = 0;
      while (tree.nodes[at].run < 0) {
        const int bit = NextBit(d);
        if (bit < 0) return -128;
        at = static_cast<std::size_t>(tree.nodes[at].child[bit]);
        if (at == 0) return -129;  // not a code of this colour
      }
      run += tree.nodes[at].run;
      if (tree.nodes[at].run < 64) break;
    }
    // A run past the row's end is cut at the width.
    run = std::min(run, width - pos);
    if (row != nullptr) G3FillRun(row, pos, run, black);
    pos += run;
    black = !black;
  }
  return 0;
}

}  // namespace

void G3ResetRow(TiffDescriptor& d) { d.g3.nextRow = -1; }

int G3DecodeRow(TiffDescriptor& d, uint8_t* buffer, int64_t row) {
  G3State& g = d.g3;
  const int64_t strip = row / d.rowsPerStrip;
  if (strip >= static_cast<int64_t>(d.stripOffsets.size())) return -129;
  if (row != g.nextRow || strip != g.strip) {
    // Start again at the first row of the row's strip.
    g.strip = strip;
    g.filePos = d.stripOffsets[static_cast<std::size_t>(strip)];
    g.stripEnd = g.filePos + d.stripByteCounts[static_cast<std::size_t>(strip)];
    g.buffer.clear();
    g.bufferPos = 0;
    g.bitCount = 0;
    for (int64_t r = strip * d.rowsPerStrip; r < row; ++r)
      if (int e = DecodeOne(d, nullptr); e != 0) {
        G3ResetRow(d);
        return e;
      }
  }
  std::memset(buffer, 0, static_cast<std::size_t>(d.bytesPerScanline));
  const int e = DecodeOne(d, buffer);
  g.nextRow = e == 0 ? row + 1 : -1;
  return e;
}
