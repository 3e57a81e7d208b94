// The run to a file writes its output whole or not at all.
#include "lib/xmldata/plugin/output_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "lib/core/qvexception.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_adapter.h"
#include "lib/platform/stream_handle.h"
#include "lib/xmldata/plugin/xmltrans_ids.h"
#include "port/atomic_file.h"
#include "port/paths.h"

namespace {

constexpr uint16_t kOpenFailed = 16585;

// A write-only byte store over the temporary file: the stream layer writes in order and
// asks only where it is. Clones share the file.
class AtomicFileStore : public qvStreamAdapterBase {
 public:
  AtomicFileStore(std::shared_ptr<port::AtomicFile> file, qvString name)
      : file_(std::move(file)), name_(std::move(name)), written_(std::make_shared<int64_t>(0)) {}

  qvStreamAdapterBase* Clone() const override { return new AtomicFileStore(*this); }
  int AtEof() override { return 1; }
  void ChangeSize(const qvFilePosition&) override {}
  void Flush() override {}
  qvFilePosition Position() override {
    return qvFilePosition(static_cast<int32_t>(std::min<int64_t>(*written_, INT32_MAX)), qvFilePosition::kStart);
  }
  void SetPosition(const qvFilePosition&) override {}
  uint32_t ReadData(void*, uint32_t) override { return 0; }
  void WriteData(const void* from, uint32_t n) override {
    if (!file_->Write(std::string_view(static_cast<const char*>(from), n)))
      ThrowFileError(qvExFull(qvXMLTransMsg::kWriteFailed), name_, file_->error());
    *written_ += n;
  }

 private:
  std::shared_ptr<port::AtomicFile> file_;
  qvString name_;
  std::shared_ptr<int64_t> written_;
};

}  // namespace

void qvXMLWriteOutputFile(const qvString& name, const qvXMLTranslateTo& translate) {
  const qvFileId id(name);
  if (id.Exists() && id.IsReadOnly()) ThrowFileError(qvExFull(qvXMLTransMsg::kReadOnlyOutput), name, EACCES);
  std::optional<port::AtomicFile> opened = port::AtomicFile::OpenReplacing(port::MapPath(static_cast<const char*>(name)));
  if (!opened) ThrowFileError(qvExFull(kOpenFailed), name, errno);
  auto file = std::make_shared<port::AtomicFile>(std::move(*opened));
  {
    AtomicFileStore store(file, name);
    qvStreamFile out;
    out.Attach(qvStreamVariant(qvStreamAdapter(&store)), name, qvFileMode::WriteBinary());
    translate(out);
    out.Flush();
    out.Detach();
  }
  if (!file->Commit(true)) ThrowFileError(qvExFull(qvXMLTransMsg::kWriteFailed), name, file->error());
}

void qvXMLWriteStandardOutput(const qvXMLTranslateTo& translate) {
  qvStreamFile out;
  out.Attach(qvStreamVariant(qvStreamStdio(stdout)), qvString(u"stdout"), qvFileMode::WriteBinary());
  translate(out);
  out.Flush();
  out.Detach();
  std::fflush(stdout);
}
