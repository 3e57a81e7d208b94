// OLE objects: the two command forms, the data lines and sub-streams that carry the bytes.
#include "lib/data/data_ole.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"
#include "lib/data/data_blob.h"
#include "lib/data/data_stream.h"
#include "lib/data/data_words.h"
#include "lib/data/foreign_words.h"
#include "lib/platform/environment.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/struct_file.h"

namespace {

constexpr double kHundredthMmToUnits = 72000.0 / 2540.0;
constexpr double kUnitsToHundredthMm = 2540.0 / 72000.0;
// 256 * 1048576 = 268435456 bytes, the limit when the preference supplies no other.
constexpr int32_t kDefaultMaxOleSize = 256 << 20;
constexpr uint32_t kInlineGrowth = 10240;

// Shared by all objects in the process and atomic, so that two saves running at once never draw
// the same number for a stream name.
std::atomic<uint32_t> g_nextStream{0};

[[noreturn]] void BadData() { QvExThrow(qvDataMsg::kOleDataMismatch); }

// v hundredths of a millimetre in units of 1/72 000 inch, rounded half up.
int32_t FromHundredthMm(int32_t v) {
  const double units = std::trunc(v * kHundredthMmToUnits + 0.5);
  // Tested while still a double, because converting a value outside the int32_t range is
  // undefined. As an example in range, 10 becomes 283 units, and ToHundredthMm turns 283 back into
  // 10.
  if (units > INT32_MAX || units < INT32_MIN) BadData();
  return static_cast<int32_t>(units);
}

int32_t ToHundredthMm(const qvUnitSpan& span) {
  return static_cast<int32_t>(std::trunc(span.ValueAsUnit(qvUnitSpan::UnitInch) * kUnitsToHundredthMm + 0.5));
}

}  // namespace

qvDataOle::qvDataOle(const qvRegObj&) { qvObj::Register(this); }

int32_t qvDataOle::MaxOleSize() { return qvEnvironment::DefaultPrefNum(qvDataMsg::kMaxOleSizePref, kDefaultMaxOleSize); }

qvDataOle& qvDataOle::operator=(const qvDataOle& o) {
  // Without this test a self-assignment would reach the blob reset in CopyFields and lose the
  // object's own bytes.
  if (this == &o) return *this;
  qvDataForeignNode::operator=(o);
  CopyFields(o);
  return *this;
}

void qvDataOle::CopyFields(const qvDataOle& o) {
  width_ = o.width_, height_ = o.height_, x_ = o.x_, y_ = o.y_;
  link_ = o.link_;
  iconFile_ = o.iconFile_, linkFile_ = o.linkFile_, label_ = o.label_;
  aspect_ = o.aspect_;
  iconIndex_ = o.iconIndex_;
  streamName_ = o.streamName_;
  // Each object owns its blob, so the bytes are duplicated, not shared. A source without a blob
  // leaves this one without; a source blob of size 0 is not locked, but a new empty blob is still
  // made.
  blob_.reset();
  if (!o.blob_) return;
  const uint32_t size = qvDataBlobSize(o.blob_.get());
  const void* bytes = size ? o.blob_->Lock() : nullptr;
  blob_ = qvDataNewBlob(size, bytes);
  if (size) o.blob_->Unlock();
}

qvDataNode* qvDataOle::CmdOle(qvDataStreamFile& stream, const qvString& word) {
  using qvForeignLine::Number;
  using qvForeignLine::Word;
  auto ole = std::make_unique<qvDataOle>();
  ole->qvDataObj::DataApplication(stream.DataApplication());
  ole->link_ = word == qvDataWords::OleLinked();
  const std::vector<qvString> words = qvForeignLine::Words(stream);
  // The keyword stays in the list here, so the numbers of the second form start at index 1.
  const int second = Word(words, 0) == qvDataWords::SecondForm();
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Edges of the second form are taken in the default unit; only an embedded object of the first
  // form switches to 1/72 000 inch below.
  qvUnitSpan::UnitCode unit = qvUnitSpan::DefaultUnits();
  if (second) {
    ole->Format(kDataFormatSecond);
    left = Number(words, 1), top = Number(words, 2), right = Number(words, 3), bottom = Number(words, 4);
    ole->aspect_ = static_cast<DrawAspect>(Number(words, 5));
  } else {
    ole->Format(kDataFormatFirst);
    ole->aspect_ = static_cast<DrawAspect>(Number(words, 0));
    if (ole->link_) {
      ole->linkFile_ = Word(words, 1);
      if (ole->aspect_ == kAspectContent) {
        // The icon's file, index and label: on the command line, or on the line after it.
        std::vector<qvString> icon(words.begin() + std::min<size_t>(words.size(), 2), words.end());
        // Output puts only the aspect and the linked file on the command line and SaveOleData
        // writes the icon details on the next, so objects written by this class are read this way.
        if (icon.empty()) {
          qvString lines;
          stream.ReadToNextCommand(lines, 0);
          uint32_t at = 0;
          qvString w;
          while (lines.GetToken(qvString(qvString::WhiteSpace()), w, at)) icon.push_back(w);
        }
        ole->iconFile_ = Word(icon, 0);
        ole->iconIndex_ = Number(icon, 1);
        ole->label_ = Word(icon, 2);
      }
    } else {
      // Hundredths of a millimetre, kept in units of 1/72 000 inch.
      right = FromHundredthMm(Number(words, 1));
      bottom = FromHundredthMm(Number(words, 2));
      unit = qvUnitSpan::UnitInch;
    }
  }
  // Called only now because it depends on the link flag and the format set above.
  ole->LoadOleData(stream);
  // The second form gives edges, the object keeps sizes: left 100 and right 350 make a width of
  // 250. The subtraction is done in 64 bits because edges of -2000000000 and 2000000000 lie
  // 4000000000 apart, which is then refused.
  const int64_t width = int64_t{right} - left, height = int64_t{bottom} - top;
  if (width > INT32_MAX || width < INT32_MIN || height > INT32_MAX || height < INT32_MIN) BadData();
  ole->x_ = qvUnitSpan(unit, left);
  ole->y_ = qvUnitSpan(unit, top);
  ole->width_ = qvUnitSpan(unit, static_cast<int32_t>(width));
  ole->height_ = qvUnitSpan(unit, static_cast<int32_t>(height));
  return ole.release();
}

void qvDataOle::LoadOleData(qvDataStreamFile& stream) {
  qvStructuredFile* container = qvDataStreamContainer(stream);
  const qvString word = stream.ReadNextCmd();
  // The bytes lie in a sub-stream only if the file is a compound document and the object is not of
  // the first format; otherwise they follow as encoded text lines.
  const int inStream = container && Format() != kDataFormatFirst;
  const qvString& expected = inStream ? qvDataWords::Blob() : qvDataWords::OleData();
  if (!(word == expected)) {
    // A linked object of the first form carries no data lines.
    if (link_ && Format() == kDataFormatFirst) {
      // The command read ahead belongs to whatever follows this object, so it is put back for the
      // next reader. An empty word means there is no command to return.
      if (!word.IsEmpty()) stream.UnReadCmd();
      blob_.reset();
      return;
    }
    BadData();
  }
  const std::vector<qvString> words = qvForeignLine::Words(stream);
  if (inStream) {
    streamName_ = qvForeignLine::Word(words, 0);
    qvDataSubStream sub(*container, streamName_, qvFileMode::ReadBinary());
    int32_t n = 0;
    sub.File().ReadNum(&n);
    int64_t size = n;
    // A count of 0 announces that the real size follows in four bytes, which is how SaveOleData
    // writes it; any other count is itself the size.
    if (n == 0) {
      uint32_t four = 0;
      sub.File() >> four;
      size = four;
    }
    // The size is compared with what is left in the sub-stream before any bytes are read, so a
    // damaged count ends in the mismatch message.
    if (size < 0 || size > INT32_MAX || size > sub.Remaining()) BadData();
    blob_ = qvDataReadBlob(sub.File(), static_cast<int32_t>(size));
    sub.Close();
    return;
  }
  streamName_ = qvString(u"");
  const int32_t size = qvForeignLine::Number(words, 0);
  // The stated size is checked against the limit before the blob is allocated.
  if (size < 0 || size > MaxOleSize()) BadData();
  qvString text;
  stream.ReadToNextCommand(text, kInlineGrowth);
  std::unique_ptr<qvBlob> blob = qvDataNewBlob(static_cast<uint32_t>(size));
  int32_t got = 0;
  if (size > 0) {
    char* out = static_cast<char*>(blob->Lock());
    try {
      qvEncodedString(text, size).GetBinary(size, out, &got);
    } catch (...) {
      // The lock is not released by leaving the scope, so a decoding failure has to unlock the
      // blob before it goes on to the caller.
      blob->Unlock();
      throw;
    }
    blob->Unlock();
  } else if (!text.IsEmpty()) {
    // A size of 0 allows no data text; -1 can never equal the size, so the check below refuses it.
    // Size 0 without text passes and gives an empty blob.
    got = -1;
  }
  if (got != size) BadData();
  // Assigned only after the count agrees, so a failed load in this form leaves the blob held
  // before in place.
  blob_ = std::move(blob);
}

void qvDataOle::Output(qvDataStreamFile& stream, qvDataFileType type) const {
  // An object in a tree can be written only as type 2. One without a parent may take the other
  // types, provided its format includes the first form.
  if (Parent() && type != kDataFileExplicit) QvExThrow(qvDataMsg::kNotInDataSet);
  UpdateFromApp();
  const qvDataFormat f = Format();
  qvDataFormat form = kDataFormatFirst;
  if (type == kDataFileExplicit) {
    if (f == kDataFormatSecond || f == kDataFormatBoth) form = kDataFormatSecond;
  } else if (f != kDataFormatFirst && f != kDataFormatBoth) {
    QvExThrow(qvDataMsg::kNotInDataSet);
  }
  using qvForeignLine::Text;
  const qvString blank(u" ");
  qvString line = (link_ ? qvDataWords::OleLinked() : qvDataWords::OleEmbedded()) + blank;
  if (form == kDataFormatSecond) {
    const int64_t left = x_.Value(), top = y_.Value();
    line += qvDataWords::SecondForm() + blank + Text(left) + blank + Text(top) + blank;
    // Right and bottom are rebuilt from position plus size, the reverse of CmdOle: 100 + 250 gives
    // 350. Each size is converted to the unit of its position first, so that both terms agree.
    line += Text(left + width_.ValueAsUnit(x_.Units())) + blank + Text(top + height_.ValueAsUnit(y_.Units())) + blank;
  }
  line += Text(aspect_) + blank;
  if (form == kDataFormatFirst) {
    if (link_) line += linkFile_;
    else line += Text(ToHundredthMm(width_)) + blank + Text(ToHundredthMm(height_));
  }
  stream.WriteCommandName(line);
  stream.WriteNL(blank);
  SaveOleData(stream, form);
}

void qvDataOle::SaveOleData(qvDataStreamFile& stream, qvDataFormat form) const {
  using qvForeignLine::Text;
  // No data command is written in this case, and LoadOleData accepts its absence for exactly this
  // pairing of link and first format.
  if (link_ && form == kDataFormatFirst) {
    stream.WriteNL(iconFile_ + qvString(u" ") + Text(iconIndex_) + qvString(u" ") + label_);
    return;
  }
  const uint32_t size = qvDataBlobSize(blob_.get());
  qvStructuredFile* container = qvDataStreamContainer(stream);
  if (container && Format() != kDataFormatFirst) {
    stream.WriteCommandName(qvDataWords::Blob() + qvString(u" "));
    const qvString name = qvString(u"OleObject_") + Text(g_nextStream.fetch_add(1));
    stream.WriteNL(name);
    qvDataSubStream sub(*container, name, qvFileMode::WriteBinary());
    // The 0 tells LoadOleData to take the size from the four bytes after it, so these two writes
    // must stay together and in this order.
    sub.File().WriteNum(int32_t{0});
    sub.File() << size;
    qvDataWriteBlob(sub.File(), blob_.get());
    sub.Close();
    // Recorded after the sub-stream is closed, so a write that throws leaves the earlier name.
    streamName_ = name;
    return;
  }
  stream.WriteCommandName(qvDataWords::OleData() + qvString(u" "));
  // This is the number of raw bytes, not the length of the encoded text; LoadOleData compares it
  // with the count it decodes.
  stream.WriteNL(Text(size));
  // An empty object ends here with no data lines, as LoadOleData requires for size 0.
  if (!size) return;
  qvEncodedString encoded;
  const char* bytes = static_cast<const char*>(blob_->Lock());
  try {
    encoded.SetBinary(bytes, static_cast<int32_t>(size));
  } catch (...) {
    blob_->Unlock();
    throw;
  }
  blob_->Unlock();
  // One line for each 80 bytes: each written as a line of its own.
  const qvString& text = encoded.Text();
  uint32_t at = 0;
  qvString one;
  while (text.GetToken(qvString(u"\r\n"), one, at)) stream.WriteNL(one);
}
