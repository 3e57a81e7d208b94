// Blob nodes and OLE objects: the lines and sub-streams they write (read from outside with
// gsf), what reads back, the binary block, and hostile sizes and data lines.
#include <gtest/gtest.h>

#include <random>

#include "lib/data/tests/data_test_support.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/struct_file.h"

namespace {

// Writes blobs and OLE objects as data text, compound documents, archives and binary blocks, reads
// them back and compares the bytes. The helpers make repeatable input, turn it into hexadecimal
// data lines, and fetch an object's bytes or the first object in a file. Damaged input is run
// inside RaisedIds, and where a test names a message it compares the first id raised. Tests that
// touch files work in a TempDir of their own, and some read the result with gsf or run the qvdata
// tool, so that the layout is not judged by the reading code alone.
std::string RandomBytes(size_t n, unsigned seed) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A line break goes in before byte 80, 160 and so on, never first or last: 200 bytes give
    // lines of 160, 160 and 80 digits.
    if (i && i % 80 == 0) out += '\n';
    // Without the cast, a byte above 0x7F could be negative where char is signed and would index
    // outside digits.
    out += digits[static_cast<unsigned char>(bytes[i]) >> 4];
    out += digits[static_cast<unsigned char>(bytes[i]) & 15];
  }
  return out;
}

std::string BlobBytes(qvBlob* blob) {
  const uint32_t n = qvDataBlobSize(blob);
  // An empty blob is answered before Lock(), so no string is built from its pointer.
  if (!n) return "";
  // The bytes are copied between Lock() and Unlock(), so the result does not depend on the blob
  // staying locked or alive.
  std::string s(static_cast<const char*>(blob->Lock()), n);
  blob->Unlock();
  return s;
}

// sha256sum prints the digest and then a file name; the first 64 characters are the digest alone.
std::string Sha(const std::string& cmd) { return Shell(cmd + " | sha256sum").substr(0, 64); }

// The OLE object of the first field that has one.
qvDataOle* FirstOle(qvDataFile& file) {
  qvDataOle* found = nullptr;
  file.DataSet()->EnumFields(
      [](qvDataFieldNode* f, void* out) {
        auto** slot = static_cast<qvDataOle**>(out);
        // The callback returns 1 after a hit as well, so the test of *slot is what keeps a later
        // object from replacing the first.
        if (!*slot && f->FieldForeignNode() && f->FieldForeignNode()->Type() == qvDataType::kOle)
          *slot = static_cast<qvDataOle*>(f->FieldForeignNode());
        return 1;
      },
      &found);
  // The object still belongs to its field, so callers use it only while file is alive.
  return found;
}

// A data stream inside a new compound document at path, written by write.
template <class F>
void WriteCompound(const std::string& path, F&& write) {
  // The "data" stream lives inside doc, so doc is opened first and closed last. write gets a
  // stream whose File()->Container() leads back to doc, which lets it add sub-streams beside
  // "data".
  qvStructuredFile doc;
  doc.Open(U(path), qvFileMode::WriteBinary());
  qvStreamFile data;
  data.Open(doc, qvString(u"data"), qvFileMode::WriteBinary());
  qvDataStreamFile out(u'^', nullptr, &data);
  write(out);
  data.Close();
  doc.Close();
}

TEST(DataBlob, SubStreamOfACompoundDocument) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::string stream;  // the sub-stream: the size as a signed number, then the bytes
  } cases[] = {
      {"img1", std::string("\x01\x02\x03", 3), std::string("\x03\x01\x02\x03", 4)},
      {"empty", std::string(), std::string("\x00", 1)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = dir.File("blob" + std::to_string(i));
    auto* block = new char[cases[i].bytes.size() + 1];
    std::memcpy(block, cases[i].bytes.data(), cases[i].bytes.size());
    // block is handed to the node and is not freed by the test.
    qvDataBlobCmd node(U(cases[i].name), static_cast<int32_t>(cases[i].bytes.size()), block);
    WriteCompound(path, [&](qvDataStreamFile& out) { node.Output(out, kDataFileExplicit); });
    // The data stream holds only the command line with the name. The bytes are in the sub-stream
    // of that name, which the next check reads.
    EXPECT_EQ(Shell("gsf cat '" + path + "' data"), std::string("^blob ") + cases[i].name + "\r\n") << "case " << i;
    EXPECT_EQ(Shell("gsf cat '" + path + "' " + cases[i].name), cases[i].stream) << "case " << i;

    qvStructuredFile doc;
    doc.Open(U(path), qvFileMode::ReadBinary());
    qvStreamFile data;
    data.Open(doc, qvString(u"data"), qvFileMode::ReadBinary());
    qvDataStreamFile in(u'^', nullptr, &data);
    // ReadNextCmd() takes the command word off the stream first; CmdBlob gets that word and reads
    // on from there.
    const qvString word = in.ReadNextCmd();
    std::unique_ptr<qvDataNode> back(qvDataBlobCmd::CmdBlob(in, word));
    ASSERT_TRUE(back) << "case " << i;
    auto* blob = static_cast<qvDataBlobCmd*>(back.get());
    EXPECT_EQ(S(blob->StreamName()), cases[i].name) << "case " << i;
    // Data() may be null for an empty blob, and a std::string must not be built from a null
    // pointer.
    EXPECT_EQ(std::string(blob->Data() ? blob->Data() : "", static_cast<size_t>(blob->Size())), cases[i].bytes)
        << "case " << i;
    // A copy owns a block of its own.
    qvDataBlobCmd copy(*blob);
    if (blob->Size()) {
      EXPECT_NE(copy.Data(), blob->Data()) << "case " << i;
    }
  }
}

TEST(DataBlob, OutsideACompoundDocumentNothingIsWritten) {
  qvDataBlobCmd node(qvString(u"img"), 0, nullptr);
  qvMemoryStreamFile memory;
  qvDataStreamFile out(u'^', nullptr, &memory);
  // Output raises one message and leaves the stream at length 0, so not even the ^blob line is
  // written when there is no container for the sub-stream.
  EXPECT_EQ(RaisedIds([&] { node.Output(out, kDataFileExplicit); }), std::vector<int>{20490});
  EXPECT_EQ(memory.Length(), 0u);
  qvFixedMemoryStreamFile plain("^blob img\n");
  qvDataStreamFile in(u'^', nullptr, &plain);
  const qvString word = in.ReadNextCmd();
  EXPECT_EQ(qvDataBlobCmd::CmdBlob(in, word), nullptr);
}

TEST(DataBlob, ArchiveRecordReadsBack) {
  qvDataBlobCmd node(qvString(u"pic"), 4, new char[4]{'a', 'b', 'c', 'd'});
  // The node's own name and its stream name are separate values; different texts here show that
  // the archive does not mix them up.
  node.Name(qvString(u"n"));
  qvMemoryStreamFile archive;
  node.Serialize(&archive, 0);
  // Flush() comes before the bytes and the length are taken, so that both cover the whole record.
  archive.Flush();
  qvFixedMemoryStreamFile in(static_cast<const char*>(archive), archive.Length());
  qvDataBlobCmd back;
  back.Deserialize(&in);
  EXPECT_EQ(S(back.Name()), "n");
  EXPECT_EQ(S(back.StreamName()), "pic");
  EXPECT_EQ(std::string(back.Data(), 4), "abcd");
  // A size larger than the record holds is a short read, not an allocation of that size.
  const std::string hostile = std::string("\x06\x00\x03", 3) + "\x01n" + "\x00" + "p\r\n" + "\x8f\xff\xff\x7f\x3f";
  qvFixedMemoryStreamFile bad(hostile.data(), static_cast<uint32_t>(hostile.size()));
  qvDataBlobCmd none;
  // Any message passes here; the test does not fix which one.
  EXPECT_FALSE(RaisedIds([&] { none.Deserialize(&bad); }).empty());
}

TEST(DataOle, FirstFormInlineReadsAndWritesBack) {
  const std::string bytes = RandomBytes(200, 1);
  // The 200 bytes span three data lines of 80, 80 and 40 bytes, so the reader must go on across
  // line ends until the announced size is reached.
  const std::string data = "^field pic\n^oleobject 4 2540 1270\n^oledata 200\n" + Hex(bytes) + "\n^field after\nx\n";
  qvString text = U(data);
  qvDataFile file(text, 0, nullptr);
  qvDataOle* ole = FirstOle(file);
  ASSERT_TRUE(ole);
  EXPECT_EQ(ole->Format(), kDataFormatFirst);
  EXPECT_EQ(ole->Link(), 0);
  EXPECT_EQ(ole->Aspect(), qvDataOle::kAspectIcon);
  // The two sizes on the line are scaled by the same factor: 2540 becomes 72000 and 1270 becomes
  // 36000.
  EXPECT_EQ(ole->Width().ValueAsUnit(qvUnitSpan::UnitInch), 72000);
  EXPECT_EQ(ole->Height().ValueAsUnit(qvUnitSpan::UnitInch), 36000);
  EXPECT_EQ(BlobBytes(ole->Blob()), bytes);
  EXPECT_NE(Rewritten(data, kDataFileExplicit).find("^oleobject 4 2540 1270 \n^oledata 200\n"), std::string::npos);
  // The field after the object is still read.
  EXPECT_NE(Rewritten(data, kDataFileExplicit).find("^field after\nx\n"), std::string::npos);
}

TEST(DataOle, SecondFormAndLinkedObjects) {
  struct Case {
    const char* data;
    const char* written;  // in type 2
    int link;
    qvDataFormat format;
    const char* linkFile;
    const char* iconFile;
  } cases[] = {
      {"^field p\n^oleobject frame 10 20 72010 36020 1\n^oledata 1\n41\n",
       "^oleobject frame 10 20 72010 36020 1  \n^oledata 1\n41\n", 0, kDataFormatSecond, "", ""},
      // A linked object of the first form has an icon line and no data lines.
      {"^field p\n^olelink 1 doc.xls\nicon.ico 3 Sheet\n^field q\nv\n", "^olelink 1 doc.xls \nicon.ico 3 Sheet\n", 1,
       kDataFormatFirst, "doc.xls", "icon.ico"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvString text = U(cases[i].data);
    qvDataFile file(text, 0, nullptr);
    qvDataOle* ole = FirstOle(file);
    ASSERT_TRUE(ole) << "case " << i;
    EXPECT_EQ(ole->Link(), cases[i].link) << "case " << i;
    EXPECT_EQ(ole->Format(), cases[i].format) << "case " << i;
    EXPECT_EQ(S(ole->LinkFile()), cases[i].linkFile) << "case " << i;
    EXPECT_EQ(S(ole->IconFile()), cases[i].iconFile) << "case " << i;
    // The written lines end in blanks that the input lacks, so the output is searched for the
    // expected text instead of being compared with the input. Stability is then checked by writing
    // the output once more.
    const std::string out = Rewritten(cases[i].data, kDataFileExplicit);
    EXPECT_NE(out.find(cases[i].written), std::string::npos) << "case " << i << "\n" << out;
    // What was written reads back to the same text.
    EXPECT_EQ(Rewritten(out, kDataFileExplicit), out) << "case " << i;
  }
  // The linked object keeps the field after it.
  EXPECT_NE(Rewritten(cases[1].data, kDataFileExplicit).find("^field q\nv\n"), std::string::npos);
}

TEST(DataOle, HostileDataLines) {
  struct Case {
    const char* data;
    int message;
  } cases[] = {
      {"^field p\n^oleobject 4 10 10\n^field q\n", 20542},                  // no data line
      {"^field p\n^oleobject 4 10 10\n^oledata 3\n4142\n", 20542},          // fewer bytes than the size
      {"^field p\n^oleobject 4 10 10\n^oledata -1\n", 20542},               // negative
      {"^field p\n^oleobject 4 10 10\n^oledata 2147483647\n41\n", 20542},   // above MaxOleSize
      {"^field p\n^oleobject 4 99999999999\n^oledata 0\n", 20542},           // a width past 32 bits
      {"^field p\n^oleobject 4 10 10\n^oledata 1\nZZ\n", 16777},            // not hexadecimal
      {"^field p\n^oleobject\n", 20542},                                    // truncated line
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvString text = U(cases[i].data);
    // Building the file is all the lambda does, so the messages come from reading the text. For
    // example, ^oledata 3 followed by 4142 supplies two bytes of three and raises 20542.
    const std::vector<int> raised = RaisedIds([&] { qvDataFile file(text, 0, nullptr); });
    if (cases[i].message) {
      // The assertion guards raised[0]: an empty list ends the test instead of being indexed.
      ASSERT_FALSE(raised.empty()) << "case " << i;
      EXPECT_EQ(raised[0], cases[i].message) << "case " << i;
    } else {
      EXPECT_TRUE(raised.empty()) << "case " << i;
    }
  }
}

TEST(DataOle, ThreeMegabytesInASubStream) {
  TempDir dir;
  const std::string bytes = RandomBytes(3u << 20, 7);
  const std::string in = dir.File("in.dat"), doc = dir.File("doc.dat"), back = dir.File("back.dat");
  WriteBytes(in, "^field pic\n^oleobject frame 0 0 72000 36000 4\n^oledata " + std::to_string(bytes.size()) + "\n" +
                     Hex(bytes) + "\n^field after\nx\n");
  WriteBytes(dir.File("raw.bin"), bytes);
  int ok = 0;
  Shell(Tool("qvdata") + " convert '" + in + "' '" + doc + "' --type 2 --structured", &ok);
  ASSERT_TRUE(ok);
  const std::string list = Shell("gsf list '" + doc + "'");
  uint32_t n = 0;
  // The number is taken from the listing, not assumed. "OleObject_" has 10 characters, so the scan
  // starts at the first digit.
  ASSERT_EQ(std::sscanf(list.substr(list.find("OleObject_") + 10).c_str(), "%u", &n), 1) << list;
  const std::string name = "OleObject_" + std::to_string(n);
  // The next field follows the ^blob line directly, which shows that no hexadecimal lines were
  // left in the data stream.
  EXPECT_NE(Shell("gsf cat '" + doc + "' data").find("^blob " + name + "\r\n^field after"), std::string::npos);
  // The sub-stream: a signed 0, the size in 4 bytes little-endian, then the bytes.
  const std::string stream = Shell("gsf cat '" + doc + "' " + name);
  ASSERT_EQ(stream.size(), bytes.size() + 5);
  // 3145728 is 0x00300000, so its four bytes are 00 00 30 00, after the leading 0.
  EXPECT_EQ(stream.substr(0, 5), std::string("\x00\x00\x00\x30\x00", 5));
  // tail counts from 1, so +6 skips the five header bytes. Comparing digests keeps a failure
  // message short, where the streams would print three megabytes.
  EXPECT_EQ(Sha("gsf cat '" + doc + "' " + name + " | tail -c +6"), Sha("cat '" + dir.File("raw.bin") + "'"));
  // The tool prints the format and aspect as plain numbers: form 2 is kDataFormatSecond, and 4 is
  // the last number on the ^oleobject line.
  EXPECT_EQ(Shell(Tool("qvdata") + " ole-list '" + doc + "'"),
            "record 1 pic embedded form 2 aspect 4 size 3145728 stream " + name + "\n");
  // Read back from the compound document and written in-line again: the same bytes.
  Shell(Tool("qvdata") + " convert '" + doc + "' '" + back + "' --type 2", &ok);
  ASSERT_TRUE(ok);
  qvDataFile again(qvFileId(U(back)), nullptr);
  ASSERT_TRUE(FirstOle(again));
  EXPECT_EQ(BlobBytes(FirstOle(again)->Blob()), bytes);
}

TEST(DataOle, SubStreamsNumberedAcrossFiles) {
  TempDir dir;
  std::vector<uint32_t> numbers;
  for (int i = 0; i < 2; ++i) {
    const std::string path = dir.File("doc" + std::to_string(i));
    qvDataOle ole;
    ole.Format(kDataFormatSecond);
    // release() gives the blob to ole, so the test must not delete it.
    ole.Blob(qvDataNewBlob(3, "abc").release());
    WriteCompound(path, [&](qvDataStreamFile& out) { ole.Output(out, kDataFileExplicit); });
    const std::string data = Shell("gsf cat '" + path + "' data");
    uint32_t n = 0;
    // A blank in a scanf format matches any run of white space, line ends included, so this finds
    // the number without checking the exact line end.
    ASSERT_EQ(std::sscanf(data.c_str(), "^oleobject frame 0 0 0 0 4  \r\n^blob OleObject_%u", &n), 1) << data;
    numbers.push_back(n);
    // Output stores the name it chose in the object, so the object and the ^blob line agree
    // afterwards.
    EXPECT_EQ(S(ole.StreamName()), "OleObject_" + std::to_string(n));
  }
  // The second object is in another document and still gets the next number, so the count is not
  // restarted for each file.
  EXPECT_EQ(numbers[1], numbers[0] + 1);
}

// A leading 0 announces a four-byte size after it; any other leading number is itself the size.
// Both 00 03 00 00 00 abc and 03 abc therefore give the three bytes "abc".
TEST(DataOle, SubStreamSizesAreChecked) {
  TempDir dir;
  struct Case {
    std::string stream;
    int message;  // 0: reads the bytes "abc"
  } cases[] = {
      {std::string("\x00\x03\x00\x00\x00" "abc", 8), 0},      // current layout
      {std::string("\x03" "abc", 4), 0},                      // older layout: the size first
      {std::string("\x00\x04\x00\x00\x00" "abc", 8), 20542},  // shorter than its size
      {std::string("\x40" "abc", 4), 20542},                  // negative
      {std::string("\x00\xff\xff\xff\x7f" "abc", 8), 20542},  // 2 GiB in 8 bytes
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = dir.File("doc" + std::to_string(i));
    WriteCompound(path, [&](qvDataStreamFile& out) {
      out.WriteNL(qvString(u"^oleobject frame 0 0 10 10 4"));
      out.WriteNL(qvString(u"^blob S"));
      qvStreamFile sub;
      // The sub-stream is written by hand into the container that holds the data stream, so its
      // header can disagree with its contents.
      sub.Open(*out.File()->Container(), qvString(u"S"), qvFileMode::WriteBinary());
      sub.Write(cases[i].stream.data(), static_cast<uint32_t>(cases[i].stream.size()));
      sub.Close();
    });
    qvStructuredFile doc;
    doc.Open(U(path), qvFileMode::ReadBinary());
    qvStreamFile data;
    data.Open(doc, qvString(u"data"), qvFileMode::ReadBinary());
    qvDataStreamFile in(u'^', nullptr, &data);
    std::unique_ptr<qvDataNode> node;
    // node is declared outside the lambda so that the object outlives it and can be examined
    // below.
    const std::vector<int> raised = RaisedIds([&] {
      const qvString word = in.ReadNextCmd();
      node.reset(qvDataOle::CmdOle(in, word));
    });
    // When reading raised a message node may be null. The cast keeps it null, and the message
    // cases leave the loop before ole is used.
    auto* ole = static_cast<qvDataOle*>(node.get());
    if (cases[i].message) {
      ASSERT_FALSE(raised.empty()) << "case " << i;
      EXPECT_EQ(raised[0], cases[i].message) << "case " << i;
      continue;
    }
    ASSERT_TRUE(raised.empty()) << "case " << i;
    ASSERT_TRUE(ole) << "case " << i;
    EXPECT_EQ(BlobBytes(ole->Blob()), "abc") << "case " << i;
  }
}

TEST(DataOle, BinaryBlockIsSizedFromItsRecord) {
  for (size_t size : {size_t{0}, size_t{1000}, size_t{3u << 20}}) {
    qvDataOle ole;
    ole.Format(kDataFormatFirst);
    ole.Label(qvString(u"label"));
    const std::string bytes = RandomBytes(size, 3);
    if (size) ole.Blob(qvDataNewBlob(static_cast<uint32_t>(size), bytes.data()).release());
    std::unique_ptr<qvBlob> block(ole.GetBinary());
    const std::string b = BlobBytes(block.get());
    // 9 header bytes come first: a 0, then two four-byte numbers at offsets 1 and 5. At least 185
    // record bytes and the data follow.
    ASSERT_GE(b.size(), 9u + 185u + size) << size;
    auto le = [&](size_t at) {
      // Each byte is made unsigned before it is widened; a negative char would otherwise set all
      // the higher bits of the result.
      return uint32_t{static_cast<unsigned char>(b[at])} | uint32_t{static_cast<unsigned char>(b[at + 1])} << 8 |
             uint32_t{static_cast<unsigned char>(b[at + 2])} << 16 | uint32_t{static_cast<unsigned char>(b[at + 3])} << 24;
    };
    EXPECT_EQ(b[0], 0) << size;
    // The total counts the whole block, including the 9 header bytes.
    EXPECT_EQ(le(1), b.size()) << size;
    EXPECT_EQ(le(5), 184u) << size;
    // The data bytes end the block, after the padding of the record.
    EXPECT_EQ(b.substr(b.size() - size), bytes) << size;
    // SetBinary returns a new node, while block stays with its unique_ptr, so each is freed
    // separately.
    std::unique_ptr<qvDataForeignNode> back(qvDataForeignNode::SetBinary(block.get()));
    ASSERT_EQ(back->Type(), qvDataType::kOle) << size;
    auto* copy = static_cast<qvDataOle*>(back.get());
    EXPECT_EQ(BlobBytes(copy->Blob()), bytes) << size;
    EXPECT_EQ(S(copy->Label()), "") << size;  // the label is no part of the record
    EXPECT_EQ(copy->Format(), kDataFormatFirst) << size;
    EXPECT_EQ(copy->ForeignAppObj(), nullptr) << size;
  }
}

TEST(DataOle, HostileBinaryBlocks) {
  struct Case {
    std::string block;
    int message;
  } cases[] = {
      {std::string(), 20551},
      {std::string("\x00\x09\x00\x00\x00\xb8\x00\x00\x00\x02\x16\x50", 12), 20551},  // a page's type id
      {std::string("\x00\x09\x00\x00\x00\xb8\x00\x00\x00", 9), 16651},               // ends inside the record
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::unique_ptr<qvBlob> blob = qvDataNewBlob(static_cast<uint32_t>(cases[i].block.size()), cases[i].block.data());
    // SetBinary's result is deleted at once; should it be null, delete does nothing.
    const std::vector<int> raised = RaisedIds([&] { delete qvDataForeignNode::SetBinary(blob.get()); });
    ASSERT_FALSE(raised.empty()) << "case " << i;
    EXPECT_EQ(raised[0], cases[i].message) << "case " << i;
  }
}

TEST(DataOle, OlderBlockHoldsNoVersionsAndNoPadding) {
  // The older form, built by hand: 0x0E, one byte, then the record without version
  // numbers and without the padding.
  qvMemoryStreamFile body;
  // The three records are nested: the object's holds the foreign node's, which holds the node's.
  // Each inner one must be ended before the fields of the one around it go on, or they would land
  // in the wrong record.
  body.BeginSerialize();
  body.BeginSerialize();  // foreign node record
  body.BeginSerialize();  // node record
  StringFileSave(qvString(u"o"), &body, 0);
  body.WriteNum(int32_t{0});
  body.EndSerialize();
  body.WriteNum(int32_t{kDataFormatSecond});
  body.EndSerialize();
  // Writes 720, 1440, 2160 and 2880, all different, so that a frame value read from the wrong
  // place shows up.
  for (int i = 0; i < 4; ++i) UnitSpanFileSave(qvUnitSpan(qvUnitSpan::UnitInch, 720 * (i + 1)), &body, 0);
  // 1 is read back as Link() and 5 as IconIndex(); the last number, 3, is the length of the data
  // written next.
  for (int32_t n : {1, 4, 5, 0, 3}) body.WriteNum(n);
  body.Write(static_cast<const void*>("xyz"), 3u);
  body.EndSerialize();
  body.Flush();
  // The length is given because the second byte is 0, which would otherwise end the string after
  // one character.
  std::string block("\x0e\x00", 2);
  block += std::string(static_cast<const char*>(body), body.Length());
  std::unique_ptr<qvBlob> older = qvDataNewBlob(static_cast<uint32_t>(block.size()), block.data());
  std::unique_ptr<qvDataForeignNode> back(qvDataForeignNode::SetBinary(older.get()));
  ASSERT_EQ(back->Type(), qvDataType::kOle);
  auto* read = static_cast<qvDataOle*>(back.get());
  EXPECT_EQ(S(read->Name()), "o");
  EXPECT_EQ(read->Format(), kDataFormatSecond);
  EXPECT_EQ(read->Link(), 1);
  EXPECT_EQ(read->IconIndex(), 5);
  // X() is the third of the four values written, 720 * 3.
  EXPECT_EQ(read->X().Value(), 2160);
  EXPECT_EQ(BlobBytes(read->Blob()), "xyz");
}

TEST(DataOle, CopiesOwnTheirBlob) {
  qvDataOle ole;
  ole.Blob(qvDataNewBlob(3, "abc").release());
  qvDataOle copy(ole);
  ASSERT_TRUE(copy.Blob());
  EXPECT_NE(copy.Blob(), ole.Blob());
  // Different blob objects could still share memory, so the data pointers are compared too.
  EXPECT_NE(copy.Blob()->Data(), ole.Blob()->Data());
  EXPECT_EQ(BlobBytes(copy.Blob()), "abc");
  qvDataOle none;
  EXPECT_EQ(qvDataBlobSize(none.Blob()), 0u);
  // An object with no data still makes a block, and reading that block gives size 0.
  std::unique_ptr<qvBlob> block(none.GetBinary());
  std::unique_ptr<qvDataForeignNode> back(qvDataForeignNode::SetBinary(block.get()));
  EXPECT_EQ(qvDataBlobSize(static_cast<qvDataOle*>(back.get())->Blob()), 0u);
}

}  // namespace

namespace {

TEST(DataOle, ArchivedFieldKeepsItsObject) {
  qvString text = U("^field pic\n^oleobject frame 1 2 3 4 1\n^oledata 3\n414243\n^field q\nv\n");
  qvDataFile file(text, 0, nullptr);
  qvMemoryStreamFile archive;
  file.DataSet()->Serialize(&archive, 0);
  // As with the blob archive, everything must be flushed before the bytes are handed to the
  // reading stream.
  archive.Flush();
  qvFixedMemoryStreamFile in(static_cast<const char*>(archive), archive.Length());
  qvDataSet back;
  back.Deserialize(&in);
  // The field is looked up in the restored set, so the object checked below comes from the archive
  // and not from file.
  qvDataFieldNode* pic = back.LookupField(qvString(u"pic"), 1);
  ASSERT_TRUE(pic);
  ASSERT_TRUE(pic->FieldForeignNode());
  ASSERT_EQ(pic->FieldForeignNode()->Type(), qvDataType::kOle);
  auto* ole = static_cast<qvDataOle*>(pic->FieldForeignNode());
  EXPECT_EQ(ole->X().Value(), 1);
  // The four frame numbers are corners, not sizes: in 1 2 3 4 the left edge is 1 and the height is
  // 4 - 2 = 2.
  EXPECT_EQ(ole->Height().Value(), 2);
  EXPECT_EQ(ole->Aspect(), qvDataOle::kAspectContent);
  EXPECT_EQ(BlobBytes(ole->Blob()), "ABC");
}

}  // namespace
