// PDF resources of a compiled form: font programs, font descriptors, width arrays,
// CMaps, CIDToGIDMaps, descendant CID fonts, fonts, indexed colour spaces, images and
// form XObjects, each one or two objects, with the references between them spliced in
// here. The parts of a font come before the record that refers to them and wait as
// pending references:
//
//   FNTF program ──► FDSC/FDST descriptor ──► FCID descendant ──► FONT
//   CWTH widths, CTOG CIDToGIDMap ─────────────┘  CMAP ───────────────┘
//
// SREF and PREF records in page content become uses of the form XObjects ("/Fm… Do"),
// or, with InlineMacros, the overlay's own operators inflated into the page content.
#include <algorithm>
#include <new>

#include "printagent/drivers/pdf_pass.h"
#include "runtime/log.h"

namespace pdf {

namespace {

bool IsWordSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next blank-delimited word of text, at most kMaxName bytes of it, taken off text with
// everything before its end. A view into text's bytes, for a caller that only reads it.
std::string_view FirstWordView(std::string_view& text) {
  std::size_t p = 0;
  while (p < text.size() && IsWordSpace(text[p])) ++p;
  if (p == text.size()) {
    text = {};
    return {};
  }
  std::size_t e = p;
  while (e < text.size() && !IsWordSpace(text[e])) ++e;
  std::string_view word = text.substr(p, std::min(e - p, kMaxName));
  text.remove_prefix(e);
  return word;
}

std::string FirstWord(std::string_view& text) { return std::string(FirstWordView(text)); }

bool SaveNamed(std::vector<NamedObject>& list, int32_t number, std::string name, const char* first, const char* grow) {
  try {
    list.push_back(NamedObject{std::move(name), number});
  } catch (const std::bad_alloc&) {
    MsgReportStr(-163, list.empty() ? first : grow);
    return false;
  }
  return true;
}

std::string Ref(int32_t n) { return Num(n) + " 0 R"; }

}  // namespace

bool PDFWriter::HandleFontPart(int kind) {
  int64_t length;
  if (!ArgumentLength(length)) return false;
  bool skippable = kind == kRecCTOG || kind == kRecCMAP || kind == kRecFCID;
  if (skippable && skip_) return SkipBody(length);
  int32_t n = NewObjectNumber();
  if (!BeginObject(n)) return false;
  switch (kind) {
    case kRecFNTF:
      pendingProgram_ = n;
      return Write("<<\n") && CopyBody(length) && EnsureLineEnd() && Write("endobj\n");
    case kRecFDSC:
    case kRecFDST: {
      pendingDescriptor_ = n;
      if (!Write("<<\n") || !CopyBody(length)) return false;
      std::string text;
      if (pendingProgram_) text += (kind == kRecFDSC ? "/FontFile " : "/FontFile2 ") + Ref(pendingProgram_) + "\n";
      return Write(text + ">>\nendobj\n");
    }
    case kRecCWTH:
      pendingWidths_ = n;
      return Write("[ ") && CopyBody(length) && Write("]\nendobj\n");
    case kRecCTOG:
    case kRecCMAP:
      (kind == kRecCTOG ? pendingCidToGid_ : pendingCMap_) = n;
      return Write("<<\n") && CopyBody(length) && EnsureLineEnd() && Write("endobj\n");
    default: {  // FCID
      pendingDescendant_ = n;
      if (!Write("<<\n") || !CopyBody(length)) return false;
      std::string text;
      if (pendingDescriptor_) text += "/FontDescriptor " + Ref(pendingDescriptor_) + "\n";
      if (pendingCidToGid_) text += "/CIDToGIDMap " + Ref(pendingCidToGid_) + "\n";
      if (pendingWidths_) text += "/W " + Ref(pendingWidths_) + "\n";
      return Write(text + ">>\nendobj\n");
    }
  }
}

bool PDFWriter::HandleFONT() {
  int64_t length;
  if (!ArgumentLength(length)) return false;
  if (skip_) return SkipBody(length);
  std::string_view rest = arg_;
  int64_t ignored;
  ReadLong(rest, ignored);
  std::string name = FirstWord(rest);
  int32_t n = NewObjectNumber();
  if (!SaveNamed(fonts_, n, name, "PDFSaveFont - not enough memory for Font Array",
                 "PDFSaveFont - failed to extend Font Array") ||
      !BeginObject(n) || !Write("<<\n") || !CopyBody(length))
    return false;
  std::string text;
  // The body ends with the key (the font's encoding) that a CMap reference completes.
  if (pendingCMap_) text += Ref(pendingCMap_) + "\n";
  if (pendingDescendant_) {
    text += "/DescendantFonts [ " + Ref(pendingDescendant_) + " ]\n";
  } else {
    if (pendingDescriptor_) text += "/FontDescriptor " + Ref(pendingDescriptor_) + "\n";
    if (pendingWidths_) text += "/Widths " + Ref(pendingWidths_) + "\n";
  }
  pendingDescriptor_ = pendingProgram_ = pendingDescendant_ = pendingCMap_ = pendingWidths_ = pendingCidToGid_ = 0;
  return Write(text + ">>\nendobj\n");
}

bool PDFWriter::HandleXCMP() {
  int64_t length;
  if (!ArgumentLength(length)) return false;
  if (skip_) return SkipBody(length);
  std::string_view rest = arg_;
  int64_t highest = 0;
  ReadLong(rest, highest);
  ReadLong(rest, highest);
  int32_t c = NewObjectNumber();
  indexedColourSpace_ = c;
  if (!BeginObject(c)) return false;
  int32_t lookup = NewObjectNumber();
  return Write("[ /Indexed /DeviceRGB " + Num(highest) + " " + Ref(lookup) + " ]\nendobj\n") && BeginObject(lookup) &&
         Write("<<\n") && CopyBody(length) && EnsureLineEnd() && Write("endobj\n");
}

bool PDFWriter::HandleXGRA() {
  int64_t length;
  if (!ArgumentLength(length)) return false;
  if (skip_) return SkipBody(length);
  std::string_view rest = arg_;
  int64_t splice = 0;
  ReadLong(rest, splice);
  std::string name = FirstWord(rest);
  if (!ReadLong(rest, splice)) splice = 0;
  if (splice > length) {
    MsgReportStr2(531, RecordKindName(kRecXGRA), arg_.c_str());
    return false;
  }
  int32_t n = NewObjectNumber();
  if (!SaveNamed(images_, n, name, "PDFSaveImage - not enough memory for Image Array",
                 "PDFSaveImage - failed to extend Image Array") ||
      !BeginObject(n) || !Write("<<\n"))
    return false;
  if (splice >= 1) {
    // The reference to the current indexed colour space goes after the first bytes; an
    // image that needs one before any was given would refer to object 0.
    if (indexedColourSpace_ == 0) {
      MsgReportStr(537, name.c_str());
      return false;
    }
    if (!CopyBody(splice) || !Write(Ref(indexedColourSpace_) + " ") || !CopyBody(length - splice)) return false;
  } else if (!CopyBody(length)) {
    return false;
  }
  return EnsureLineEnd() && Write("endobj\n");
}

bool PDFWriter::HandleXOBJ() {
  int64_t length;
  if (!ArgumentLength(length)) return false;
  if (skip_ || settings_.inlineMacros) return SkipBody(length);
  std::string_view rest = arg_;
  int64_t ignored;
  ReadLong(rest, ignored);
  std::string name = FirstWord(rest);
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  int32_t n = NewObjectNumber();
  if (!BeginObject(n) || !Write("<<\n") ||
      !SaveNamed(forms_, n, NewFormName(name), "PDFSaveForm - not enough memory for Form Array",
                 "PDFSaveForm - failed to extend Form Array"))
    return false;

  int64_t read = 0;
  auto next = [&](uint8_t& b) {
    if (read >= length || !ReadByte(b)) return false;
    ++read;
    return true;
  };
  auto noLength = [&]() {
    MsgReportStr(536, NewFormName(name).c_str());
    return false;
  };
  for (;;) {
    uint8_t b;
    if (!next(b)) return noLength();
    if (b != '/') {
      if (!PutByte(b)) return false;
      continue;
    }
    uint8_t t;
    if (!next(t)) return noLength();
    if (t == 'N') {
      // "/Name /FmNNNN ": the rest of the key, the blank and the slash, then the value.
      if (!PutByte('/') || !PutByte('N')) return false;
      for (int i = 0; i < 5; ++i) {
        if (!next(b)) return noLength();
        if (!PutByte(b)) return false;
      }
      std::string value;
      while (next(b) && b != ' ' && value.size() < kMaxName) value.push_back(static_cast<char>(b));
      if (!Write(NewFormName(value) + " ")) return false;
    } else if (t == 'L') {
      // The Length entry ends the dictionary: the form's own resources go before it.
      std::string entry = "/L";
      while (next(b) && b != '>') entry.push_back(static_cast<char>(b));
      if (b != '>') return noLength();
      while (next(b) && b != '>') {
      }
      if (b != '>') return noLength();
      for (int i = 0; i < 2 && next(b); ++i) {
      }
      return Write("\n/Resources\n<<\n" + ResourceEntries(false) + ">>\n" + entry + ">>\n") &&
             CopyBody(length - read) && EnsureLineEnd() && Write("endobj\n");
    } else if (!PutByte('/') || !PutByte(t)) {
      return false;
    }
  }
}

bool PDFWriter::HandleMacroRef(int kind) {
  std::string_view rest = arg_;
  int64_t length = 0;
  if (!ReadLong(rest, length) || length < 0) {
    MsgReportStr2(531, RecordKindName(kind), arg_.c_str());
    return false;
  }
  // Both words are read from arg_, which nothing below changes before they are used.
  const std::string_view xobject = FirstWordView(rest);
  const std::string_view form = FirstWordView(rest);
  if (!PDFSaveMdf(form)) return false;
  if (!settings_.inlineMacros) {
    // "/" name " Do" CR LF, and "Q" CR LF after a saved state: made in one string.
    std::string text;
    text.reserve(24 + currentForm_.size());
    text += '/';
    AppendNewFormName(text, xobject);
    text += " Do\r\n";
    if (kind == kRecSREF) text += "Q\r\n";
    return Write(text) && SkipBody(length);
  }
  return ExpandInlineMacro(length) && (kind != kRecSREF || Write("\r\nQ\r\n"));
}

bool PDFWriter::ExpandInlineMacro(int64_t length) {
  int64_t read = 0;
  auto next = [&](uint8_t& b) {
    if (read >= length || !ReadByte(b)) return false;
    ++read;
    return true;
  };
  auto find = [&](std::string_view pattern) {
    std::size_t matched = 0;
    uint8_t b;
    while (matched < pattern.size() && next(b)) {
      if (b == static_cast<uint8_t>(pattern[matched])) {
        ++matched;
      } else {
        matched = b == static_cast<uint8_t>(pattern[0]) ? 1 : 0;
      }
    }
    return matched == pattern.size();
  };
  int64_t compressed = -1;
  uint8_t b = 0;
  if (find("![XOBJ] ") && find("/Length ")) {
    std::string digits;
    while (next(b) && b != '>') digits.push_back(static_cast<char>(b));
    std::string_view text = digits;
    if (b != '>' || !ReadLong(text, compressed)) compressed = -1;
  }
  if (compressed >= 0) {
    // The second ">", CR LF, "stream", CR LF.
    for (int i = 0; i < 11 && next(b); ++i) {
    }
    const port::ZlibApi* zlib = Zlib();
    if (!zlib) return false;
    z_stream in{};
    if (zlib->initInflate(&in, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
      MsgReportInt(518, Z_STREAM_ERROR);
      return false;
    }
    uint8_t chunk[4096];
    uint8_t plain[16384];
    int r = Z_OK;
    bool ok = true;
    while (ok && compressed > 0 && r != Z_STREAM_END) {
      uInt n = 0;
      while (n < sizeof chunk && compressed > 0 && next(chunk[n])) {
        ++n;
        --compressed;
      }
      if (n == 0) break;
      in.next_in = chunk;
      in.avail_in = n;
      do {
        in.next_out = plain;
        in.avail_out = sizeof plain;
        r = zlib->runInflate(&in, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
          MsgReportInt(518, r);
          ok = false;
          break;
        }
        if (!Write(std::string_view(reinterpret_cast<const char*>(plain), sizeof plain - in.avail_out))) {
          ok = false;
          break;
        }
      } while (in.avail_out == 0 && r != Z_STREAM_END);
    }
    zlib->endInflate(&in);
    if (!ok) return false;
  }
  // Whatever the macro holds after the stream is passed over.
  return SkipBody(length - read);
}

}  // namespace pdf
