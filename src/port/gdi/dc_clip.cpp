// The clip region of a device context: rectangles in device pixels (right and bottom
// excluded) that the drawing calls are clipped to. Regions are kept as a list of
// rectangles, which may overlap after a union; intersections and differences are taken
// rectangle by rectangle. The state saves and restores with the rest of the context's.
#include <algorithm>
#include <cmath>

#include "port/gdi/dc_state.h"

namespace port::gdi {

namespace {

// What an exclusion without a clip region starts from: everything a device can address.
constexpr int32_t kEverywhere = 1 << 30;

bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

Rect Intersection(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// a without b: up to four pieces (above, below, left, right of b).
void Subtract(const Rect& a, const Rect& b, std::vector<Rect>& out) {
  const Rect i = Intersection(a, b);
  if (Empty(i)) {
    out.push_back(a);
    return;
  }
  const Rect pieces[] = {{a.left, a.top, a.right, i.top},
                         {a.left, i.bottom, a.right, a.bottom},
                         {a.left, i.top, i.left, i.bottom},
                         {i.right, i.top, a.right, i.bottom}};
  for (const Rect& p : pieces)
    if (!Empty(p)) out.push_back(p);
}

std::vector<Rect> Minus(const std::vector<Rect>& region, std::span<const Rect> rects) {
  std::vector<Rect> left = region;
  for (const Rect& b : rects) {
    std::vector<Rect> next;
    for (const Rect& a : left) Subtract(a, b, next);
    left = std::move(next);
  }
  return left;
}

std::vector<Rect> Within(const std::vector<Rect>& region, std::span<const Rect> rects) {
  std::vector<Rect> out;
  for (const Rect& a : region)
    for (const Rect& b : rects)
      if (const Rect i = Intersection(a, b); !Empty(i)) out.push_back(i);
  return out;
}

int Kind(const std::optional<std::vector<Rect>>& clip) {
  if (!clip) return kRegionSimple;  // the whole surface
  return clip->empty() ? kRegionNull : clip->size() == 1 ? kRegionSimple : kRegionComplex;
}

// A rectangle as given (either corner first) without its empty ones.
std::vector<Rect> Normal(std::span<const Rect> rects) {
  std::vector<Rect> out;
  for (const Rect& r : rects) {
    const Rect n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
    if (!Empty(n)) out.push_back(n);
  }
  return out;
}

int32_t Clamp(double v) {
  return static_cast<int32_t>(std::clamp(std::round(v), -static_cast<double>(kEverywhere), static_cast<double>(kEverywhere)));
}

// The device rectangle of a logical one: the bounds of its four mapped corners.
bool DeviceRect(const DeviceContext::Internals& in, int32_t l, int32_t t, int32_t r, int32_t b, Rect& out) {
  const Affine m = in.LogicalToDevice();
  double xs[4], ys[4];
  const double cx[4] = {static_cast<double>(l), static_cast<double>(r), static_cast<double>(l), static_cast<double>(r)};
  const double cy[4] = {static_cast<double>(t), static_cast<double>(t), static_cast<double>(b), static_cast<double>(b)};
  for (int k = 0; k < 4; ++k) {
    m.Apply(cx[k], cy[k], xs[k], ys[k]);
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) return false;
  }
  out = {Clamp(*std::min_element(xs, xs + 4)), Clamp(*std::min_element(ys, ys + 4)),
         Clamp(*std::max_element(xs, xs + 4)), Clamp(*std::max_element(ys, ys + 4))};
  return true;
}

}  // namespace

int DeviceContext::IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Rect d;
  if (!DeviceRect(*in_, left, top, right, bottom, d)) return Fail(kErrInvalidArgument, "clip rectangle"), kRegionError;
  const std::vector<Rect> r = Normal({&d, 1});
  auto& clip = in_->state.clip;
  clip = clip ? Within(*clip, r) : r;
  in_->sink->IntersectClipRect({left, top, right, bottom});
  return Kind(clip);
}

int DeviceContext::ExcludeClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Rect d;
  if (!DeviceRect(*in_, left, top, right, bottom, d)) return Fail(kErrInvalidArgument, "clip rectangle"), kRegionError;
  auto& clip = in_->state.clip;
  const std::vector<Rect> all = {{-kEverywhere, -kEverywhere, kEverywhere, kEverywhere}};
  clip = Minus(clip ? *clip : all, Normal({&d, 1}));
  in_->sink->ExcludeClipRect({left, top, right, bottom});
  return Kind(clip);
}

int DeviceContext::OffsetClipRgn(int32_t dx, int32_t dy) {
  // A logical distance in device pixels: the map's scale, no origin.
  const double sx = std::round(dx * in_->ScaleX()), sy = std::round(dy * in_->ScaleY());
  if (!std::isfinite(sx) || !std::isfinite(sy) || std::abs(sx) > kEverywhere || std::abs(sy) > kEverywhere)
    return Fail(kErrInvalidArgument, "clip offset"), kRegionError;
  auto& clip = in_->state.clip;
  if (clip)
    for (Rect& r : *clip) {
      r = {Clamp(r.left + sx), Clamp(r.top + sy), Clamp(r.right + sx), Clamp(r.bottom + sy)};
    }
  in_->sink->OffsetClipRgn({dx, dy});
  return Kind(clip);
}

bool CombineRegion(std::optional<std::vector<Rect>>& clip, std::span<const Rect> rects, int mode) {
  const std::vector<Rect> r = Normal(rects);
  const std::vector<Rect> all = {{-kEverywhere, -kEverywhere, kEverywhere, kEverywhere}};
  switch (mode) {
    case kRgnCopy:
      if (rects.empty()) clip.reset();
      else clip = r;
      break;
    case kRgnAnd: clip = clip ? Within(*clip, r) : r; break;
    case kRgnOr:
      if (clip) clip->insert(clip->end(), r.begin(), r.end());
      break;
    case kRgnDiff: clip = Minus(clip ? *clip : all, r); break;
    case kRgnXor: {
      std::vector<Rect> a = clip ? *clip : all;
      std::vector<Rect> out = Minus(a, r);
      const std::vector<Rect> b = Minus(r, a);
      out.insert(out.end(), b.begin(), b.end());
      clip = std::move(out);
      break;
    }
    default: return false;
  }
  return true;
}

int DeviceContext::SelectClipRects(std::span<const Rect> rects, int mode) {
  auto& clip = in_->state.clip;
  if (!CombineRegion(clip, rects, mode)) return Fail(kErrInvalidArgument, "region mode"), kRegionError;
  in_->sink->SelectClipRects(rects, mode);
  return Kind(clip);
}

bool DeviceContext::GetClipRects(std::vector<Rect>& rects) const {
  if (!in_->state.clip) return false;
  rects = *in_->state.clip;
  return true;
}

}  // namespace port::gdi
