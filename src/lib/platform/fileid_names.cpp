// qvFileIdImpl: the name for the operating system, the shortened name for display, and ids
// made relative to a directory and qualified by one again.
#include "lib/platform/fileid.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

const qvThreadSafeString kEllipsis(u"...");

// The first n characters (none when n is negative) followed by the ellipsis.
qvString Shortened(const qvString& s, int64_t n) {
  return s.Substring(0, n > 0 ? static_cast<uint32_t>(n) : 0) + kEllipsis;
}

}  // namespace

int qvFileIdImpl::IsLocalFile() const { return IsFileServer(Server()); }

int qvFileIdImpl::Relative() const {
  if (!IsLocalFile()) return 0;
  const qvString p = Path();
  return p.IsEmpty() || !IsPathChar(p[0]);
}

qvString qvFileIdImpl::UserName() const {
  if (text_.Equals(u".") || text_.Equals(u"..")) return text_;
  qvString l, p, n, e, s;
  Explode(&l, &p, &n, &e, &s);
  std::unique_ptr<qvFileIdImpl> out(Clone());
  out->Implode(QualifyLocation(l), QualifyPath(p), n, e, IsFileServer(s) ? qvString(u"") : QualifyServer(s));
  return out->text_;
}

// Directories collapse into one ellipsis first, then the name, the extension and the
// location are cut.
void qvFileIdImpl::Shrink(uint32_t maxLength) {
  constexpr int64_t e = 3;
  const int64_t excess = int64_t{text_.Length()} - maxLength, quarter = maxLength / 4;
  const qvString path = Path(), name = FileName(), ext = Extension();
  if (path.Length() > e + 2) {
    RemovePath();
    RemovePath();
    AddPath(kEllipsis);
  } else if (name.Length() > quarter) {
    FileName(name.Length() < excess + quarter + e ? Shortened(name, quarter) : Shortened(name, name.Length() - excess - e));
  } else if (ext.Length() > quarter) {
    Extension(ext.Length() < excess + quarter + e ? Shortened(ext, quarter) : Shortened(ext, ext.Length() - excess - e));
  } else {
    const qvString loc = Location();
    Location(Shortened(loc, loc.Length() - excess - e));
  }
}

namespace {

// The shrinking's first steps on a long path each drop the component before the ellipsis
// and copy the whole text again, so a path of thousands of components took as many copies.
// The same steps are taken here on the path alone, in one pass over it, until the text is
// within a little of its limit or three components are left; the shrinking loop then takes
// the last steps (and any on the name) as before, on a short text.
void DropPathComponents(qvFileIdImpl& id, uint32_t maxLength) {
  constexpr std::size_t kMargin = 64;  // steps left to the loop, which measures exactly
  const qvString path = id.Path();
  std::u16string p(static_cast<const char16_t*>(path), path.Length());
  const std::size_t rest = id.Text().Length() - std::min<std::size_t>(id.Text().Length(), p.size());
  std::size_t separators = 0;
  for (const char16_t c : p) {
    // A location or server mark in the path may be read as one when a step brings it to
    // the front: such a path is left to the loop, which takes the text apart at each step.
    if (id.IsLocationChar(c)) return;
    separators += id.IsPathChar(c) ? 1 : 0;
  }
  // RemovePath on p: the last component goes with any trailing separator; a lone root
  // separator stays.
  auto removeLast = [&] {
    if (p.size() == 1 && id.IsPathChar(p[0])) return;
    std::size_t i = p.empty() ? 0 : p.size() - 1;
    while (i-- > 0 && !id.IsPathChar(p[i])) {
    }
    const std::size_t cut = i == static_cast<std::size_t>(-1) ? 0 : i;
    for (std::size_t k = cut; k < p.size(); ++k) separators -= id.IsPathChar(p[k]) ? 1 : 0;
    p.resize(cut);
  };
  bool changed = false;
  while (rest + p.size() > maxLength + kMargin && p.size() > 5 && separators > 3) {
    removeLast();
    removeLast();
    if (p.empty() || !id.IsPathChar(p.back())) {
      p += id.GetPathChar();
      ++separators;
    }
    p += u"...";
    changed = true;
  }
  if (changed) id.Path(qvString(p.c_str(), static_cast<uint32_t>(p.size())));
}

}  // namespace

// A step that does not shorten the text ends the shrinking: with a small enough limit the
// steps come back to the same text. Where the ellipsis made a short path longer, the text
// is shown as it is.
qvString qvFileIdImpl::DisplayName(uint32_t maxLength) const {
  std::unique_ptr<qvFileIdImpl> clone(Clone());
  if (clone->text_.Length() > maxLength && !clone->Path().IsEmpty()) {
    clone->RemovePath();
    clone->AddPath(kEllipsis);
    DropPathComponents(*clone, maxLength);
  }
  while (clone->text_.Length() > maxLength) {
    const uint32_t before = clone->text_.Length();
    clone->Shrink(maxLength);
    if (clone->text_.Length() >= before) break;
  }
  return clone->text_.Length() > text_.Length() ? text_ : clone->text_;
}

// A directory that exists adds its own name, so "x.txt" qualified by the directory
// "C:\dir\sub" is "C:\dir\sub\x.txt".
qvFileIdImpl& qvFileIdImpl::operator+=(const qvFileIdImpl& base) {
  if (!Relative()) return *this;
  qvString path = base.Path();
  if (base.FileType() == 2) {
    if (!path.IsEmpty() && !IsPathChar(path.LastChar())) path += GetPathChar();
    path += base.FileExt();
  }
  const qvString own = Path();
  if (!own.IsEmpty()) {
    if (!path.IsEmpty() && !IsPathChar(path.LastChar())) path += GetPathChar();
    path += own;
  }
  qvString l, p, n, e;
  Explode(&l, &p, &n, &e, nullptr);
  Implode(base.Location(), path, n, e);
  return *this;
}

// base names the directory: its path and its last component together are the prefix taken
// off this id's path.
qvFileIdImpl& qvFileIdImpl::operator-=(const qvFileIdImpl& base) {
  qvString baseServer = base.Server();
  const qvString baseLocation = base.RawLocation();
  qvString baseDir = base.Path();
  AddFileExt(baseDir, base.FileExt());
  if (baseServer.IsEmpty()) {
    if (baseLocation.IsEmpty() && baseDir.IsEmpty()) return *this;
    baseServer = GetFileServerString();
  }
  qvString ownServer = Server();
  if (ownServer.IsEmpty()) ownServer = GetFileServerString();
  if (QualifyServer(baseServer).CompareNoCase(QualifyServer(ownServer)) != 0) return *this;
  if (!baseLocation.IsEmpty() && baseLocation.CompareNoCase(RawLocation()) != 0) return *this;
  const qvString prefix = QualifyPath(baseDir), own = QualifyPath(Path());
  if (prefix.Length() > own.Length() || own.Substring(0, prefix.Length()).CompareNoCase(prefix) != 0) return *this;
  qvString n, e;
  Explode(nullptr, nullptr, &n, &e, nullptr);
  Implode(qvString(u""), own.Substring(prefix.Length(), own.Length() - prefix.Length()), n, e);
  return *this;
}
