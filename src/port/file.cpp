#include "port/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "port/paths.h"

namespace fs = std::filesystem;

namespace port {

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    if (f_) std::fclose(f_);
    f_ = o.f_;
    o.f_ = nullptr;
  }
  return *this;
}

File::~File() {
  if (f_) std::fclose(f_);
}

File File::Open(std::string_view path, const char* mode) {
  std::string m(mode);
  if (m.find('b') == std::string::npos) m += 'b';
  return File(std::fopen(MapPath(path).c_str(), m.c_str()));
}

bool File::Write(std::string_view data) {
  if (!f_) return false;
  return data.empty() || std::fwrite(data.data(), 1, data.size(), f_) == data.size();
}

bool File::Close() {
  if (!f_) return false;
  bool ok = std::ferror(f_) == 0;
  ok = (std::fclose(f_) == 0) && ok;
  f_ = nullptr;
  return ok;
}

// A regular file is read straight into a string of its size; what comes past that size (a
// file that grew meanwhile, or one whose size says nothing, as /proc's) comes in pieces. No
// stdio buffer and no large buffer on the stack: every program reads its INI file this way
// at its start, where each fresh page of memory costs a fault.
std::optional<std::string> ReadWholeFile(std::string_view path) {
  const int fd = ::open(MapPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  char piece[4096];
  for (;;) {
    const bool into = got < text.size();
    const ssize_t n = ::read(fd, into ? text.data() + got : piece, into ? text.size() - got : sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (!into) text.append(piece, static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

bool FileExists(std::string_view path) {
  std::error_code ec;
  return fs::exists(MapPath(path), ec);
}

std::optional<FileStamp> RegularFileStamp(const std::string& path) {
  using namespace std::chrono;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The standard library refuses a time whose nanoseconds since 1970 overflow (EOVERFLOW).
  if (static_cast<double>(st.st_mtim.tv_sec) >= static_cast<double>(nanoseconds::max().count()) / 1e9)
    return std::nullopt;
  const sys_time<nanoseconds> written{seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)};
  return FileStamp{.size = static_cast<std::uintmax_t>(st.st_size), .time = file_clock::from_sys(written)};
}

bool RemoveFile(std::string_view path) {
  std::error_code ec;
  return fs::remove(MapPath(path), ec);
}

int SyncDirectory(std::string_view dir) {
  const std::string path = dir.empty() ? std::string(".") : MapPath(dir);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    error = errno;
    break;
  }
  ::close(fd);
  return error;
}

bool MoveFile(std::string_view from, std::string_view to) {
  std::error_code ec;
  const std::string src = MapPath(from), dst = MapPath(to);
  fs::rename(src, dst, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) return false;
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  return fs::remove(src, ec);
}

}  // namespace port
