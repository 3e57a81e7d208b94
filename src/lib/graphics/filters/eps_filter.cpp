// The Encapsulated PostScript import filter (libepsflt32.so). A DOS EPS file's preview is
// the picture when it has one (its Windows metafile, else its TIFF); otherwise Ghostscript
// renders the PostScript at the reference's resolution into a BMP, which the BMP decoder
// reads. Ghostscript runs as a program (no shell) with -dSAFER, into a file made by
// mkstemp and kept open, for at most kRenderSeconds, and a picture larger than the
// decoders' limit is refused before it is rendered and again after. Without Ghostscript
// the filter fails (kFilterNoRenderer).
//
// DOS EPS header (numbers 32-bit little-endian):
//   OFFSET  SIZE  DESCRIPTION
//   0       4     magic C5 D0 D3 C6
//   4       8     offset and length of the PostScript section
//   12      8     offset and length of the Windows metafile preview (0 none)
//   20      8     offset and length of the TIFF preview (0 none)
//   28      2     checksum (not used)
// The box checked before rendering is the "%%BoundingBox: llx lly urx ury" comment (points)
// in the first 64 KiB of the PostScript.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/decoder_libraries.h"
#include "imaging/decoders.h"
#include "imaging/image_limits.h"
#include "lib/graphics/filters/filter_import.h"
#include "lib/graphics/filters/metafile_picture.h"
#include "port/process.h"

namespace {

constexpr int kRenderSeconds = 60;
constexpr std::size_t kDosHeader = 30;
constexpr std::size_t kBoxSearch = 64 * 1024;

// Reads an open descriptor by position; the descriptor stays the caller's.
class DescriptorSource : public ImageByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    const ssize_t got = n == 0 ? 0 : pread(fd_, buffer, n, static_cast<off_t>(pos_));
    if (got <= 0) return 0;
    pos_ += got;
    return static_cast<std::size_t>(got);
  }
  bool Seek(int64_t offset) override {
    if (offset < 0) return false;
    pos_ = offset;
    return true;
  }
  int64_t Tell() override { return pos_; }
  int64_t Size() override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return -1;
    pos_ = st.st_size;
    return st.st_size;
  }

 private:
  int fd_;
  int64_t pos_ = 0;
};

// A file made by mkstemp, open until it goes, and then removed.
struct TempFile {
  int fd = -1;
  std::string path;
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/qveps-XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    fd = mkstemp(name.data());
    path = name.data();
  }
  ~TempFile() {
    if (fd >= 0) {
      close(fd);
      unlink(path.c_str());
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

std::vector<uint8_t> ReadRange(std::FILE* f, int64_t offset, std::size_t length) {
  std::vector<uint8_t> bytes(length);
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0 || std::fread(bytes.data(), 1, length, f) != length)
    bytes.clear();
  return bytes;
}

const TiffApi* TiffLibraryOrNone() {
  std::string name, error;
  return ImagingTiffLibrary(name, error);
}

// The picture of a DOS EPS preview, or nothing when the file has none.
std::optional<int> ImportPreview(HDC dc, std::FILE* f, int64_t fileSize, QvFilterPicture* picture) {
  uint8_t h[kDosHeader];
  if (std::fread(h, 1, sizeof h, f) != sizeof h || GetU32LE(h) != 0xC6D3D0C5u) return std::nullopt;
  const auto inFile = [&](uint32_t offset, uint32_t length) {
    return length > 0 && int64_t{offset} + length <= fileSize;
  };
  if (const uint32_t at = GetU32LE(h + 12), n = GetU32LE(h + 16); inFile(at, n)) {
    if (n > kFilterMaxMetafile) return int{kFilterNotPicture};
    const std::vector<uint8_t> wmf = ReadRange(f, at, n);
    return FilterImportMetafile(wmf.data(), wmf.size(), picture);
  }
  if (const uint32_t at = GetU32LE(h + 20), n = GetU32LE(h + 24); inFile(at, n)) {
    if (n > kFilterMaxMetafile) return int{kFilterNotPicture};
    const std::vector<uint8_t> tiff = ReadRange(f, at, n);
    ImageMemorySource source(tiff.data(), tiff.size());
    return FilterImportDecoded(dc, source, picture, [](ImageByteSource& s, ImageRowSink& sink) {
      return DecodeTIFF(s, sink, TiffLibraryOrNone);
    });
  }
  return std::nullopt;
}

// False when the PostScript's bounding box, rendered at dpi, would pass the pixel limit.
bool BoxFits(std::FILE* f, int dpi) {
  uint8_t h[kDosHeader];
  int64_t start = 0;
  if (fseeko(f, 0, SEEK_SET) == 0 && std::fread(h, 1, sizeof h, f) == sizeof h && GetU32LE(h) == 0xC6D3D0C5u)
    start = GetU32LE(h + 4);
  std::string text(kBoxSearch, '\0');
  if (fseeko(f, static_cast<off_t>(start), SEEK_SET) != 0) return true;
  text.resize(std::fread(text.data(), 1, text.size(), f));
  const std::size_t at = text.find("%%BoundingBox:");
  if (at == std::string::npos) return true;  // Ghostscript's page; the size is checked after
  std::istringstream box(text.substr(at + 14, 200));
  double llx = 0, lly = 0, urx = 0, ury = 0;
  if (!(box >> llx >> lly >> urx >> ury)) return true;  // "(atend)": checked after
  const double w = std::ceil(std::fabs(urx - llx) * dpi / 72.0), hgt = std::ceil(std::fabs(ury - lly) * dpi / 72.0);
  return w * hgt <= static_cast<double>(ImagePixelLimit());
}

// Ghostscript's rendering of the file into out at dpi. 0 or a filter result.
int Render(const std::string& name, int dpi, TempFile& out) {
  // The output name is a format to Ghostscript: a '%' must be doubled.
  std::string target;
  for (char c : out.path) target += c == '%' ? std::string("%%") : std::string(1, c);
  const std::vector<std::string> argv = {"gs",          "-q",          "-dSAFER",      "-dBATCH",
                                         "-dNOPAUSE",   "-dEPSCrop",   "-sDEVICE=bmp16m",
                                         "-r" + std::to_string(dpi),   "-sOutputFile=" + target,
                                         "-f",          name};
  int error = 0;
  std::optional<port::Process> gs = port::Process::Spawn(argv, error);
  if (!gs) return kFilterNoRenderer;
  if (!gs->Wait(kRenderSeconds * 1000)) {
    ::kill(gs->pid(), SIGKILL);
    gs->Wait(-1);
    return kFilterRendererFailed;
  }
  if (!gs->Exit() || gs->Exit()->code != 0 || gs->Exit()->signal != 0) return kFilterRendererFailed;
  struct stat st {};
  const int64_t most = 3 * ImagePixelLimit() + 4 * ImagePixelLimit() / 1024 + 1024;  // rows, padding, headers
  if (fstat(out.fd, &st) != 0 || st.st_size <= 0 || st.st_size > most) return kFilterRendererFailed;
  return kFilterOk;
}

int ImportEps(HDC dc, const uint8_t* file, QvFilterPicture* picture) {
  std::string name;
  if (file == nullptr || picture == nullptr || !FilterFileName(file, name)) return kFilterNameTooLong;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return kFilterCannotOpen;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  if (fseeko(f, 0, SEEK_END) != 0) return kFilterCannotOpen;
  const int64_t size = ftello(f);
  if (size <= 0 || fseeko(f, 0, SEEK_SET) != 0) return kFilterNotPicture;
  if (std::optional<int> preview = ImportPreview(dc, f, size, picture)) return *preview;

  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  if (dpi <= 0) dpi = 96;
  if (dpi > 2400) dpi = 2400;
  if (!BoxFits(f, dpi)) return kFilterRendererFailed;
  TempFile out;
  if (out.fd < 0) return kFilterRendererFailed;
  if (int r = Render(name, dpi, out); r != kFilterOk) return r;
  DescriptorSource source(out.fd);
  const int r = FilterImportDecoded(dc, source, picture, DecodeBMP);
  if (r == kFilterOk) picture->unitsPerInch = static_cast<int16_t>(dpi);
  return r;
}

}  // namespace

extern "C" int GetFilterInfo(int16_t, char*, void** preferences, void*) { return FilterInfo(preferences); }

extern "C" int ImportGr(HDC dc, const uint8_t* file, QvFilterPicture* picture, void*) {
  return FilterGuard([&] { return ImportEps(dc, file, picture); });
}
