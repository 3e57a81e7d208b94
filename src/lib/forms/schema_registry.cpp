// The schema registry base: a class table keyed on the full address of the class name's
// character block (only vocabulary names and their copies are found) and a default table
// ordered by name without regard to case. Both are sorted; lookups are binary searches and
// take no lock, because a registry is built complete under the schema mutex before anyone
// can read it.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivoschema.h"
#include "lib/forms/node_message_ids.h"
#include "lib/platform/mutex.h"

namespace {

qvMsMutex g_schemaMutex;

uintptr_t blockKey(const qvString& name) { return static_cast<uintptr_t>(name.HashCode()); }

}  // namespace

qvMutex* KivoSchema::getKivoSchemaMutex() { return &g_schemaMutex; }

KivoObject KivoSchema::newInstance(KivoObject& prototype, KivoModelImpl* model, qvDomNode& node) {
  return prototype.getInstance(model, node);
}

void KivoSchema::addClass(const qvString& className, const KivoNodeSchema& schema) {
  const uintptr_t key = blockKey(className);
  uint32_t at = classes_.Count();
  // After every entry of an equal key: the first one added stays the one found.
  uint32_t lo = 0, hi = classes_.Count();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (classes_[mid].key <= key) lo = mid + 1;
    else hi = mid;
  }
  at = lo;
  classes_.InsertAt(at, ClassEntry{key, &schema});
}

void KivoSchema::addDefault(const qvString& name, const KivoAttribute& value) {
  uint32_t lo = 0, hi = defaults_.Count();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (defaults_[mid].name.CompareNoCase(name) <= 0) lo = mid + 1;
    else hi = mid;
  }
  DefaultEntry entry;
  entry.name = name;
  entry.value = value;
  defaults_.InsertAt(lo, entry);
}

const KivoNodeSchema& KivoSchema::private_getNodeSchema(const qvString& className) const {
  const uintptr_t key = blockKey(className);
  uint32_t lo = 0, hi = classes_.Count();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (classes_[mid].key < key) lo = mid + 1;
    else hi = mid;
  }
  if (key != 0 && lo < classes_.Count() && classes_[lo].key == key && classes_[lo].schema) return *classes_[lo].schema;
  throw qvExFull(qvFormatPos(KivoMsg::kNoSchema, qvString(u" (") + className + qvString(u")")));
}

const KivoSchema::DefaultEntry* KivoSchema::findDefault(const qvString& name) const {
  uint32_t lo = 0, hi = defaults_.Count();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (defaults_[mid].name.CompareNoCase(name) < 0) lo = mid + 1;
    else hi = mid;
  }
  if (lo < defaults_.Count() && defaults_[lo].name.CompareNoCase(name) == 0) return &defaults_[lo];
  return nullptr;
}

KivoAttribute KivoSchema::private_newAttribute(const qvString& name, const qvString& text) const {
  const DefaultEntry* e = findDefault(name);
  if (e && !e->value.isNull()) return e->value.newAttribute(text);
  throw qvExFull(qvFormatPos(KivoMsg::kNoDefault, qvString(u" (") + name + qvString(u"=") + text + qvString(u")")));
}

KivoAttribute KivoSchema::private_defaultAttribute(const qvString& name) const {
  const DefaultEntry* e = findDefault(name);
  if (e) return e->value;
  throw qvExFull(qvFormatPos(KivoMsg::kNoDefault, qvString(u" (") + name + qvString(u")")));
}

void KivoSchema::initSchema() {
  qvAcquireMutex hold(&g_schemaMutex);
  // The shared defaults, made once per process: every node reading a default gets a
  // handle on the same value.
  static const KivoString kSRGB(qvString(u"SRGB")), kBlack(qvString(u"0,0,0")),
      kTypeface(qvString(u"Microsoft Sans Serif")), kUtf8(qvString(u"utf8")), kEmpty(qvString::EmptyString());
  static const KivoMeasurement kZero(qvString(u"0pt")), kTen(qvString(u"10pt"));
  static const KivoInt kMinusOne(-1);
  const struct {
    const qvString& name;
    const KivoAttribute& value;
  } defaults[] = {
      {Kivo::cSpaceTag(), kSRGB},
      {Kivo::valueTag(), kBlack},
      {Kivo::typefaceTag(), kTypeface},
      {Kivo::nameTag(), kEmpty},
      {Kivo::useTag(), kEmpty},
      {Kivo::memberOfTag(), kEmpty},
      {Kivo::hrefTag(), kEmpty},
      {Kivo::textNodeTag(), kEmpty},
      {Kivo::richTextNodeTag(), kEmpty},
      {Kivo::sourceTag(), kEmpty},
      {Kivo::ascentTag(), kZero},
      {Kivo::defaultCharWidthTag(), kZero},
      {Kivo::descentTag(), kZero},
      {Kivo::lineHeightTag(), kZero},
      {Kivo::widthTag(), kZero},
      {Kivo::startCharTag(), kMinusOne},
      {Kivo::endCharTag(), kMinusOne},
      {Kivo::sizeTag(), kTen},
      {Kivo::selectTag(), KivoSelectEnum::IMPLICITLINK},
      {Kivo::lineThroughTag(), KivoBool::False},
      {Kivo::pitchTag(), KivoPitchEnum::FIXED},
      {Kivo::scalableTag(), KivoBool::False},
      {Kivo::useTypeTag(), KivoUseTypeEnum::BYVAL},
      {Kivo::textEncodingTag(), kUtf8},
  };
  for (const auto& d : defaults) addDefault(d.name, d.value);
  addClass(Kivo::charWidthTag(), getKivoCharWidthSchema());
  addClass(Kivo::fillTag(), getKivoFillSchema());
  addClass(Kivo::fontTag(), getKivoFontSchema());
  addClass(Kivo::fontFileTag(), getKivoFontFileSchema());
  addClass(Kivo::linkTag(), getKivoLinkSchema());
  addClass(Kivo::metricsTag(), getKivoMetricsSchema());
  addClass(Kivo::textNodeTag(), getKivoTextNodeSchema());
  addClass(Kivo::richTextNodeTag(), getKivoRichTextNodeSchema());
}
