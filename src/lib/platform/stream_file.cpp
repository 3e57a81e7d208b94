// qvStreamFile: opening and closing, the transformer stack, the buffers and positions.
//
// Reading mode: bytes come from the input buffer, which holds count bytes read at
// position start, index the next one handed out. Writing mode: bytes collect in the output
// buffer until it holds 1000. Changing modes writes out the output buffer (a read sees
// every byte written before it) or puts the layer below at the logical position.
#include "lib/platform/stream_file.h"

#include <algorithm>
#include <cstring>

#include "lib/platform/stream_impl.h"
#include "lib/platform/stream_transformer.h"
#include "lib/platform/struct_file.h"

namespace {

constexpr uint16_t kReadOnWriteStream = 16646;
constexpr uint16_t kWriteOnReadStream = 16647;
constexpr uint16_t kNotOpen = 16656;
constexpr uint16_t kPositionTooLarge = 16645;
constexpr uint16_t kWideText = 16661;

}  // namespace

qvStreamFile::qvStreamFile() { CharConverter(qvCharConverter::Default()); }

qvStreamFile::~qvStreamFile() {
  try {
    inRecords_.clear();
    if (!reading_ && IsOpen()) FlushOutBuffering();
    if (IsOpen()) Close();
  } catch (const qvException&) {
  }
}

qvStreamFileTransformer& qvStreamFile::Top() const {
  if (transformers_.empty()) QvExThrow(kNotOpen);
  return *transformers_.back();
}

void qvStreamFile::DoOpen(const qvString& name, const qvFileMode& mode) {
  eof_ = 0;
  if (wide_ && mode.Access() != qvFileMode::kRead && mode.Type() == qvFileMode::kText) Error(kWideText, &name, nullptr);
  auto impl = std::make_unique<qvStdioStreamFileImpl>();
  impl->Open(name, mode);
  StartOver(std::move(impl));
}

void qvStreamFile::DoOpen(qvStructuredFile& container, const qvString& name, const qvFileMode& mode) {
  eof_ = 0;
  container.OpenStream(name, mode, *this);
}

// A freshly opened implementation at the bottom of an empty stack, the buffers empty.
void qvStreamFile::StartOver(std::unique_ptr<qvStreamFileImpl> impl) {
  impl_ = std::move(impl);
  reading_ = 1;
  inIndex_ = inCount_ = 0;
  out_.clear();
  outEnd_ = 0;
  PushTransformer(qvTransparentStreamTransformer(impl_.get()));
}

void qvStreamFile::Attach(const qvStreamVariant& handle, const qvString& name, const qvFileMode& mode) {
  if (IsOpen()) Close();
  eof_ = 0;
  std::unique_ptr<qvStreamFileImpl> impl(NewStreamFileImplForKind(handle.HandleType()));
  if (!impl || !impl->Attach(handle, name, mode)) QvExThrow(kNotOpen);
  Attached(name, mode);
  StartOver(std::move(impl));
}

qvStreamVariant qvStreamFile::Detach() {
  std::exception_ptr first = TakeDown();
  qvStreamVariant handle;
  if (impl_) {
    impl_->Detach(handle);
    impl_.reset();
  }
  Detached();
  if (first) std::rethrow_exception(first);
  return handle;
}

// What is buffered goes out, then every layer from the top down; the first error is kept
// for the caller.
std::exception_ptr qvStreamFile::TakeDown() {
  std::exception_ptr first;
  try {
    if (IsOpen()) FlushBuffer();
  } catch (...) {
    first = std::current_exception();
  }
  eof_ = 0;
  while (!transformers_.empty()) {
    std::unique_ptr<qvStreamFileTransformer> top = std::move(transformers_.back());
    transformers_.pop_back();
    try {
      top->Finalize();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  out_.clear();
  outEnd_ = 0;
  outStack_.clear();
  fixups_.clear();
  inRecords_.clear();
  serializing_ = applying_ = fixing_ = 0;
  inIndex_ = inCount_ = 0;
  return first;
}

// The first error of a layer or of writing out goes on once every layer is gone.
void qvStreamFile::DoClose() {
  std::exception_ptr first = TakeDown();
  if (impl_) {
    try {
      impl_->Close();
    } catch (const qvException&) {
    }
    impl_.reset();
  }
  if (first) std::rethrow_exception(first);
}

void qvStreamFile::PushTransformer(const qvStreamFileTransformer& t) {
  if (!transformers_.empty()) FlushBuffer();
  std::unique_ptr<qvStreamFileTransformer> layer(t.Clone());
  layer->Initialize(transformers_.empty() ? nullptr : transformers_.back().get());
  transformers_.push_back(std::move(layer));
}

void qvStreamFile::PopTransformer() {
  FlushBuffer();
  std::unique_ptr<qvStreamFileTransformer> top = std::move(transformers_.back());
  transformers_.pop_back();
  top->Finalize();
}

// The layer below has read ahead to start + count; any other logical place, the start of
// the buffer included, is set on it.
void qvStreamFile::FixPosition() {
  if (reading_ && inCount_ > 0 && inIndex_ != inCount_)
    Top().SetPosition(qvFilePosition(inStart_ + static_cast<int32_t>(inIndex_), qvFilePosition::kStart));
}

void qvStreamFile::FlushBufferQuickly() {
  if (!reading_ && !out_.empty() && !fixing_ && (!serializing_ || applying_)) {
    if (!CanWrite()) Error(kWriteOnReadStream, 1, nullptr);
    // Emptied first: a failed write is not repeated by the close that follows. The two
    // buffers trade places, so that neither is allocated again for the next bytes (a
    // record's larger buffer is given back).
    flushing_.swap(out_);
    out_.clear();
    outEnd_ = 0;
    Top().Write(flushing_.data(), static_cast<uint32_t>(flushing_.size()));
    if (flushing_.capacity() > kBufferSize) std::vector<unsigned char>().swap(flushing_);
    else flushing_.clear();
  }
  inIndex_ = inCount_ = 0;
}

void qvStreamFile::FlushBuffer() {
  FixPosition();
  FlushBufferQuickly();
}

void qvStreamFile::Flush() {
  FlushBuffer();
  Top().Flush();
}

void qvStreamFile::ChangeSize(const qvFilePosition& size) {
  Top();
  if (!CanWrite()) Error(kWriteOnReadStream, 1, nullptr);
  FlushBuffer();
  eof_ = 0;
  Top().ChangeSize(size);
}

qvFilePosition qvStreamFile::Position() {
  Top();
  if (reading_ && inCount_ > 0) return qvFilePosition(inStart_ + static_cast<int32_t>(inIndex_), qvFilePosition::kStart);
  FlushBuffer();
  return Top().GetPosition();
}

void qvStreamFile::Position(const qvFilePosition& to) {
  Top();
  eof_ = 0;
  if (reading_ && inCount_ > 0 && to.GetBase() == qvFilePosition::kStart && to.GetOffset() >= inStart_ &&
      int64_t{to.GetOffset()} < int64_t{inStart_} + inCount_) {
    inIndex_ = static_cast<uint32_t>(to.GetOffset() - inStart_);
    return;
  }
  FlushBufferQuickly();
  Top().SetPosition(to);
}

uint32_t qvStreamFile::Read(void* to, uint32_t n) {
  qvStreamFileTransformer& top = Top();
  if (!reading_) {
    FlushOutBuffering();
    FlushBufferQuickly();
    reading_ = 1;
  }
  // Text is read unbuffered, whatever the access: a stream in memory is written and read
  // back as text.
  if (OpenFileMode().Type() == qvFileMode::kText) {
    const uint32_t got = top.Read(to, n);
    eof_ = got < n;
    return got;
  }
  auto* dst = static_cast<unsigned char*>(to);
  uint32_t done = 0;
  while (done < n) {
    if (inIndex_ >= inCount_) {
      if (!CanRead()) Error(kReadOnWriteStream, 1, nullptr);
      // The buffer never reaches past what a position can name.
      inStart_ = top.GetPosition().GetOffset();
      const uint32_t room = static_cast<uint32_t>(std::min<int64_t>(kBufferSize, int64_t{INT32_MAX} - inStart_));
      if (room == 0) QvExThrow(kPositionTooLarge);
      inCount_ = top.Read(in_, room);
      inIndex_ = 0;
      if (inCount_ == 0) break;
    }
    const uint32_t piece = std::min(n - done, inCount_ - inIndex_);
    std::memcpy(dst + done, in_ + inIndex_, piece);
    inIndex_ += piece;
    done += piece;
  }
  eof_ = done < n;
  return done;
}

void qvStreamFile::Write(const void* from, uint32_t n) {
  Top();
  if (reading_) {
    FlushBuffer();
    reading_ = 0;
  }
  const auto* src = static_cast<const unsigned char*>(from);
  if (serializing_ || fixing_) {
    // A record's buffer grows in whole steps of 1000 bytes and stays below 2 GiB; it at
    // least doubles, so a record of many small nested ones is not copied once per step.
    const size_t need = outEnd_ + n;
    if (need > INT32_MAX) throw qvExMemory();
    if (need > out_.capacity()) {
      const size_t steps = (need + kBufferSize - 1) / kBufferSize * kBufferSize;
      out_.reserve(std::min<size_t>(std::max(steps, 2 * out_.capacity()), size_t{INT32_MAX}));
    }
    if (need > out_.size()) out_.resize(need);
    std::memcpy(out_.data() + outEnd_, src, n);
    outEnd_ = need;
    return;
  }
  if (out_.capacity() == 0) out_.reserve(kBufferSize);
  // A wide stream starts with its byte-order mark unless the data brings one.
  if (wide_ && out_.empty() && Top().GetPosition().GetOffset() == 0 &&
      !(n >= 2 && ((src[0] == 0xFE && src[1] == 0xFF) || (src[0] == 0xFF && src[1] == 0xFE)))) {
    const unsigned char mark[2] = {static_cast<unsigned char>(byteOrder_ == 1 ? 0xFF : 0xFE),
                                   static_cast<unsigned char>(byteOrder_ == 1 ? 0xFE : 0xFF)};
    out_.insert(out_.end(), mark, mark + 2);
    outEnd_ = out_.size();
  }
  while (n > 0) {
    const uint32_t piece = std::min<uint32_t>(n, kBufferSize - static_cast<uint32_t>(std::min<size_t>(out_.size(), kBufferSize)));
    out_.insert(out_.end(), src, src + piece);
    outEnd_ = out_.size();
    src += piece;
    n -= piece;
    if (out_.size() >= kBufferSize) FlushBufferQuickly();
  }
}

void qvStreamFile::CharConverter(const qvCharConverter* c) {
  eEndianType order = qvUnmarked;
  const int wide = qvCharConverter::IsUTF16CodePage(c->CodePageNum(), &order);
  if (wide && IsOpen() && CanWrite() && OpenFileMode().Type() == qvFileMode::kText) Error(kWideText, 1, nullptr);
  wide_ = wide;
  byteOrder_ = !wide ? 2 : order == qvBigEndian ? 0 : order == qvLittleEndian ? 1 : 2;
  converter_.reset(c->Clone(c->CodePage()));
  asciiSame_ = -1;
  ++converterGeneration_;
}
