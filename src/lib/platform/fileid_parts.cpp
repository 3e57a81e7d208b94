// qvFileIdImpl: taking a file name apart into its five parts, putting it together again
// and changing one part at a time.
#include "lib/platform/fileid.h"

namespace {

// from may equal the length, which gives an empty tail; a larger value would wrap the unsigned
// count.
qvString Tail(const qvString& s, uint32_t from) { return s.Substring(from, s.Length() - from); }

}  // namespace

const qvString& qvFileIdImpl::GetServerString() const {
  static const qvThreadSafeString server(u"://");
  return server;
}

const qvString& qvFileIdImpl::GetFileServerString() const {
  static const qvThreadSafeString file(u"File");
  return file;
}

// Returns the length of the mark, 3, so callers use it both as a yes and as the count to skip. The
// first test also keeps the subtraction after it from wrapping.
uint32_t qvFileIdImpl::IsServerString(const qvString& s, uint32_t index) const {
  if (index >= s.Length() || s.Length() - index < 3) return 0;
  return IsLocationChar(s[index]) && IsPathChar(s[index + 1]) && IsPathChar(s[index + 2]) ? 3 : 0;
}

int qvFileIdImpl::EndsInServerString(const qvString& s, uint32_t* index) const {
  if (s.Length() < 3 || !IsServerString(s, s.Length() - 3)) return 0;
  if (index) *index = s.Length() - 3;
  return 1;
}

int qvFileIdImpl::IsFileServer(const qvString& s) const {
  return s.IsEmpty() || QualifyServer(s).CompareNoCase(QualifyServer(GetFileServerString())) == 0;
}

qvString qvFileIdImpl::QualifyServer(const qvString& s) const {
  uint32_t k = 0;
  if (EndsInServerString(s, &k)) return k == 0 ? qvString(u"") : s.Substring(0, k) + GetServerString();
  return s.IsEmpty() ? s : s + GetServerString();
}

qvString qvFileIdImpl::QualifyLocation(const qvString& s) const {
  if (s.IsEmpty() || EndsInServerString(s, nullptr) || IsLocationChar(s.LastChar())) return s;
  qvString out = s;
  out += GetLocationChar();
  return out;
}

// An empty path stays empty, so a relative id does not become rooted. The closing separator lets
// operator-= compare whole components: "dir\" is no prefix of "dir2\".
qvString qvFileIdImpl::QualifyPath(const qvString& s) const {
  qvString out = s;
  for (uint32_t i = 0; i < out.Length(); ++i)
    if (IsPathChar(out[i])) out.Char(GetPathChar(), i);
  if (!out.IsEmpty() && !IsPathChar(out.LastChar())) out += GetPathChar();
  return out;
}

int qvFileIdImpl::ExtractServer(qvString& text, qvString& server) const {
  server.Empty();
  for (uint32_t i = 0; i < text.Length(); ++i) {
    if (const uint32_t n = IsServerString(text, i)) {
      server = text.Substring(0, i + n);
      text = Tail(text, i + n);
      return 1;
    }
  }
  return 0;
}

int qvFileIdImpl::ExtractLocation(qvString& text, qvString& location) const {
  qvString server;
  // The server is cut off first, or the search below would stop at the location mark inside "://".
  // It then goes in front of the location found.
  ExtractServer(text, server);
  location = QualifyServer(server);
  for (uint32_t i = 0; i < text.Length(); ++i) {
    if (IsLocationChar(text[i])) {
      location += text.Substring(0, i + 1);
      text = Tail(text, i + 1);
      return 1;
    }
  }
  return !location.IsEmpty();
}

int qvFileIdImpl::ExtractFileExt(qvString& text, qvString& nameAndExtension) const {
  for (uint32_t i = text.Length(); i-- > 0;) {
    if (IsPathChar(text[i])) {
      nameAndExtension = Tail(text, i + 1);
      // The separator is dropped, and AddFileExt puts it back; only a root keeps it, so "\x.txt"
      // gives the path "\" and not an empty, relative one.
      text = text.Substring(0, i == 0 ? 1 : i);
      return 1;
    }
  }
  nameAndExtension = text;
  text.Empty();
  return 0;
}

int qvFileIdImpl::ExtractExtension(qvString& text, qvString& extension) const {
  extension.Empty();
  for (uint32_t i = text.Length(); i-- > 0;) {
    // A dot in a directory name starts no extension: "a.b\c" has none.
    if (IsPathChar(text[i])) return 0;
    if (IsExtensionChar(text[i])) {
      extension = Tail(text, i + 1);
      text = text.Substring(0, i);
      return 1;
    }
  }
  return 0;
}

void qvFileIdImpl::AddServer(qvString& text, const qvString& server) const {
  if (!server.IsEmpty()) text = QualifyServer(server) + text;
}

void qvFileIdImpl::AddLocation(qvString& text, const qvString& location) const {
  if (!location.IsEmpty()) text = QualifyLocation(location) + text;
}

void qvFileIdImpl::AddFileExt(qvString& text, const qvString& nameAndExtension) const {
  // With an empty name, "dir" still becomes "dir\"; without the separator the next Explode would
  // read "dir" as the file name.
  if (!text.IsEmpty() && !IsPathChar(text.LastChar())) text += GetPathChar();
  text += nameAndExtension;
}

// A name ending in a dot and an extension starting with one share the dot; an empty
// extension takes the name's trailing dot with it.
void qvFileIdImpl::AddExtension(qvString& text, const qvString& extension) const {
  const int d = !text.IsEmpty() && IsExtensionChar(text.LastChar());
  const int e = extension.IsEmpty() || IsExtensionChar(extension[0]);
  if (d + e == 0) text += GetExtensionChar();
  else if (d + e == 2) text.Truncate(text.Length() - 1);
  text += extension;
}

void qvFileIdImpl::Explode(qvString* location, qvString* path, qvString* name, qvString* extension,
                           qvString* server) const {
  qvString rest = text_, srv, loc, nameExt, ext;
  ExtractServer(rest, srv);
  ExtractLocation(rest, loc);
  ExtractFileExt(rest, nameExt);
  ExtractExtension(nameExt, ext);
  if (server) *server = srv;
  else loc = QualifyServer(srv) + loc;
  if (location) *location = loc;
  if (path) *path = rest;
  if (name) *name = nameExt;
  if (extension) *extension = ext;
}

// Built from the name outwards, since the location goes in front of the finished path. Missing
// marks are added on the way: "C", "\dir", "x" and "txt" make "C:\dir\x.txt".
void qvFileIdImpl::Implode(const qvString& location, const qvString& path, const qvString& name,
                           const qvString& extension) {
  qvString nameExt = name, text = path;
  AddExtension(nameExt, extension);
  AddFileExt(text, nameExt);
  AddLocation(text, location);
  text_ = text;
}

void qvFileIdImpl::Implode(const qvString& rawLocation, const qvString& path, const qvString& name,
                           const qvString& extension, const qvString& server) {
  qvString location = rawLocation;
  AddServer(location, server);
  Implode(location, path, name, extension);
}

qvString qvFileIdImpl::FileName() const {
  qvString n;
  Explode(nullptr, nullptr, &n, nullptr, nullptr);
  return n;
}

qvString qvFileIdImpl::Extension() const {
  qvString e;
  Explode(nullptr, nullptr, nullptr, &e, nullptr);
  return e;
}

qvString qvFileIdImpl::Path() const {
  qvString p;
  Explode(nullptr, &p, nullptr, nullptr, nullptr);
  return p;
}

qvString qvFileIdImpl::Location() const {
  qvString l;
  Explode(&l, nullptr, nullptr, nullptr, nullptr);
  return l;
}

// Asking Explode for the server as well, though it is discarded, is what keeps it out of the
// location.
qvString qvFileIdImpl::RawLocation() const {
  qvString l, s;
  Explode(&l, nullptr, nullptr, nullptr, &s);
  return l;
}

qvString qvFileIdImpl::Server() const {
  qvString l, s;
  Explode(&l, nullptr, nullptr, nullptr, &s);
  return s;
}

qvString qvFileIdImpl::FileExt() const {
  qvString n, e;
  Explode(nullptr, nullptr, &n, &e, nullptr);
  AddExtension(n, e);
  return n;
}

qvString qvFileIdImpl::LocPath() const {
  qvString l, p;
  Explode(&l, &p, nullptr, nullptr, nullptr);
  AddLocation(p, l);
  return p;
}

// The name is not searched for an extension: "a.b" set on "x.txt" gives "a.b.txt". FileExt
// replaces both.
void qvFileIdImpl::FileName(const qvString& s) {
  qvString l, p, n, e;
  Explode(&l, &p, &n, &e, nullptr);
  Implode(l, p, s, e);
}

void qvFileIdImpl::Extension(const qvString& s) {
  qvString l, p, n, e;
  Explode(&l, &p, &n, &e, nullptr);
  Implode(l, p, n, s);
}

void qvFileIdImpl::DefaultExt(const qvString& s) {
  if (Extension().IsEmpty()) Extension(s);
}

// The old extension goes even when s has none, and an empty s leaves just the location and path.
void qvFileIdImpl::FileExt(const qvString& s) {
  qvString l, p, n, e, name = s, ext;
  Explode(&l, &p, &n, &e, nullptr);
  ExtractExtension(name, ext);
  Implode(l, p, name, ext);
}

void qvFileIdImpl::Path(const qvString& s) {
  qvString l, p, n, e;
  Explode(&l, &p, &n, &e, nullptr);
  Implode(l, s, n, e);
}

void qvFileIdImpl::Location(const qvString& s) {
  qvString l, p, n, e;
  Explode(&l, &p, &n, &e, nullptr);
  Implode(s, p, n, e);
}

// The old location and server are replaced too, so a path without a location clears them.
void qvFileIdImpl::LocPath(const qvString& s) {
  qvString l, p, n, e, path = s, loc;
  Explode(&l, &p, &n, &e, nullptr);
  ExtractLocation(path, loc);
  Implode(loc, path, n, e);
}

// Keeps the server, whereas Location replaces it together with the location.
void qvFileIdImpl::RawLocation(const qvString& s) {
  qvString l, p, n, e, srv;
  Explode(&l, &p, &n, &e, &srv);
  Implode(s, p, n, e, srv);
}

void qvFileIdImpl::Server(const qvString& s) {
  qvString l, p, n, e, srv;
  Explode(&l, &p, &n, &e, &srv);
  Implode(l, p, n, e, s);
}

void qvFileIdImpl::AddPath(const qvString& s) {
  qvString p = Path();
  // An empty path gets a separator as well, so adding "x" to it gives the rooted "\x".
  // DropPathComponents repeats this rule and those of RemovePath, and has to change with them.
  if (p.IsEmpty() || !IsPathChar(p.LastChar())) p += GetPathChar();
  Path(p + s);
}

// The last component goes with any trailing separator; a lone root separator stays.
void qvFileIdImpl::RemovePath() {
  const qvString p = Path();
  if (p.Length() == 1 && IsPathChar(p[0])) return;
  // The first character tested is the last but one, which passes over a trailing separator: "a\b"
  // and "a\b\" both become "a". A path of one component falls through and is emptied.
  for (uint32_t i = p.Length() > 0 ? p.Length() - 1 : 0; i-- > 0;) {
    if (IsPathChar(p[i])) {
      Path(p.Substring(0, i));
      return;
    }
  }
  Path(qvString(u""));
}
