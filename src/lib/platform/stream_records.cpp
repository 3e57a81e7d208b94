// qvStreamFile: archive records.
//
//   record   = length (unsigned variable-length number), then length bytes of content
//   content  = any writes, nested records included; an object's first field is its version
//   position = a record of 9 bytes: 01, offset (4 bytes), base (4 bytes), least significant
//              byte first: 09 01 oo oo oo oo bb bb bb bb
//
// Writing: BeginSerialize stacks the current buffer and starts an empty one; EndSerialize
// writes the length and the content into the parent. Nothing reaches the stream until the
// outermost record ends; then the fix-ups (positions of things written later in the same
// record) are written over their placeholders and the whole buffer goes out.
// Reading: each BeginDeserialize remembers where its record ends, EndDeserialize goes there.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "lib/platform/stream_file.h"

namespace {

constexpr uint16_t kRecordsTooDeep = 16649;
constexpr uint32_t kMaxInputDepth = 1000;
constexpr uint16_t kPositionPastLimit = 16645;
constexpr uint16_t kCountPastRecord = 16670;

}  // namespace

void qvStreamFile::BeginSerialize() {
  if (reading_) {
    if (IsOpen()) FlushBuffer();
    reading_ = 0;
  }
  outStack_.push_back(std::move(out_));
  out_ = {};
  outEnd_ = 0;
  serializing_ = 1;
}

void qvStreamFile::EndSerialize() {
  const size_t depth = outStack_.size();
  if (depth < 1) return;
  std::vector<unsigned char> content = std::move(out_);
  out_ = std::move(outStack_.back());
  outStack_.pop_back();
  outEnd_ = out_.size();
  WriteNum(static_cast<uint32_t>(content.size()));
  if (!applying_) {
    // Offsets inside the ended record now count from its parent's buffer.
    for (auto& f : fixups_) {
      if (f->valueLevel > static_cast<int>(depth) - 1) {
        --f->valueLevel;
        f->valueOffset += static_cast<int32_t>(outEnd_);
      }
      if (f->placeLevel > static_cast<int>(depth) - 1) {
        --f->placeLevel;
        f->placeOffset += static_cast<int32_t>(outEnd_);
      }
    }
  }
  if (!content.empty()) Write(static_cast<const void*>(content.data()), static_cast<uint32_t>(content.size()));
  if (depth == 1 && !applying_) {
    applying_ = 1;
    try {
      ApplyFixups();
      FlushBuffer();
    } catch (...) {
      applying_ = serializing_ = fixing_ = 0;
      throw;
    }
    applying_ = serializing_ = 0;
  }
}

// Each placeholder becomes the position record of its value: the buffer is written where
// the stream stands now, so base + the value's offset is the value's stream position.
void qvStreamFile::ApplyFixups() {
  fixing_ = 1;
  if (!fixups_.empty()) {
    const int64_t base = Position().GetOffset();
    for (size_t i = fixups_.size(); i-- > 0;) {
      const FileOffset& f = *fixups_[i];
      if (f.valueLevel != 0 || f.placeLevel != 0 || f.placeOffset < 0 || size_t(f.placeOffset) + 10 > out_.size()) continue;
      const int64_t at = base + f.valueOffset;
      if (at > INT32_MAX) QvExThrow(kPositionPastLimit);
      const auto v = static_cast<uint32_t>(at);
      const unsigned char record[10] = {9, 1, static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24),
                                        0, 0, 0, 0};
      std::memcpy(out_.data() + f.placeOffset, record, sizeof record);
    }
    fixups_.clear();
  }
  fixing_ = 0;
}

void qvStreamFile::FlushOutBuffering() {
  while (!outStack_.empty()) EndSerialize();
}

void qvStreamFile::ClearOutBuffering() {
  if (!outStack_.empty()) {
    out_ = std::move(outStack_.front());
    outStack_.clear();
  }
  out_.clear();
  outEnd_ = 0;
  serializing_ = 0;
}

void qvStreamFile::BeginDeserialize() {
  if (!recordReading_) return;
  if (!inRecords_.empty() && inRecords_.back().skipBegin > 0) {
    --inRecords_.back().skipBegin;
    return;
  }
  if (inRecords_.size() >= kMaxInputDepth) QvExThrow(kRecordsTooDeep);
  uint32_t length = 0;
  ReadNum(&length);
  inRecords_.push_back({length, Position().GetOffset(), 0, 0});
}

void qvStreamFile::EndDeserialize() {
  if (!recordReading_ || inRecords_.empty()) return;
  if (inRecords_.back().skipEnd > 0) {
    --inRecords_.back().skipEnd;
    return;
  }
  const InRecord r = inRecords_.back();
  inRecords_.pop_back();
  const int64_t end = int64_t{r.start} + r.length;
  Position(qvFilePosition(static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX)), qvFilePosition::kStart));
}

void qvStreamFile::CheckRecordCount(uint32_t count, uint32_t minBytes) {
  if (count == 0) return;
  const int64_t here = Position().GetOffset();
  int64_t left = INT64_MAX;
  if (recordReading_ && !inRecords_.empty()) left = int64_t{inRecords_.back().start} + inRecords_.back().length - here;
  // The end of the data, where the stream can seek there and back.
  try {
    Position(qvFilePosition(0, qvFilePosition::kEnd));
    const int64_t end = Position().GetOffset();
    Position(qvFilePosition(static_cast<int32_t>(here), qvFilePosition::kStart));
    left = std::min(left, end - here);
  } catch (const qvExFull&) {
    Position(qvFilePosition(static_cast<int32_t>(here), qvFilePosition::kStart));
  }
  if (left < 0 || int64_t{count} * (minBytes ? minBytes : 1) > left) QvExThrow(kCountPastRecord);
}

void qvStreamFile::PushInCount(uint32_t n) {
  if (!recordReading_ || inRecords_.empty()) return;
  inRecords_.back().skipBegin = inRecords_.back().skipEnd = n;
}

void* qvStreamFile::Fixup() {
  fixups_.push_back(std::make_unique<FileOffset>());
  return fixups_.back().get();
}

void qvStreamFile::AddFixup(void* f) {
  if (!f) return;
  auto* o = static_cast<FileOffset*>(f);
  o->placeLevel = static_cast<int16_t>(outStack_.size());
  o->placeOffset = static_cast<int32_t>(outEnd_);
}

void qvStreamFile::FixupValue(void* f) {
  if (!f) return;
  auto* o = static_cast<FileOffset*>(f);
  o->valueLevel = static_cast<int16_t>(outStack_.size());
  o->valueOffset = static_cast<int32_t>(outEnd_);
}

void qvFilePosition::Serialize(qvStreamFile* s, unsigned long) const {
  s->BeginSerialize();
  s->WriteNum(uint32_t{1});
  *s << offset_ << static_cast<int32_t>(base_);
  s->EndSerialize();
}

void qvFilePosition::Deserialize(qvStreamFile* s) {
  s->BeginDeserialize();
  uint32_t version = 0;
  s->ReadNum(&version);
  int32_t base = 0;
  *s >> offset_ >> base;
  base_ = base == kCurrent ? kCurrent : base == kEnd ? kEnd : kStart;
  s->EndDeserialize();
}
