// Reading and writing the tree of a compound file through libgsf. libgsf knows the
// format (sectors, allocation tables, directory); this file keeps the tree in memory, so
// a file is read once and written once, whole.
#include "lib/platform/compound_tree.h"

#include <fcntl.h>
#include <gsf/gsf.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/fileid.h"

namespace {

constexpr uint16_t kCompoundOpenFailed = 16585;
constexpr uint16_t kCompoundWriteFailed = 16648;
constexpr uint16_t kCompoundElement = 16667;
constexpr uint16_t kCompoundFileName = 16652;
constexpr uint16_t kCompoundSystemText = 16751;
constexpr uint32_t kMaxElementName = 31;
constexpr size_t kReadChunk = 65536;

void InitGsf() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

[[noreturn]] void CompoundFail(uint16_t id, const qvString& name, GError* err) {
  const std::string text = err && err->message ? err->message : "";
  if (err) g_error_free(err);
  CompoundFail(id, name, text.c_str());
}

// The temporary file of a write: removed unless it was renamed into place.
struct TempBeside {
  std::string path;
  int fd = -1;
  FILE* file = nullptr;
  ~TempBeside() {
    if (file) std::fclose(file);
    else if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

void CompoundFail(uint16_t id, const qvString& name, const char* text) {
  qvExFull e(id);
  e.Insert(qvExFull(qvFormat(kCompoundFileName) << name), 1);
  if (text && *text) e.Insert(qvExFull(qvFormat(kCompoundSystemText) << qvString(text)), 1);
  throw e;
}

GsfRef& GsfRef::operator=(GsfRef&& o) noexcept {
  if (this != &o) {
    if (object_) g_object_unref(object_);
    object_ = o.object_;
    o.object_ = nullptr;
  }
  return *this;
}

GsfRef::~GsfRef() {
  if (object_) g_object_unref(object_);
}

std::string CompoundUtf8(const qvString& s) {
  const uint32_t bytes = ConvertToUTF8(nullptr, 0, s, s.Length());
  std::string out(bytes + 1, '\0');
  ConvertToUTF8(out.data(), bytes + 1, s, s.Length());
  out.resize(bytes);
  return out;
}

qvString CompoundFromUtf8(const char* s) {
  const uint32_t bytes = static_cast<uint32_t>(std::strlen(s));
  std::vector<char16_t> units(bytes + 1);
  const uint32_t n = ConvertFromUTF8(units.data(), bytes + 1, s, bytes);
  return qvString(units.data(), n);
}

std::shared_ptr<CompoundNode> CompoundNode::Child(const qvString& n) const {
  for (const auto& c : children)
    if (c->name == n) return c;
  return nullptr;
}

void CompoundNode::Remove(const qvString& n) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    if ((*it)->name == n) {
      children.erase(it);
      return;
    }
  }
}

void CompoundDocument::CheckName(const qvString& name) {
  int bad = name.IsEmpty() || name.Length() > kMaxElementName;
  for (uint32_t i = 0; i < name.Length() && !bad; ++i) {
    const char16_t c = name[i];
    bad = c == u'/' || c == u'\\' || c == u':' || c == u'!';
  }
  if (bad) CompoundFail(kCompoundElement, name, static_cast<const char*>(nullptr));
}

CompoundDocument::CompoundDocument(const qvString& path, int access)
    : path_(path), root_(std::make_shared<CompoundNode>()), writable_(access != 0) {
  InitGsf();
  root_->storage = 1;
  const std::string mapped = MappedName(qvMsFileIdImpl(path));
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_RDWR | O_CREAT : O_RDWR;
  lockFd_ = ::open(mapped.c_str(), flags | O_CLOEXEC, 0666);
  if (lockFd_ < 0) ThrowFileError(qvExFull(kCompoundOpenFailed), path, errno);
  if (::flock(lockFd_, (access == 0 ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    const int err = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    ThrowFileError(qvExFull(kCompoundOpenFailed), path, err);
  }
  try {
    if (access == 1) return;  // a file opened for writing starts empty
    struct stat st {};
    if (::fstat(lockFd_, &st) != 0) ThrowFileError(qvExFull(kCompoundOpenFailed), path, errno);
    fileSize_ = st.st_size;
    GError* err = nullptr;
    GsfRef input(gsf_input_stdio_new(mapped.c_str(), &err));
    if (!input.Get()) CompoundFail(kCompoundOpenFailed, path, err);
    reader_ = GsfRef(gsf_infile_msole_new(GSF_INPUT(input.Get()), &err));
    if (!reader_.Get()) CompoundFail(kCompoundOpenFailed, path, err);
    Load(GSF_INFILE(reader_.Get()), *root_, 0);
  } catch (...) {
    ::close(lockFd_);
    lockFd_ = -1;
    throw;
  }
}

CompoundDocument::~CompoundDocument() {
  root_.reset();
  reader_ = GsfRef();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void CompoundDocument::Load(GsfInfile* dir, CompoundNode& into, uint32_t depth) {
  if (depth >= kMaxDepth) CompoundFail(kCompoundOpenFailed, path_, "storages nest deeper than 64");
  const int n = gsf_infile_num_children(dir);
  for (int i = 0; i < n; ++i) {
    const char* name = gsf_infile_name_by_index(dir, i);
    GsfRef child(gsf_infile_child_by_index(dir, i));
    if (!name || !child.Get()) CompoundFail(kCompoundOpenFailed, path_, "a directory entry is damaged");
    auto node = std::make_shared<CompoundNode>();
    node->name = CompoundFromUtf8(name);
    if (into.Child(node->name)) continue;  // a second entry of one name is not reachable
    if (GSF_IS_INFILE(child.Get()) && gsf_infile_num_children(GSF_INFILE(child.Get())) >= 0) {
      node->storage = 1;
      Load(GSF_INFILE(child.Get()), *node, depth + 1);
    } else {
      node->loaded = 0;
      node->source = std::move(child);
    }
    into.children.push_back(std::move(node));
  }
}

std::vector<unsigned char>& CompoundDocument::Bytes(CompoundNode& node) {
  if (node.loaded) return node.bytes;
  GsfInput* in = GSF_INPUT(node.source.Get());
  const gsf_off_t size = gsf_input_size(in);
  // A stream cannot hold more than its file: a larger size is a damaged directory.
  if (size < 0 || size > fileSize_) CompoundFail(kCompoundElement, node.name, "the stream's size is damaged");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  for (size_t done = 0; done < bytes.size();) {
    const size_t n = std::min(kReadChunk, bytes.size() - done);
    if (!gsf_input_read(in, n, bytes.data() + done)) CompoundFail(kCompoundElement, node.name, "the stream is damaged");
    done += n;
  }
  node.bytes = std::move(bytes);
  node.loaded = 1;
  node.source = GsfRef();
  return node.bytes;
}

namespace {

void WriteChildren(CompoundDocument& doc, CompoundNode& dir, GsfOutfile* out) {
  for (const auto& c : dir.children) {
    const std::string name = CompoundUtf8(c->name);
    GsfRef child(gsf_outfile_new_child(out, name.c_str(), c->storage ? TRUE : FALSE));
    if (!child.Get()) CompoundFail(kCompoundWriteFailed, doc.Path(), "an element could not be made");
    if (c->storage) {
      WriteChildren(doc, *c, GSF_OUTFILE(child.Get()));
    } else {
      std::vector<unsigned char>& bytes = doc.Bytes(*c);
      if (!bytes.empty() && !gsf_output_write(GSF_OUTPUT(child.Get()), bytes.size(), bytes.data()))
        CompoundFail(kCompoundWriteFailed, doc.Path(), "a stream could not be written");
    }
    if (!gsf_output_close(GSF_OUTPUT(child.Get())))
      CompoundFail(kCompoundWriteFailed, doc.Path(), "an element could not be closed");
  }
}

}  // namespace

void CompoundDocument::WriteOut() {
  const std::string target = MappedName(qvMsFileIdImpl(path_));
  const size_t slash = target.rfind('/');
  TempBeside temp;
  temp.path = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".qvcf-XXXXXX";
  temp.fd = ::mkstemp(temp.path.data());
  if (temp.fd < 0) {
    temp.path.clear();
    ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  }
  struct stat st {};
  if (lockFd_ >= 0 && ::fstat(lockFd_, &st) == 0) ::fchmod(temp.fd, st.st_mode & 0777);
  temp.file = ::fdopen(temp.fd, "wb");
  if (!temp.file) ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  {
    GsfRef sink(gsf_output_stdio_new_FILE(temp.path.c_str(), temp.file, TRUE));
    if (!sink.Get()) CompoundFail(kCompoundWriteFailed, path_, "the file could not be made");
    GsfRef ole(gsf_outfile_msole_new(GSF_OUTPUT(sink.Get())));
    if (!ole.Get()) CompoundFail(kCompoundWriteFailed, path_, "the file could not be made");
    WriteChildren(*this, *root_, GSF_OUTFILE(ole.Get()));
    // Closing the OLE writer closes its sink too.
    if (!gsf_output_close(GSF_OUTPUT(ole.Get())) ||
        (!gsf_output_is_closed(GSF_OUTPUT(sink.Get())) && !gsf_output_close(GSF_OUTPUT(sink.Get()))))
      CompoundFail(kCompoundWriteFailed, path_, "the file could not be finished");
  }
  if (std::fflush(temp.file) != 0 || ::fsync(temp.fd) != 0) ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  if (std::fclose(temp.file) != 0) {
    temp.file = nullptr;
    temp.fd = -1;
    ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  }
  temp.file = nullptr;
  temp.fd = -1;
  if (::rename(temp.path.c_str(), target.c_str()) != 0) ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  temp.path.clear();
  changed_ = 0;
}
