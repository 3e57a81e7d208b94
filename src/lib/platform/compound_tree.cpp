// Reading and writing the tree of a compound file through libgsf. libgsf knows the
// format (sectors, allocation tables, directory); this file keeps the tree in memory, so
// a file is read once and written once, whole.
#include "lib/platform/compound_tree.h"

#include <fcntl.h>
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
#include "lib/platform/gsf_library.h"

namespace {

// Opens, loads and rewrites compound files. The constructor loads libgsf, locks the file and has
// Load build the node tree, where a stream keeps only its reader object until Bytes pulls its
// contents into memory. WriteOut walks the same tree through WriteChildren, which calls Bytes for
// streams still unread, so the reader must live until then. Failures leave as exceptions from
// CompoundFail or ThrowFileError, and the GsfRef and TempBeside destructors clean up on the way
// out. LoadGsf has to succeed before Gsf() is used.
constexpr uint16_t kCompoundOpenFailed = 16585;
constexpr uint16_t kCompoundWriteFailed = 16648;
constexpr uint16_t kCompoundElement = 16667;
constexpr uint16_t kCompoundFileName = 16652;
constexpr uint16_t kCompoundSystemText = 16751;
constexpr uint32_t kMaxElementName = 31;
constexpr size_t kReadChunk = 65536;

// The library, loaded by the first compound file opened; it stays for the process, so the
// objects of a document (which exist only once it is loaded) reach it through Gsf().
const GsfApi* loadedGsf = nullptr;

void LoadGsf(const qvString& path) {
  static std::mutex lock;
  const std::lock_guard<std::mutex> hold(lock);
  if (loadedGsf) return;
  std::string error;
  // A failed load leaves the pointer null, so the next open tries again; once set, it is not
  // replaced.
  loadedGsf = GsfLibrary(error);
  if (!loadedGsf) CompoundFail(kCompoundOpenFailed, path, error.c_str());
}

const GsfApi& Gsf() { return *loadedGsf; }

[[noreturn]] void CompoundFail(uint16_t id, const qvString& name, GError* err) {
  // The message belongs to err, so it is copied before err is freed. A null err or message becomes
  // an empty text, which the overload called below leaves out of the exception.
  const std::string text = err && err->message ? err->message : "";
  if (err) Gsf().errorFree(err);
  CompoundFail(id, name, text.c_str());
}

// The temporary file of a write: removed unless it was renamed into place.
struct TempBeside {
  std::string path;
  int fd = -1;
  FILE* file = nullptr;
  ~TempBeside() {
    // Once fdopen has succeeded the FILE owns the descriptor and fclose closes both, so fd is
    // closed directly only while there is no FILE.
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
  // Without this test a self-assignment would release the object and leave the holder empty.
  if (this != &o) {
    if (object_) Gsf().objectUnref(object_);
    object_ = o.object_;
    o.object_ = nullptr;
  }
  return *this;
}

GsfRef::~GsfRef() {
  // An empty or moved-from holder must not reach Gsf(), which dereferences a null pointer if the
  // library failed to load.
  if (object_) Gsf().objectUnref(object_);
}

std::string CompoundUtf8(const qvString& s) {
  // The first call has no buffer and only measures; the second fills one with a spare unit, which
  // the resize then drops.
  const uint32_t bytes = ConvertToUTF8(nullptr, 0, s, s.Length());
  std::string out(bytes + 1, '\0');
  ConvertToUTF8(out.data(), bytes + 1, s, s.Length());
  out.resize(bytes);
  return out;
}

qvString CompoundFromUtf8(const char* s) {
  const uint32_t bytes = static_cast<uint32_t>(std::strlen(s));
  // UTF-8 never needs more UTF-16 units than it has bytes (3 bytes give 1 unit, 4 bytes give 2),
  // so the byte count is a sufficient size.
  std::vector<char16_t> units(bytes + 1);
  const uint32_t n = ConvertFromUTF8(units.data(), bytes + 1, s, bytes);
  return qvString(units.data(), n);
}

// Searches the direct children only and gives null when none matches. The shared pointer keeps the
// node alive even if it is later removed from the tree.
std::shared_ptr<CompoundNode> CompoundNode::Child(const qvString& n) const {
  for (const auto& c : children)
    if (c->name == n) return c;
  return nullptr;
}

void CompoundNode::Remove(const qvString& n) {
  for (auto it = children.begin(); it != children.end(); ++it) {
    if ((*it)->name == n) {
      // The erase invalidates the iterator, so the loop must end here. Whoever still shares the
      // node keeps it.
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
  // The cast picks the text overload; a bare nullptr would fit the GError one equally well.
  if (bad) CompoundFail(kCompoundElement, name, static_cast<const char*>(nullptr));
}

CompoundDocument::CompoundDocument(const qvString& path, int access)
    : path_(path), root_(std::make_shared<CompoundNode>()), writable_(access != 0) {
  LoadGsf(path);
  root_->storage = 1;
  const std::string mapped = MappedName(qvMsFileIdImpl(path));
  // Access 0 reads, 1 creates the file if needed, and any other value needs an existing file to
  // read and write. There is no O_TRUNC: with access 1 the old contents stay on disk until
  // WriteOut replaces them.
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_RDWR | O_CREAT : O_RDWR;
  lockFd_ = ::open(mapped.c_str(), flags | O_CLOEXEC, 0666);
  if (lockFd_ < 0) ThrowFileError(qvExFull(kCompoundOpenFailed), path, errno);
  // LOCK_NB makes a conflicting lock fail at once instead of waiting.
  if (::flock(lockFd_, (access == 0 ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    // Saved first because close may change errno.
    const int err = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    ThrowFileError(qvExFull(kCompoundOpenFailed), path, err);
  }
  // The destructor does not run when a constructor throws, so the handler below must close the
  // descriptor, which also gives up the lock.
  try {
    if (access == 1) return;  // a file opened for writing starts empty
    struct stat st {};
    if (::fstat(lockFd_, &st) != 0) ThrowFileError(qvExFull(kCompoundOpenFailed), path, errno);
    fileSize_ = st.st_size;
    GError* err = nullptr;
    GsfRef input(Gsf().inputStdioNew(mapped.c_str(), &err));
    if (!input.Get()) CompoundFail(kCompoundOpenFailed, path, err);
    reader_ = GsfRef(Gsf().infileMsoleNew(static_cast<GsfInput*>(input.Get()), &err));
    if (!reader_.Get()) CompoundFail(kCompoundOpenFailed, path, err);
    Load(static_cast<GsfInfile*>(reader_.Get()), *root_, 0);
  } catch (...) {
    ::close(lockFd_);
    lockFd_ = -1;
    throw;
  }
}

CompoundDocument::~CompoundDocument() {
  // The stream sources in the tree go before the reader they came from, and the lock is given up
  // last.
  root_.reset();
  reader_ = GsfRef();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void CompoundDocument::Load(GsfInfile* dir, CompoundNode& into, uint32_t depth) {
  // The root is depth 0, so it counts as one of the 64 levels; a storage that would be loaded at
  // depth 64 is refused, even an empty one.
  if (depth >= kMaxDepth) CompoundFail(kCompoundOpenFailed, path_, "storages nest deeper than 64");
  const int n = Gsf().infileNumChildren(dir);
  for (int i = 0; i < n; ++i) {
    const char* name = Gsf().infileNameByIndex(dir, i);
    GsfRef child(Gsf().infileChildByIndex(dir, i));
    if (!name || !child.Get()) CompoundFail(kCompoundOpenFailed, path_, "a directory entry is damaged");
    auto node = std::make_shared<CompoundNode>();
    node->name = CompoundFromUtf8(name);
    if (into.Child(node->name)) continue;  // a second entry of one name is not reachable
    // The type alone does not settle it: a child with a negative child count is taken as a stream,
    // while an empty storage has 0.
    if (Gsf().IsInfile(child.Get()) && Gsf().infileNumChildren(static_cast<GsfInfile*>(child.Get())) >= 0) {
      node->storage = 1;
      Load(static_cast<GsfInfile*>(child.Get()), *node, depth + 1);
    } else {
      node->loaded = 0;
      node->source = std::move(child);
    }
    into.children.push_back(std::move(node));
  }
}

std::vector<unsigned char>& CompoundDocument::Bytes(CompoundNode& node) {
  // New nodes start out loaded, so a stream without a source never gets past this line.
  if (node.loaded) return node.bytes;
  GsfInput* in = static_cast<GsfInput*>(node.source.Get());
  const gsf_off_t size = Gsf().inputSize(in);
  // A stream cannot hold more than its file: a larger size is a damaged directory.
  if (size < 0 || size > fileSize_) CompoundFail(kCompoundElement, node.name, "the stream's size is damaged");
  // Filled aside and moved in only when complete, so a failed read leaves the node unloaded with
  // its source still in place.
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  for (size_t done = 0; done < bytes.size();) {
    // A stream of 150000 bytes is read as 65536, 65536 and 18928.
    const size_t n = std::min(kReadChunk, bytes.size() - done);
    if (!Gsf().inputRead(in, n, bytes.data() + done)) CompoundFail(kCompoundElement, node.name, "the stream is damaged");
    done += n;
  }
  node.bytes = std::move(bytes);
  node.loaded = 1;
  node.source = GsfRef();
  return node.bytes;
}

namespace {

// Depth first, in the order of children: each element is made, filled and closed before the next
// one is begun.
void WriteChildren(CompoundDocument& doc, CompoundNode& dir, GsfOutfile* out) {
  for (const auto& c : dir.children) {
    const std::string name = CompoundUtf8(c->name);
    GsfRef child(Gsf().outfileNewChild(out, name.c_str(), c->storage ? TRUE : FALSE));
    if (!child.Get()) CompoundFail(kCompoundWriteFailed, doc.Path(), "an element could not be made");
    if (c->storage) {
      WriteChildren(doc, *c, static_cast<GsfOutfile*>(child.Get()));
    } else {
      std::vector<unsigned char>& bytes = doc.Bytes(*c);
      // An empty stream skips the write but has already been made, so it still appears in the
      // file.
      if (!bytes.empty() && !Gsf().outputWrite(static_cast<GsfOutput*>(child.Get()), bytes.size(), bytes.data()))
        CompoundFail(kCompoundWriteFailed, doc.Path(), "a stream could not be written");
    }
    if (!Gsf().outputClose(static_cast<GsfOutput*>(child.Get())))
      CompoundFail(kCompoundWriteFailed, doc.Path(), "an element could not be closed");
  }
}

}  // namespace

void CompoundDocument::WriteOut() {
  const std::string target = MappedName(qvMsFileIdImpl(path_));
  const size_t slash = target.rfind('/');
  TempBeside temp;
  // Kept in the target's directory because rename cannot cross file systems: "/data/a.x" gives
  // "/data/.qvcf-XXXXXX", and a bare name gives a relative path.
  temp.path = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".qvcf-XXXXXX";
  temp.fd = ::mkstemp(temp.path.data());
  if (temp.fd < 0) {
    // No file was made, so the destructor must have nothing to unlink.
    temp.path.clear();
    ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  }
  struct stat st {};
  // mkstemp creates the file for its owner only; this carries over the permission bits of the file
  // being replaced.
  if (lockFd_ >= 0 && ::fstat(lockFd_, &st) == 0) ::fchmod(temp.fd, st.st_mode & 0777);
  temp.file = ::fdopen(temp.fd, "wb");
  if (!temp.file) ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  {
    // TRUE keeps the FILE open when the sink closes, since the flush, sync and close below still
    // need it.
    GsfRef sink(Gsf().outputStdioNewFile(temp.path.c_str(), temp.file, TRUE));
    if (!sink.Get()) CompoundFail(kCompoundWriteFailed, path_, "the file could not be made");
    GsfRef ole(Gsf().outfileMsoleNew(static_cast<GsfOutput*>(sink.Get())));
    if (!ole.Get()) CompoundFail(kCompoundWriteFailed, path_, "the file could not be made");
    WriteChildren(*this, *root_, static_cast<GsfOutfile*>(ole.Get()));
    // Closing the OLE writer closes its sink too.
    if (!Gsf().outputClose(static_cast<GsfOutput*>(ole.Get())) ||
        (!Gsf().outputIsClosed(static_cast<GsfOutput*>(sink.Get())) && !Gsf().outputClose(static_cast<GsfOutput*>(sink.Get()))))
      CompoundFail(kCompoundWriteFailed, path_, "the file could not be finished");
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (std::fflush(temp.file) != 0 || ::fsync(temp.fd) != 0) ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  if (std::fclose(temp.file) != 0) {
    // fclose gives up the stream and its descriptor even when it fails, so both are cleared to
    // prevent a second close.
    temp.file = nullptr;
    temp.fd = -1;
    ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  }
  temp.file = nullptr;
  temp.fd = -1;
  if (::rename(temp.path.c_str(), target.c_str()) != 0) ThrowFileError(qvExFull(kCompoundWriteFailed), path_, errno);
  // The temporary name no longer exists; clearing it disarms the unlink. The changed mark below is
  // reached only after a successful rename.
  temp.path.clear();
  changed_ = 0;
}
