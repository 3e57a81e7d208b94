// The version note of an ELF file, found through its program headers (PT_NOTE segments),
// which every linked program and shared library has, stripped or not.
//
//   ELF header (64-bit)   offset  size   ELF header (32-bit)   offset  size
//   e_ident               0       16     e_ident               0       16
//   e_phoff               32      8      e_phoff               28      4
//   e_phentsize           54      2      e_phentsize           42      2
//   e_phnum               56      2      e_phnum               44      2
//   program header: p_type at 0 (4); p_offset at 8 (8) or 4 (4); p_filesz at 32 (8) or 16 (4)
//   note: namesz (4), descsz (4), type (4), name padded to 4, desc padded to 4
// Byte order is the file's (e_ident[5]: 1 little, 2 big).
#include "port/file_version.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>

namespace port {

namespace {

constexpr std::uint32_t kPtNote = 4;
constexpr std::uint32_t kVersionNoteType = 1;
constexpr std::string_view kOwner("Vorlane\0", 8);

class Image {
 public:
  Image(std::string_view bytes, bool little) : b_(bytes), little_(little) {}
  std::uint64_t Get(std::uint64_t at, int size) const {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
      const auto byte = static_cast<std::uint8_t>(b_[at + static_cast<std::uint64_t>(little_ ? size - 1 - i : i)]);
      v = (v << 8) | byte;
    }
    return v;
  }
  std::string_view Slice(std::uint64_t at, std::uint64_t size) const { return b_.substr(at, size); }

 private:
  std::string_view b_;
  bool little_;
};

std::uint64_t Pad4(std::uint64_t n) { return (n + 3) / 4 * 4; }

std::optional<std::string> FindInNotes(const Image& image, std::uint64_t at, std::uint64_t size) {
  const std::uint64_t end = at + size;
  while (at + 12 <= end) {
    const std::uint64_t namesz = image.Get(at, 4), descsz = image.Get(at + 4, 4), type = image.Get(at + 8, 4);
    const std::uint64_t name = at + 12, desc = name + Pad4(namesz);
    if (desc > end || Pad4(descsz) > end - desc) return std::nullopt;
    if (type == kVersionNoteType && image.Slice(name, namesz) == kOwner && descsz > 0) {
      const std::string_view text = image.Slice(desc, descsz);
      return std::string(text.substr(0, text.find('\0')));
    }
    at = desc + Pad4(descsz);
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Bytes of the file at an offset; nothing when they are not all there.
using Fetch = std::function<std::optional<std::string>(std::uint64_t at, std::uint64_t size)>;

// Notes are small: a segment larger than this is not looked at.
constexpr std::uint64_t kMaxNoteSegment = 1 << 20;

std::optional<std::string> VersionOf(const Fetch& fetch) {
  auto head = fetch(0, 64);
  if (!head || head->substr(0, 4) != "\x7F" "ELF") return std::nullopt;
  const char cls = (*head)[4], order = (*head)[5];
  if ((cls != 1 && cls != 2) || (order != 1 && order != 2)) return std::nullopt;
  const bool wide = cls == 2, little = order == 1;
  const Image h(*head, little);
  const std::uint64_t phoff = wide ? h.Get(32, 8) : h.Get(28, 4);
  const std::uint64_t phentsize = h.Get(wide ? 54 : 42, 2), phnum = h.Get(wide ? 56 : 44, 2);
  if (phentsize < (wide ? 56u : 32u)) return std::nullopt;
  auto table = fetch(phoff, phentsize * phnum);
  if (!table) return std::nullopt;
  const Image t(*table, little);
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t ph = i * phentsize;
    if (t.Get(ph, 4) != kPtNote) continue;
    const std::uint64_t offset = wide ? t.Get(ph + 8, 8) : t.Get(ph + 4, 4);
    const std::uint64_t size = wide ? t.Get(ph + 32, 8) : t.Get(ph + 16, 4);
    if (size > kMaxNoteSegment) continue;
    auto segment = fetch(offset, size);
    if (!segment) continue;
    if (auto v = FindInNotes(Image(*segment, little), 0, segment->size())) return v;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FileVersionOfImage(std::string_view bytes) {
  return VersionOf([bytes](std::uint64_t at, std::uint64_t size) -> std::optional<std::string> {
    if (at > bytes.size() || size > bytes.size() - at) return std::nullopt;
    return std::string(bytes.substr(at, size));
  });
}

std::optional<std::string> FileVersion(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto version = VersionOf([fd](std::uint64_t at, std::uint64_t size) -> std::optional<std::string> {
    if (size > kMaxNoteSegment || at > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    std::string out(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd, out.data() + got, size - got, static_cast<off_t>(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      got += static_cast<std::size_t>(n);
    }
    return out;
  });
  ::close(fd);
  return version;
}

std::optional<std::string> OwnFileVersion() { return FileVersion("/proc/self/exe"); }

}  // namespace port
