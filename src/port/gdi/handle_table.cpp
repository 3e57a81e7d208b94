/*
 * Hands out handles for shared objects kept in a vector of slots, and tells live handles from
 * stale ones. Lookups go through SlotOf, which callers enter with the mutex already held. Freeing
 * a slot bumps its generation and puts its index on the free list, from which Add takes before it
 * grows the vector. Two counts per slot, selections and holds, decide whether Remove refuses,
 * frees at once or leaves the freeing to the last Release or Unhold.
 */
#include "port/gdi/handle_table.h"

namespace port::gdi {

namespace {
constexpr uint32_t kSlotBits = 22;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
// 512 generations, so the highest, 511, shifted by 22 is 0x7FC00000 and bit 31 stays clear.
constexpr uint32_t kGenerations = 1u << (31 - kSlotBits);  // bit 31 is the stock objects'
}  // namespace

uint32_t NearestMono(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF), b = static_cast<int>(rgb & 0xFF);
  const int toBlack = r * r + g * g + b * b;
  const int toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
  // A tie goes to white. Grey 127 gives 48387 to black against 49152 to white, so black; grey 128
  // gives the reverse, so white.
  return toWhite <= toBlack ? 0xFFFFFFu : 0u;
}

uint32_t Bitmap::At(int32_t x, int32_t y) const {
  const uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] & 0xFFFFFF;
  return bitsPixel == 1 ? NearestMono(p) : p;
}

HandleTable& HandleTable::Get() {
  static HandleTable* table = new HandleTable();  // outlives every static that may hold a handle
  return *table;
}

const HandleTable::Slot* HandleTable::SlotOf(uint32_t handle) const {
  if (handle == 0 || (handle & 0x80000000u) != 0) return nullptr;
  // Slot bits of 0 wrap to 0xFFFFFFFF here, which the size check below turns away.
  const uint32_t index = (handle & kSlotMask) - 1;
  if (index >= slots_.size()) return nullptr;
  const Slot& s = slots_[index];
  if (s.kind == HandleKind::kNone || s.generation != handle >> kSlotBits) return nullptr;
  return &s;
}

uint32_t HandleTable::Add(HandleKind kind, std::shared_ptr<void> object) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    // The last index is kSlotMask - 1, so index + 1 still fits the 22 slot bits.
    if (slots_.size() >= kSlotMask) return 0;
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.kind = kind;
  s.selected = s.held = 0;
  s.removed = false;
  s.object = std::move(object);
  ++live_;
  return s.generation << kSlotBits | (index + 1);
}

std::shared_ptr<void> HandleTable::Find(uint32_t handle, HandleKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Slot* s = SlotOf(handle);
  return s != nullptr && s->kind == kind ? s->object : nullptr;
}

HandleKind HandleTable::KindOf(uint32_t handle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Slot* s = SlotOf(handle);
  return s == nullptr ? HandleKind::kNone : s->kind;
}

void HandleTable::FreeLocked(uint32_t handle, std::shared_ptr<void>& gone) {
  Slot& s = slots_[(handle & kSlotMask) - 1];
  gone = std::move(s.object);
  s.kind = HandleKind::kNone;
  // Outdates the handle just freed: slot 0 goes from 0x00000001 to 0x00400001, and after
  // generation 511 back to 0.
  s.generation = (s.generation + 1) % kGenerations;
  free_.push_back((handle & kSlotMask) - 1);
  --live_;
}

bool HandleTable::Remove(uint32_t handle, HandleKind kind) {
  std::shared_ptr<void> gone;  // destroyed after the lock is given back
  std::lock_guard<std::mutex> lock(mutex_);
  const Slot* s = SlotOf(handle);
  if (s == nullptr || s->kind != kind || s->selected > 0) return false;
  // The slot keeps its kind and generation, so Find still returns the object until the holds end.
  if (s->held > 0) const_cast<Slot*>(s)->removed = true;
  else FreeLocked(handle, gone);
  return true;
}

void HandleTable::EndIfLetGoLocked(uint32_t handle, std::shared_ptr<void>& gone) {
  const Slot* s = SlotOf(handle);
  if (s != nullptr && s->removed && s->selected == 0 && s->held == 0) FreeLocked(handle, gone);
}

void HandleTable::Drop(uint32_t handle) {
  std::shared_ptr<void> gone;
  std::lock_guard<std::mutex> lock(mutex_);
  // Holds are ignored as well; a later Release or Unhold of this handle fails the generation check
  // and does nothing.
  if (SlotOf(handle) != nullptr) FreeLocked(handle, gone);
}

void HandleTable::Count(uint32_t handle, int Slot::*count, int by) {
  std::shared_ptr<void> gone;  // destroyed after the lock is given back
  std::lock_guard<std::mutex> lock(mutex_);
  auto* s = const_cast<Slot*>(SlotOf(handle));
  // An unmatched Release or Unhold leaves the count at 0.
  if (s == nullptr || s->*count + by < 0) return;
  s->*count += by;
  EndIfLetGoLocked(handle, gone);
}

void HandleTable::Retain(uint32_t handle) { Count(handle, &Slot::selected, 1); }
void HandleTable::Release(uint32_t handle) { Count(handle, &Slot::selected, -1); }
void HandleTable::Hold(uint32_t handle) { Count(handle, &Slot::held, 1); }
void HandleTable::Unhold(uint32_t handle) { Count(handle, &Slot::held, -1); }

int HandleTable::Selections(uint32_t handle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Slot* s = SlotOf(handle);
  return s == nullptr ? 0 : s->selected;
}

std::size_t HandleTable::Live() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

std::vector<uint32_t> HandleTable::Handles(HandleKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint32_t> out;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].kind == kind) out.push_back(slots_[i].generation << kSlotBits | static_cast<uint32_t>(i + 1));
  return out;
}

}  // namespace port::gdi
