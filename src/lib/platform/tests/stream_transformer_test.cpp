// Transformer layers on a stream: windows of a stream, a hidden signature block, layers
// that pass everything on; whole-stream copies and texts.
#include "lib/platform/stream_transformer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "lib/platform/abstracted_stream.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/stream_impl.h"

namespace fs = std::filesystem;

namespace {

// Each test puts a small file into its own temporary directory, opens it as a stream, and compares
// the bytes and positions seen through a layer with what the file holds. Once a layer is on,
// positions count from the start of what it shows, not from the start of the file. Errors arrive
// as qvExFull and are compared by number. The directory and its files are removed when the scratch
// object is destroyed.
struct LayerScratch {
  fs::path path;
  LayerScratch() {
    char tmpl[] = "/tmp/qvlayer-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~LayerScratch() { fs::remove_all(path); }
  qvString Name(const std::string& n) const { return qvString((path / n).c_str()); }
  void Put(const std::string& n, const std::string& bytes) const { std::ofstream(path / n, std::ios::binary) << bytes; }
  std::string Bytes(const std::string& n) const {
    std::ifstream in(path / n, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Gives the first resource id of a qvExFull raised by f, or 0 when f returns normally, so a case
// table can use 0 for "no error". Other exception types pass through to the test.
int LayerErrorId(const std::function<void()>& f) {
  try {
    f();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

// The byte at offset i is the digit i % 10, so expected text follows from an offset:
// Digits(110).substr(100) is what bytes 100 to 109 hold, "0123456789".
std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST(QvStreamTransformer, Subfile) {
  LayerScratch dir;
  dir.Put("whole", Digits(300));
  qvStreamFile whole, window;
  whole.Open(dir.Name("whole"), qvFileMode::ReadBinary());
  window.OpenAsSubfile(whole, 100, 10);
  EXPECT_EQ(window.Position(), qvFilePosition(0, qvFilePosition::kStart));
  char buf[20] = {};
  EXPECT_EQ(window.Read(static_cast<void*>(buf), 20u), 10u);
  EXPECT_EQ(std::string(buf, 10), Digits(110).substr(100));
  EXPECT_TRUE(window.AtEof());
  // Position 5 in the window is byte 105 of the file. Only bytes 105 to 109 are left, so a request
  // for 20 returns 5.
  window.Position(qvFilePosition(5, qvFilePosition::kStart));
  EXPECT_EQ(window.Read(static_cast<void*>(buf), 20u), 5u);
  EXPECT_EQ(std::string(buf, 5), "56789");
  // Read-only: a write is refused when it is written out.
  window.Write(static_cast<const void*>("x"), 1u);
  // The Write above runs outside LayerErrorId and has to return normally; the id is expected from
  // Close, which writes the buffered byte out.
  EXPECT_EQ(LayerErrorId([&] { window.Close(); }), 16647);
  EXPECT_EQ(dir.Bytes("whole"), Digits(300));
}

TEST(QvStreamTransformer, IgnoreSignature) {
  LayerScratch dir;
  // The first four bytes are a big-endian length that counts itself: 8 covers the length and
  // "SIGN", and 4 means an empty block. Refused are 12 in a 9-byte file, 3 (shorter than the
  // length field), a file of two bytes, and a length far past the end. The explicit string sizes
  // keep the zero bytes in the literals.
  struct Case {
    std::string bytes;
    int id;
    const char* after;
  } cases[] = {
      {std::string("\0\0\0\x08SIGNdata", 12), 0, "data"},
      {std::string("\0\0\0\x04rest", 8), 0, "rest"},
      {std::string("\0\0\0\x0Cshort", 9), 16752, nullptr},
      {std::string("\0\0\0\x03xyz", 7), 16752, nullptr},
      {std::string("\0\0", 2), 16752, nullptr},
      {std::string("\xFF\xFF\xFF\xFFxyz", 7), 16752, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    dir.Put("s", cases[i].bytes);
    qvStreamFile s;
    s.Open(dir.Name("s"), qvFileMode::ReadBinary());
    // The block is checked while the layer is pushed, so a bad length raises here and not at a
    // later read.
    EXPECT_EQ(LayerErrorId([&] { s.PushTransformer(qvIgnoreSignatureStreamTransformer()); }), cases[i].id) << "case " << i;
    if (!cases[i].after) continue;
    EXPECT_EQ(s.Position(), qvFilePosition(0, qvFilePosition::kStart)) << "case " << i;
    char buf[16] = {};
    const uint32_t n = s.Read(static_cast<void*>(buf), sizeof buf);
    EXPECT_EQ(std::string(buf, n), cases[i].after) << "case " << i;
    // Seeking has to add the hidden block: in case 0 position 1 is byte 9 of the file, the first
    // 'a' of "data".
    s.Position(qvFilePosition(1, qvFilePosition::kStart));
    EXPECT_EQ(s.Read(static_cast<void*>(buf), 1u), 1u);
    EXPECT_EQ(buf[0], cases[i].after[1]) << "case " << i;
  }
}

TEST(QvStreamTransformer, PassThroughCopiesAndText) {
  LayerScratch dir;
  dir.Put("a", "line one\r\nline two\rthree\n");
  {
    qvStreamFile s;
    s.Open(dir.Name("a"), qvFileMode::ReadBinary());
    s.PushTransformer(qvPassThroughStreamTransformer());
    qvString text;
    // Both "\r\n" and a lone "\r" are expected back as "\n", and the line end that closes the text
    // is dropped.
    s.ReadFile(text, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(text)), "line one\nline two\nthree");
    s.PopTransformer();
    s.Close();
  }
  dir.Put("big", Digits(5000));
  // The target comes first, the source second.
  qvStreamFile::CopyTheFile(qvFileId(dir.Name("copy")), qvFileId(dir.Name("big")));
  EXPECT_EQ(dir.Bytes("copy"), Digits(5000));
}

TEST(QvStreamTransformer, AbstractedViews) {
  LayerScratch dir;
  dir.Put("v", Digits(50));
  qvStreamFile s;
  s.Open(dir.Name("v"), qvFileMode::ReadBinary());
  // The view has no start of its own: it reads from where the stream stands, so bytes 10 to 12
  // give "012" and leave the position at 13.
  s.Position(qvFilePosition(10, qvFilePosition::kStart));
  qvAbstractedStream whole(s);
  const qvAbstractedStream copy(whole);
  qvAbstractedStream view = copy;
  char buf[8] = {};
  EXPECT_EQ(view.Read(static_cast<void*>(buf), 3u), 3u);
  EXPECT_EQ(std::string(buf, 3), "012");
  EXPECT_EQ(whole.Position(), qvFilePosition(13, qvFilePosition::kStart));  // one stream behind both
  // A view of a layer alone: a window over the file, read without the stream's buffers.
  qvStdioStreamFileImpl impl;
  impl.Open(dir.Name("v"), qvFileMode::ReadBinary());
  qvTransparentStreamTransformer bottom(&impl);
  qvSubfileTransformer window(4);
  // Must come before Initialize, as the window begins where the implementation stands at that
  // moment. It covers bytes 20 to 23, so a read of eight returns four.
  impl.SetPosition(qvFilePosition(20, qvFilePosition::kStart));
  window.Initialize(&bottom);
  qvAbstractedStream layer(window);
  EXPECT_EQ(layer.Read(static_cast<void*>(buf), 8u), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_TRUE(layer.AtEof());
  layer.SetPosition(qvFilePosition(2, qvFilePosition::kStart));
  EXPECT_EQ(layer.Position(), qvFilePosition(2, qvFilePosition::kStart));
  window.Finalize();
  impl.Close();
}

}  // namespace

// The layer a structured file's stream sits on owns its implementation: taking it down
// closes the file (its bytes are there) and deletes it (LeakSanitizer would tell).
TEST(QvStreamTransformer, StructLayerOwnsItsImplementation) {
  LayerScratch dir;
  dir.Put("whole", Digits(4));
  // Nothing in the test deletes this object; ownership passes to the layer pushed below, and the
  // pointer must not be used after PopTransformer.
  auto* inner = new qvStdioStreamFileImpl();
  inner->Open(dir.Name("inner"), qvFileMode::WriteBinary());
  qvStreamFile s;
  s.Open(dir.Name("whole"), qvFileMode(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent));
  s.PushTransformer(qvTransparentStructStreamTransformer(inner));
  s.Write(static_cast<const void*>("abc"), 3u);
  s.PopTransformer();
  EXPECT_EQ(dir.Bytes("inner"), "abc");
  EXPECT_EQ(dir.Bytes("whole"), "0123");
}
