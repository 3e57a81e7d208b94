// The display's point searches: the line under a point (or, between and beyond lines, the
// nearest line above or below that can answer) gives the caret index at the point or takes
// a pick.
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_stream.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/text_connect.h"
#include "lib/textlayout/text_scan.h"

int qvTextScanCaret::TryLine(qvTextDispLine& line, const qvCoordPair& point, int isLast) {
  return line.IndexAtX(stream_, point.X(), isLast, candidate_);
}

int qvTextScanCaret::Finish() {
  if (result_) *result_ = candidate_;
  return 1;
}

int qvTextScanPick::TryLine(qvTextDispLine& line, const qvCoordPair& point, int isLast) {
  return line.PickAt(stream_, point, hitItem_, isLast, hitPoint_, hitPosn_);
}

int qvTextScanPick::Finish() {
  if (hitItem_ && hitItem_->ItemKind() == qvTextDispItem::DispEmbed && hitItem_->Embed() &&
      hitItem_->Embed()->Pick(hitPoint_, env_)) {
    return 1;
  }
  qvTextStream* s = hitPosn_.Stream();
  return s ? s->Pick(hitPosn_, env_) : 0;
}

// The line containing the point answers at once when it can; otherwise the first line
// above that can answer is compared with the first line below by the signed distance of
// their tops from the point, so a line above wins over one below.
int qvTextDisplay::Scan(const qvCoordPair& point, qvTextScanner& up, qvTextScanner& down) const {
  const unsigned n = LineCount();
  if (n == 0) return 0;
  unsigned i = 0;
  while (i < n && !(lines_[i]->Top() > point.Y())) ++i;
  int upFound = 0, downFound = 0;
  qvUnitSpan dUp, dDown;
  for (unsigned j = i; j-- > 0;) {
    if (!up.TryLine(*lines_[j], point, j + 1 == n)) continue;
    if (j + 1 == i) return up.Finish();
    dUp = lines_[j]->Top() - point.Y();
    upFound = 1;
    break;
  }
  for (unsigned k = i; k < n; ++k) {
    if (!down.TryLine(*lines_[k], point, k + 1 == n)) continue;
    dDown = lines_[k]->Top() - point.Y();
    downFound = 1;
    break;
  }
  if (upFound && downFound) return dUp < dDown ? up.Finish() : down.Finish();
  if (upFound) return up.Finish();
  if (downFound) return down.Finish();
  return 0;
}

int qvTextDisplay::CaretPos(const qvTextStream* s, const qvCoordPair& point, unsigned& index) const {
  qvTextStream* stream = const_cast<qvTextStream*>(s);
  qvTextScanCaret up(stream, &index), down(stream, &index);
  return Scan(point, up, down);
}

qvTextStream* qvTextDisplay::StreamAt(const qvCoordPair& point) const {
  for (const auto& line : lines_) {
    if (point.Y() < line->Top() || point.Y() > line->Bottom()) continue;
    qvTextDispItem* item = nullptr;
    qvCoordPair relative;
    qvTextPosnBase hit;
    if (line->PickAt(stream_, point, item, 1, relative, hit) && hit.Stream()) return hit.Stream();
    break;
  }
  return stream_;
}

int qvTextDisplay::PickEmbed(const qvCoordPair& point, qvGfxEnv* env) const {
  qvTextScanPick up(stream_, env), down(stream_, env);
  return Scan(point, up, down);
}
