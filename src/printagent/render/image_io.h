// Small helpers shared by the image readers: the open graphic file (the decoders' byte
// source), the row sink over the image pipeline, and the check of the current field. Byte
// order and the size limit for decoded pictures are the decoders' (imaging/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/byte_source.h"
#include "imaging/image_limits.h"
#include "imaging/row_sink.h"
#include "printagent/merge/resources.h"

struct ImageRecord;

// An open graphic, a resource of the form file or a file of a trusted directory;
// closed when it goes.
class ImageFile : public ImageByteSource {
 public:
  ImageFile() = default;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile() override { Close(); }

  bool Open(const std::string& name) {
    Close();
    handle_ = ResourceOpen(name, "rb");
    return handle_ != nullptr;
  }
  void Close() {
    if (handle_) ResourceClose(std::move(handle_));
  }
  bool IsOpen() const { return handle_ != nullptr; }
  std::size_t Read(void* buffer, std::size_t n) override {
    return n == 0 ? 0 : ResourceRead(buffer, 1, n, handle_.get());
  }
  bool Seek(int64_t offset) override { return offset >= 0 && ResourceSeek(handle_.get(), offset, 0) == 0; }
  int64_t Tell() override { return ResourceTell(handle_.get()); }
  int64_t Size() override {
    if (ResourceSeek(handle_.get(), 0, 2) != 0) return -1;
    return Tell();
  }
  ResourceHandle* handle() { return handle_.get(); }

 private:
  std::unique_ptr<ResourceHandle> handle_;
};

// The decoders' sink over the image row protocol (image_row.h): the picture they
// describe fills the record (a resolution the graphic reference set stays), rows go to
// ImageRow at x, y, and faults are reported with the graphic's name.
class ImageRecordSink : public ImageRowSink {
 public:
  ImageRecordSink(const char* name, int x, int y, ImageRecord& record) : name_(name), x_(x), y_(y), record_(record) {}
  int Begin(const ImagePicture& picture) override;
  int Row(std::vector<uint8_t>& row) override;
  int End() override;
  void Report(int n, const char* text) override;
  bool Silent() override;

 private:
  const char* name_;
  int x_, y_;
  ImageRecord& record_;
};

// Reports message n with the graphic's name and gives n.
int ImageReport(int n, const char* name);

// True when the print position is in a field whose line spacing is 0: such a field
// prints no pictures.
bool ImageInSilentField();

// The resolution a reader found, unless the graphic reference set one (above 0).
inline void ImageTakeResolution(int32_t& resolution, int64_t found) {
  if (resolution <= 0) resolution = found > INT32_MAX ? INT32_MAX : found < INT32_MIN ? INT32_MIN : static_cast<int32_t>(found);
}
