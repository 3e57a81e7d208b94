/*
 * Takes a Metacode stream apart in one pass from front to back and gathers what it finds, together
 * with a text for each broken rule, in one result. The scan looks for the two record markers and
 * steps over other bytes one at a time. A DJDE record that starts with FILE= hands the position
 * right after its semicolon to the image reader, which returns where the scan goes on. Most faults
 * are only noted and reading continues, so one run can report several; a record without its end
 * stops the scan.
 */
#include "printagent/drivers/tests/metacode_stream_check.h"

namespace {

constexpr char kMeta[] = "![META]";
constexpr char kDjde[] = "![DJDE]";

// The casts keep bytes of 0x80 and above from turning negative. Callers make sure that both bytes
// exist.
int LE16(const std::string& s, std::size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8);
}
int BE(const std::string& s, std::size_t at, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

// The file after a FILE record: the 128-byte label, the 513-byte ImgFormat preamble, the
// rows (a 00 byte, then the row), pad bytes 02, the 12-byte trailer, zeros to the
// label's block count. Gives the position after it.
std::size_t ReadImageFile(const std::string& s, std::size_t at, MetaCheck& out) {
  MetaImageFile f;
  // This covers the fixed offsets read below. Returning the stream's size ends the caller's loop,
  // and no image is added.
  if (at + 128 + 513 > s.size()) {
    out.problems.push_back("image file runs past the end");
    return s.size();
  }
  const std::string label = s.substr(at, 128);
  f.radix40[0] = static_cast<uint16_t>(LE16(label, 0));
  f.radix40[1] = static_cast<uint16_t>(LE16(label, 2));
  if (label.compare(4, 2, "O:") != 0) out.problems.push_back("label type mark is not O:");
  f.blocks = LE16(label, 6);
  f.lastBlockBytes = LE16(label, 8);
  if (LE16(label, 12) != 512 || LE16(label, 14) != 512) out.problems.push_back("label record sizes are not 512");
  f.labelName = label.substr(18, 8);
  while (!f.labelName.empty() && (f.labelName.back() == '\0' || f.labelName.back() == ' ')) f.labelName.pop_back();
  f.type = label.substr(27, 3);
  if (label[127] != '*') out.problems.push_back("label does not end in *");
  const std::string pre = s.substr(at + 128, 513);
  if (pre.compare(0, 36, "Interpress/Xerox/2.0/ImgFormat/2.00 ") != 0) out.problems.push_back("no ImgFormat header");
  // The length is given because the expected bytes contain a NUL, at which a plain literal would
  // end.
  if (pre.compare(36, 6, std::string("\xA0\x66\xE6\x00\x01\xAE", 6)) != 0) out.problems.push_back("preamble bytes 36-41");
  for (std::size_t i = 42; i < 472; ++i)
    if (pre[i] != ' ') {
      out.problems.push_back("preamble byte " + std::to_string(i) + " is not a blank");
      break;
    }
  if (pre.compare(472, 2, "\xC2\x02") != 0 || pre.compare(476, 2, "\xC2\x02") != 0)
    out.problems.push_back("preamble size tokens");
  f.paddedRows = BE(pre, 474, 2);
  f.widthBits = BE(pre, 478, 2);
  // Bytes 503 to 505 are left out of the comparison since they hold the data length, which differs
  // from image to image. The width must appear a second time at 510.
  if (pre.compare(480, 18, std::string("\xC2\x02\x00\x01\xC2\x02\x00\x01\xC2\x02\x00\x01\xC4\x04\x01\x2C\x00\x01", 18)) !=
          0 ||
      pre.compare(498, 4, std::string("\xC2\x02\x00\x00", 4)) != 0 || static_cast<uint8_t>(pre[502]) != 0xEA ||
      pre.compare(506, 4, std::string("\x00\x00\x00\x08", 4)) != 0 || BE(pre, 510, 2) != f.widthBits ||
      pre[512] != 'p')
    out.problems.push_back("preamble tokens 480-512");
  f.dataLength = BE(pre, 503, 3);
  std::size_t p = at + 128 + 513;
  // For a width of 24 bits, 16 padded rows and L = 54, this gives 3 bytes a row and (54 - 8 - 16)
  // / 3 = 10 rows. A width below 8 bits gives no rows instead of a division by zero.
  const int rowBytes = f.widthBits / 8;
  // L counts the pad bytes, the row records and 8 more: with P = padded rows - rows,
  // L - 8 = padded rows + rows x row bytes.
  const int rows = rowBytes > 0 ? (f.dataLength - 8 - f.paddedRows) / rowBytes : 0;
  for (int r = 0; r < rows && p + static_cast<std::size_t>(rowBytes) + 1 <= s.size(); ++r) {
    if (s[p] != '\0') out.problems.push_back("row record without its 00 byte");
    f.rows.push_back(s.substr(p + 1, static_cast<std::size_t>(rowBytes)));
    p += static_cast<std::size_t>(rowBytes) + 1;
  }
  const int pads = f.paddedRows - rows;
  for (int i = 0; i < pads && p < s.size(); ++i, ++p)
    if (s[p] != '\x02') out.problems.push_back("pad byte is not 02");
  // Ten rows are padded to 16 with 6 pad bytes; eight or more pads would mean a needless extra
  // group.
  if (f.paddedRows % 8 != 0 || pads < 0 || pads > 7) out.problems.push_back("padded rows are not the rows to 8");
  // The three length bytes are copied from the preamble, so the trailer has to repeat the same L.
  const std::string trailer = std::string("\x71\xC2\x03", 3) + s.substr(at + 128 + 503, 3) + "\xC2\x02\x4C\xCD\xA0\x67";
  if (s.compare(p, 12, trailer) != 0) out.problems.push_back("trailer");
  p += 12;
  // Blocks are counted from the end of the label. In the example, 513 + 40 + 6 + 12 = 571 bytes
  // take two blocks, leaving 453 zeros.
  const std::size_t end = at + 128 + static_cast<std::size_t>(f.blocks) * 512;
  for (; p < end && p < s.size(); ++p)
    if (s[p] != '\0') {
      out.problems.push_back("non-zero byte in the last block");
      break;
    }
  f.bytesAfterLabel = static_cast<int>(end - at - 128);
  out.images.push_back(f);
  return end;
}

}  // namespace

MetaCheck CheckMetacodeStream(const std::string& s) {
  MetaCheck out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, 7, kDjde) == 0) {
      const std::size_t end = s.find(';', i);
      if (end == std::string::npos) {
        out.problems.push_back("DJDE record without its ;");
        break;
      }
      out.djde.push_back(s.substr(i + 7, end - i - 7));
      i = end + 1;
      if (out.djde.back().rfind("FILE=", 0) == 0) i = ReadImageFile(s, i, out);
      continue;
    }
    // Sixteen bytes must be present, as the kind byte is at offset 15.
    if (s.compare(i, 7, kMeta) == 0 && i + 16 <= s.size() && s[i + 7] == '\x06') {
      MetaRecord r;
      r.first = LE16(s, i + 8);
      if (s[i + 10] != '\x04' || s[i + 13] != '\x02' || s[i + 14] != '\0') out.problems.push_back("record framing");
      r.second = LE16(s, i + 11);
      r.kind = static_cast<uint8_t>(s[i + 15]);
      std::size_t p = i + 16;
      // The colour byte is optional, so a payload without one must not itself begin with 0C or 0D.
      if (p < s.size() && (s[p] == '\x0C' || s[p] == '\x0D')) r.colour = static_cast<uint8_t>(s[p++]);
      // The whole eight-byte mark is searched for, as a lone 01 may belong to the payload.
      const std::size_t end = s.find(std::string("\x01") + kMeta, p);
      if (end == std::string::npos) {
        out.problems.push_back("record without its closing 01 ![META]");
        break;
      }
      r.payload = s.substr(p, end - p);
      out.records.push_back(r);
      // Steps over the closing mark too, or its ![META] could be taken for the start of another
      // record.
      i = end + 8;
      continue;
    }
    ++i;  // other output (text records) is not read here
  }
  return out;
}
