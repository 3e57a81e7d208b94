// Test support: the bytes a write to a stream file leaves, and a stream to read them back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/platform/stream_file.h"

class RecordFile {
 public:
  RecordFile() {
    char dir[] = "/tmp/qvrecord-XXXXXX";
    if (::mkdtemp(dir)) dir_ = dir;
  }
  ~RecordFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // The bytes that write(stream) put into a new file.
  std::string Written(auto&& write) {
    {
      qvStreamFile s;
      s.Open(Name(), qvFileMode::WriteBinary());
      write(s);
      s.Close();
    }
    std::ifstream in(dir_ + "/r", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs read(stream) over a file holding bytes.
  void Read(const std::string& bytes, auto&& read) {
    std::ofstream(dir_ + "/r", std::ios::binary) << bytes;
    qvStreamFile s;
    s.Open(Name(), qvFileMode::ReadBinary());
    read(s);
    s.Close();
  }

 private:
  qvString Name() const { return qvString((dir_ + "/r").c_str()); }
  std::string dir_;
};
