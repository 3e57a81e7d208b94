// Packed files. All integers little-endian; a position is a byte offset from the start of
// the file (after the security record, when there is one).
//
//   PART        SIZE      CONTENT
//   security    21        only from qvPackedFile with a provider other than 1: the
//                         security record (security.h); the rest passes the provider's layer
//   header      8         "QVM 300 " (compared without regard to case)
//   method      1         the scramble method (0: not scrambled); the rest passes qvEncrypt4
//   contents    4 + 4n    16-bit width 4, 16-bit count n, n 32-bit positions (0: no contents)
//   names       4 + 4n    16-bit 4, 16-bit n, n 32-bit positions of the stored names (0: none)
//   name texts            per member with a name: its 8-bit text and a NUL
//   member data           per member with contents: its bytes; a member ends where the next
//                         one with contents begins, the last at the end of the file
//
// Nothing read is trusted: both tables must count the same members, the content positions
// (other than 0) must not fall and must lie after the tables and inside the file, name
// positions inside the file, and every name must end with a NUL within 4,096 bytes.
#include "lib/platform/packed_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/platform/file_errors.h"
#include "lib/platform/security.h"
#include "lib/platform/stream_file.h"

namespace {

constexpr uint16_t kPackedTooShort = 16754;
constexpr uint16_t kPackedWrongHeader = 16755;
constexpr uint16_t kPackedDamaged = 16756;
constexpr uint16_t kPackedWriteFailed = 16648;
constexpr uint32_t kCopyBlock = 1024;
constexpr uint32_t kMaxName = 4096;
constexpr uint32_t kMaxExtension = 16;
constexpr uint16_t kEntryWidth = 4;

// The temporary file of a pack, beside the target; removed unless renamed into place.
struct PackTemp {
  std::string path;
  ~PackTemp() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// The extension a temporary member file takes: the stored name's when it is 1 to 16
// letters or digits, else "tmp".
qvString SafeExtension(const qvFileId& stored) {
  const qvString ext = stored.Extension();
  int ok = !ext.IsEmpty() && ext.Length() <= kMaxExtension;
  for (uint32_t i = 0; ok && i < ext.Length(); ++i) {
    const char16_t c = ext[i];
    ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
  }
  return ok ? ext : qvString(u"tmp");
}

}  // namespace

qvPackedFileMin::qvPackedFileMin() : header_(u"QVM 300 ") {}

void qvPackedFileMin::WriteHeader(qvStreamFile& s) {
  const char* text = header_;
  s.Write(static_cast<const void*>(text), static_cast<uint32_t>(std::strlen(text)));
}

void qvPackedFileMin::ReadHeader(qvStreamFile& s) {
  const std::string want(static_cast<const char*>(header_));
  std::string got(want.size(), '\0');
  if (s.Read(got.data(), static_cast<uint32_t>(got.size())) != got.size()) QvExThrow(kPackedTooShort);
  if (::strncasecmp(got.c_str(), want.c_str(), want.size()) != 0 || std::memchr(got.data(), 0, got.size()))
    QvExThrow(kPackedWrongHeader);
}

void qvPackedFileMin::WriteEncryption(qvStreamFile& s) { s.Write(static_cast<unsigned char>(method_)); }

void qvPackedFileMin::ReadEncryption(qvStreamFile& s) {
  unsigned char method = 0;
  if (!s.Read(&method)) QvExThrow(kPackedTooShort);
  method_ = method;
}

void qvPackedFileMin::WriteFilePositions(qvStreamFile& s, const qvArray<int32_t>& positions) {
  s << kEntryWidth << static_cast<uint16_t>(positions.Count());
  for (uint32_t i = 0; i < positions.Count(); ++i) s << positions[i];
}

void qvPackedFileMin::ReadFilePositions(qvStreamFile& s, qvArray<int32_t>& positions) {
  unsigned char head[4];
  if (s.Read(head, 4) != 4) QvExThrow(kPackedDamaged);
  const uint16_t count = static_cast<uint16_t>(head[2] | head[3] << 8);
  positions.SetCount(0);
  for (uint32_t i = 0; i < count; ++i) {
    unsigned char b[4];
    if (s.Read(b, 4) != 4) QvExThrow(kPackedDamaged);
    positions.Append(static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24));
  }
}

void qvPackedFileMin::WriteFilenames(qvStreamFile& s, qvArray<int32_t>& positions) {
  for (uint32_t i = 0; i < original_.Count(); ++i) {
    if (original_[i].IsEmpty()) {
      positions[i] = 0;
      continue;
    }
    positions[i] = s.Position().GetOffset();
    const qvString name = original_[i].UserName();
    const char* text = name;
    s.Write(static_cast<const void*>(text), static_cast<uint32_t>(std::strlen(text)) + 1);
  }
}

void qvPackedFileMin::ReadFilenames(qvStreamFile& s, const qvArray<int32_t>& positions, int32_t size) {
  original_.SetCount(0);
  for (uint32_t i = 0; i < positions.Count(); ++i) {
    if (positions[i] == 0) {
      original_.Append(qvFileId());
      continue;
    }
    if (positions[i] < 0 || positions[i] >= size) QvExThrow(kPackedDamaged);
    s.Position(qvFilePosition(positions[i], qvFilePosition::kStart));
    std::string text;
    for (char c = 1;;) {
      if (!s.Read(&c) || text.size() >= kMaxName) QvExThrow(kPackedDamaged);
      if (c == 0) break;
      text += c;
    }
    // Counted, through the default converter: a name is never taken for UTF-16 by a mark.
    original_.Append(qvFileId(qvString(text.data(), static_cast<uint32_t>(text.size()), qvCharConverter::Default())));
  }
}

void qvPackedFileMin::PackOneFile(qvStreamFile& s, const qvFileId& file) {
  qvStreamFile in;
  in.Open(qvString(file), qvFileMode::ReadBinary());
  unsigned char block[kCopyBlock];
  for (uint32_t n; (n = in.Read(block, kCopyBlock)) > 0;) s.Write(block, n);
  in.Close();
}

void qvPackedFileMin::UnpackOneFile(qvStreamFile& s, int32_t position, int32_t size, const qvFileId& to) {
  s.Position(qvFilePosition(position, qvFilePosition::kStart));
  qvFileId target = to;
  try {
    qvStreamFile out;
    out.Open(qvString(to), qvFileMode::WriteBinary());
    unsigned char block[kCopyBlock];
    for (int32_t left = size; left > 0;) {
      const uint32_t want = std::min<uint32_t>(kCopyBlock, static_cast<uint32_t>(left));
      if (s.Read(block, want) != want) QvExThrow(kPackedDamaged);
      out.Write(block, want);
      left -= static_cast<int32_t>(want);
    }
    out.Close();
  } catch (...) {
    target.SafeDelete(1);
    throw;
  }
}

void qvPackedFileMin::CreateTempNames(const qvArray<int32_t>& contents) {
  current_.SetCount(0);
  for (uint32_t i = 0; i < contents.Count(); ++i) {
    qvFileId name;
    if (contents[i] != 0) {
      const qvString ext = SafeExtension(original_[i]);
      for (int unique = 0; !unique;) {
        name.TempName(&ext);
        unique = 1;
        for (uint32_t k = 0; k < i; ++k) unique &= !(current_[k] == name);
      }
    }
    current_.Append(name);
  }
}

int32_t qvPackedFileMin::FileSize(const qvArray<int32_t>& contents, uint32_t index, int32_t end) const {
  for (uint32_t k = index + 1; k < contents.Count(); ++k)
    if (contents[k] != 0) return contents[k] - contents[index];
  return end - contents[index];
}

void qvPackedFileMin::PackFiles(const qvFileId& target, const qvCollection<qvFileId>& files,
                                const qvCollection<qvFileId>* names) {
  const uint32_t n = files.Count();
  current_.SetCount(0);
  original_.SetCount(0);
  for (uint32_t i = 0; i < n; ++i) {
    current_.Append(files[i]);
    const int named = names && i < names->Count() && !qvString((*names)[i]).IsEmpty();
    original_.Append(named ? (*names)[i] : files[i]);
  }
  if (n > UINT16_MAX) QvExThrow(kPackedWriteFailed);  // the tables count in 16 bits
  qvArray<int32_t> contents, namePositions;
  contents.SetCount(n);
  namePositions.SetCount(n);
  for (uint32_t i = 0; i < n; ++i) contents[i] = namePositions[i] = 0;

  PackTemp temp;
  const std::string finalPath = MappedName(qvMsFileIdImpl(target.UserName()));
  temp.path = finalPath + ".XXXXXX";
  const int fd = ::mkstemp(temp.path.data());
  if (fd < 0) {
    const int err = errno;
    temp.path.clear();
    ThrowFileError(qvExFull(kPackedWriteFailed), target.UserName(), err);
  }
  ::close(fd);

  const qvString tempName(temp.path.c_str());
  try {
    qvStreamFile s;
    s.Open(tempName, qvFileMode::WriteBinary());
    WriteSecurity(s);
    WriteHeader(s);
    WriteEncryption(s);
    s.PushTransformer(qvEncrypt4(static_cast<unsigned char>(method_)));
    const qvFilePosition tables = s.Position();
    WriteFilePositions(s, contents);
    WriteFilePositions(s, namePositions);
    WriteFilenames(s, namePositions);
    for (uint32_t i = 0; i < n; ++i) {
      if (current_[i].IsEmpty()) continue;
      contents[i] = s.Position().GetOffset();
      PackOneFile(s, current_[i]);
    }
    s.Position(tables);
    WriteFilePositions(s, contents);
    WriteFilePositions(s, namePositions);
    s.Close();
  } catch (const qvExFull& e) {
    ThrowNamingTarget(e, tempName, target.UserName());
  }

  if (::rename(temp.path.c_str(), finalPath.c_str()) != 0)
    ThrowFileError(qvExFull(kPackedWriteFailed), target.UserName(), errno);
  temp.path.clear();
}

void qvPackedFileMin::UnpackFiles(const qvFileId& packed) {
  current_.SetCount(0);
  original_.SetCount(0);
  qvStreamFile s;
  s.Open(qvString(packed), qvFileMode::ReadBinary());
  ReadSecurity(s);
  const qvFilePosition start = s.Position();
  s.Position(qvFilePosition(0, qvFilePosition::kEnd));
  const int32_t size = s.Position().GetOffset();
  s.Position(start);
  ReadHeader(s);
  ReadEncryption(s);
  s.PushTransformer(qvEncrypt4(static_cast<unsigned char>(method_)));

  qvArray<int32_t> contents, names;
  ReadFilePositions(s, contents);
  ReadFilePositions(s, names);
  const int32_t tablesEnd = s.Position().GetOffset();
  if (contents.Count() != names.Count()) QvExThrow(kPackedDamaged);
  int32_t last = tablesEnd;
  for (uint32_t i = 0; i < contents.Count(); ++i) {
    if (contents[i] == 0) continue;
    if (contents[i] < last || contents[i] > size) QvExThrow(kPackedDamaged);
    last = contents[i];
  }
  ReadFilenames(s, names, size);
  CreateTempNames(contents);
  for (uint32_t i = 0; i < contents.Count(); ++i)
    if (contents[i] != 0) UnpackOneFile(s, contents[i], FileSize(contents, i, size), current_[i]);
  s.Close();
}

void qvPackedFile::Pack(const qvFileId& target, qvSecurityContext& context, const qvCollection<qvFileId>& files,
                        const qvCollection<qvFileId>* names) {
  writeContext_ = &context;
  try {
    PackFiles(target, files, names);
  } catch (...) {
    writeContext_ = nullptr;
    throw;
  }
  writeContext_ = nullptr;
}

void qvPackedFile::Unpack(const qvFileId& packed, qvSecurityContext* context) {
  readContext_ = context;
  try {
    UnpackFiles(packed);
  } catch (...) {
    readContext_ = nullptr;
    throw;
  }
  readContext_ = nullptr;
}

void qvPackedFile::WriteSecurity(qvStreamFile& s) {
  if (!writeContext_ || writeContext_->ProviderId() == qvNoSecurityProvider) return;
  s.PushTransformer(qvSecureWriteStreamTransformer(*writeContext_));
}

void qvPackedFile::ReadSecurity(qvStreamFile& s) {
  qvSecurityContext context = readContext_ ? *readContext_ : qvSecurityContext();
  context.SetDisplaySuccess(1);
  s.PushTransformer(qvSecureReadStreamTransformer(context));
}
