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

std::optional<std::string> ReadWholeFile(std::string_view path) {
  File f = File::Open(path, "r");
  if (!f) return std::nullopt;
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
  if (std::ferror(f.get())) return std::nullopt;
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
