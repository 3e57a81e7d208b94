// The base64+gzip transformers against gzip and base64 as oracles, the writer's line and
// block layout, and the reader's errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/core/encodings.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/tests/storage_test_support.h"
#include "lib/platform/memory_stream.h"

namespace {

using storagetest::ReadFile;
using storagetest::Scratch;
using storagetest::Shell;
using storagetest::WriteFile;



// Runs text through a qvBase64GZipRead pushed on a memory stream and collects what comes out. The
// 1000-byte block is smaller than the documents used here, so decoding has to carry on correctly
// across many Read calls. A Read of 0 is the regular end; damage has to arrive as an exception,
// which passes through to the caller.
std::string Decoded(const std::string& text) {
  qvFixedMemoryStreamFile in(text.data(), static_cast<uint32_t>(text.size()));
  in.PushTransformer(qvBase64GZipRead());
  std::string out;
  char block[1000];
  for (uint32_t got; (got = in.Read(block, sizeof block)) > 0;) out.append(block, got);
  return out;
}

// The text is taken only after PopTransformer, since the gzip trailer depends on all the bytes and
// cannot be written before the writer knows that no more will come.
std::string Encoded(const std::string& bytes) {
  qvMemoryStreamFile out;
  out.PushTransformer(qvBase64GZipWrite());
  out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  out.PopTransformer();
  return std::string(static_cast<const char*>(out), out.Length());
}

// Splits at LF without keeping it. A final LF adds no empty entry, but an empty line in the middle
// does: "a\n\nb" gives "a", "" and "b". A last line without LF is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// The first four cases vary only the line layout around the same gzip data. The last holds no gzip
// at all, and the reader must then hand on the decoded base64 bytes unchanged.
TEST(Base64GZipRead, DecodesWhatGzipAndBase64Wrote) {
  Scratch dir;
  const std::string doc = dir.path("doc.xml");
  WriteFile(doc, storagetest::SampleDocument(3000));
  const struct {
    const char* name;
    const char* encode;
  } cases[] = {
      {"lines of 76", "gzip -c DOC | base64 -w 76"},
      {"one line", "gzip -c DOC | base64 -w 0"},
      {"CR LF line ends", "gzip -c DOC | base64 -w 76 | sed 's/$/\\r/'"},
      {"lines of 300", "gzip -c DOC | base64 -w 300"},
      {"base64 of data that is not gzip", "base64 -w 76 DOC"},
  };
  for (const auto& c : cases) {
    std::string command = c.encode;
    command.replace(command.find("DOC"), 3, doc);
    const std::string text = dir.path("in.b64"), out = dir.path("out.xml");
    ASSERT_EQ(Shell(command + " > " + text), 0) << c.name;
    // The probe exits with 1 when the reader raises an error, so a refusal stops the test here,
    // while wrong output shows up in the cmp below.
    ASSERT_EQ(Shell(storagetest::kProbe + " b64gz-decode " + text + " " + out), 0) << c.name;
    EXPECT_EQ(Shell("cmp -s " + doc + " " + out), 0) << c.name;
  }
}

TEST(Base64GZipWrite, GzipAndBase64ReadWhatItWrote) {
  Scratch dir;
  const std::string doc = dir.path("doc.xml"), text = dir.path("doc.b64"), back = dir.path("back.xml");
  for (size_t records : {size_t{0}, size_t{1}, size_t{5000}}) {
    WriteFile(doc, storagetest::SampleDocument(records));
    ASSERT_EQ(Shell(storagetest::kProbe + " b64gz-encode " + doc + " " + text), 0);
    // A pipeline's status is that of its last command, so this is gzip's verdict on the check
    // value and length; the next line compares the contents.
    EXPECT_EQ(Shell("base64 -d " + text + " | gzip -t"), 0) << records;
    EXPECT_EQ(Shell("base64 -d " + text + " | gzip -dc | cmp -s - " + doc), 0) << records;
    ASSERT_EQ(Shell(storagetest::kProbe + " b64gz-decode " + text + " " + back), 0);
    EXPECT_EQ(Shell("cmp -s " + doc + " " + back), 0) << records;
  }
}

// Random bytes do not compress, so the length that gives a payload of a whole number of
// blocks is found by trying lengths near it.
std::string TextOfPayload(uint32_t payload) {
  // Gzip's header and trailer alone take 18 bytes, and incompressible input gains a little more
  // from deflate, so the input sought is somewhat shorter than the payload.
  for (uint32_t n = payload - 40; n < payload; ++n) {
    const std::string text = Encoded(storagetest::RandomBytes(n, 11));
    uint32_t bytes = 0;
    std::vector<unsigned char> decoded(Base64DecodeLength(static_cast<uint32_t>(text.size())) + 3);
    std::string plain;
    for (const std::string& line : Lines(text)) plain += line;
    // Blocks end in fill, so each is decoded on its own.
    uint32_t total = 0;
    for (size_t at = 0; at < plain.size();) {
      size_t end = plain.find_first_not_of('=', plain.find('=', at));
      if (plain.find('=', at) == std::string::npos) end = plain.size();
      // The count goes in as the buffer's capacity and comes back as the bytes decoded, so it has
      // to be set again for each block.
      bytes = static_cast<uint32_t>(decoded.size());
      Base64Decode(decoded.data(), bytes, plain.data() + at, static_cast<uint32_t>(end - at));
      total += bytes;
      at = end;
    }
    if (total == payload) return text;
  }
  // An empty result means that no length tried gave the payload; the caller asserts against it.
  return {};
}

TEST(Base64GZipWrite, WholeBlocksGiveLinesOf76EndingInFill) {
  const struct {
    uint32_t payload;
    size_t lines;
  } cases[] = {{1024, 18}, {2048, 36}};
  for (const auto& c : cases) {
    const std::string text = TextOfPayload(c.payload);
    ASSERT_FALSE(text.empty()) << c.payload;
    EXPECT_EQ(text.back(), '\n') << c.payload;
    // When a block fills its last line exactly, the line end due at 76 characters and the one due
    // at the block's end must not both be written.
    EXPECT_EQ(text.find("\n\n"), std::string::npos) << c.payload;
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), c.lines) << c.payload;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), 76u) << c.payload << " line " << i;
      const bool blockEnd = (i + 1) % 18 == 0;
      EXPECT_EQ(lines[i].ends_with("=="), blockEnd) << c.payload << " line " << i;
    }
  }
}

// Gzip records the name of its input file in the header, so the reader also meets that optional
// field here.
std::string GzipOf(const std::string& bytes) {
  Scratch dir;
  WriteFile(dir.path("in"), bytes);
  Shell("gzip -c " + dir.path("in") + " > " + dir.path("in.gz"));
  return ReadFile(dir.path("in.gz"));
}

// Base64 text contains no NUL, so building the string from a plain character pointer loses
// nothing.
std::string Base64Of(const std::string& bytes) {
  return std::string(static_cast<const char*>(Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), 1)));
}

TEST(Base64GZipRead, DamagedInputIsAnErrorNotAnEarlyEnd) {
  const std::string gz = GzipOf(storagetest::SampleDocument(2000));
  std::string badCheck = gz;
  // The last eight bytes of a gzip file are a four-byte CRC and a four-byte length, so the sixth
  // from the end lies in the CRC. XOR with a nonzero value is certain to change it.
  badCheck[badCheck.size() - 6] = static_cast<char>(badCheck[badCheck.size() - 6] ^ 0x55);
  const struct {
    const char* name;
    std::string text;
    uint16_t id;
  } cases[] = {
      {"truncated payload", Base64Of(gz.substr(0, gz.size() / 2)), kivosvc::kGzipFailed},
      {"trailer missing", Base64Of(gz.substr(0, gz.size() - 8)), kivosvc::kGzipFailed},
      {"bad check value", Base64Of(badCheck), kivosvc::kGzipFailed},
      {"character outside the alphabet", "H4sIAAAA*AAAAA\n", kivosvc::kBase64Damaged},
  };
  // In the "trailer missing" case the compressed data itself is complete, so the error must come
  // even though the whole document could already be inflated.
  for (const auto& c : cases) EXPECT_EQ(storagetest::RaisedId([&] { Decoded(c.text); }), c.id) << c.name;
}

// 4 MiB of zeros compress to a few kilobytes, so the limit has to count inflated bytes, not input.
// At 1 MiB the read must fail, and at 8 MiB the same text must decode whole.
TEST(Base64GZipRead, InflationStopsAtTheLimit) {
  const std::string zeros(4u << 20, '\0');
  const std::string text = Base64Of(GzipOf(zeros));
  // The limit is static and shared by all readers in the process, so the value found here is put
  // back at the end for later tests.
  const uint64_t before = qvBase64GZipRead::MaxInflated();
  qvBase64GZipRead::MaxInflated(1u << 20);
  EXPECT_EQ(storagetest::RaisedId([&] { Decoded(text); }), kivosvc::kInflatedTooLarge);
  qvBase64GZipRead::MaxInflated(8u << 20);
  EXPECT_EQ(Decoded(text), zeros);
  qvBase64GZipRead::MaxInflated(before);
}

TEST(Base64GZipRead, RewindsToReadAgain) {
  const std::string doc = storagetest::SampleDocument(500);
  const std::string text = Base64Of(GzipOf(doc));
  qvFixedMemoryStreamFile in(text.data(), static_cast<uint32_t>(text.size()));
  in.PushTransformer(qvBase64GZipRead());
  std::string first(doc.size(), '\0'), again(100, '\0');
  ASSERT_EQ(in.Read(first.data(), static_cast<uint32_t>(first.size())), doc.size());
  // The position counts decoded bytes, not base64 characters. Going back to 10 after reading to
  // the end makes the reader produce the document's bytes 10 to 109 again.
  in.Position(qvFilePosition(10, qvFilePosition::kStart));
  ASSERT_EQ(in.Read(again.data(), 100), 100u);
  EXPECT_EQ(first, doc);
  EXPECT_EQ(again, doc.substr(10, 100));
}

}  // namespace

namespace {

// The temporary gzip files go where TMPDIR says; they must be gone once the transformer is,
// whether it finished or failed.
class TempDirectoryAt {
 public:
  explicit TempDirectoryAt(const std::string& dir) {
    // The value is copied before setenv, which may invalidate the pointer from getenv. had_ tells
    // an unset variable from one set to an empty value.
    if (const char* t = std::getenv("TMPDIR")) previous_ = t, had_ = true;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TempDirectoryAt() {
    if (had_) {
      setenv("TMPDIR", previous_.c_str(), 1);
    } else {
      // A variable that was not set before must be removed again, not left behind empty.
      unsetenv("TMPDIR");
    }
  }

 private:
  std::string previous_;
  bool had_ = false;
};

TEST(Base64GZipTransformers, LeaveNoTemporaryFileBehind) {
  Scratch dir;
  const std::string temp = dir.path("tmp");
  std::filesystem::create_directories(temp);
  // Declared after dir, so TMPDIR is restored before the scratch directory goes.
  TempDirectoryAt at(temp);
  const std::string doc = storagetest::SampleDocument(300);
  const std::string text = Encoded(doc);
  // An id of 0 stands for no error raised. The truncated text is cut just after a line end, and 76
  // characters are 19 whole base64 groups, so the base64 stays valid and the failure comes from
  // gzip.
  const struct {
    const char* name;
    std::string input;
    uint16_t id;
  } cases[] = {
      {"decoded whole", text, 0},
      {"damaged base64", text.substr(0, 100) + "*", kivosvc::kBase64Damaged},
      {"truncated gzip", text.substr(0, text.find('\n', text.size() / 2) + 1), kivosvc::kGzipFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(storagetest::RaisedId([&] { Decoded(c.input); }), c.id) << c.name;
    // Decoded has returned or thrown by now, so its stream and transformer are destroyed; after an
    // error only the unwinding can have removed the file.
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << c.name;
  }
  {
    // A reader in use holds its file; taking it down removes it.
    qvFixedMemoryStreamFile in(text.data(), static_cast<uint32_t>(text.size()));
    in.PushTransformer(qvBase64GZipRead());
    // No Read has happened yet: the reader has its file from the moment it is pushed.
    EXPECT_FALSE(std::filesystem::is_empty(temp));
    in.PopTransformer();
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }
  {
    // This writer is never popped, so destroying the stream alone has to remove its file.
    qvMemoryStreamFile out;
    out.PushTransformer(qvBase64GZipWrite());
    out.Write(doc.data(), static_cast<uint32_t>(doc.size()));
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp));
}

}  // namespace
