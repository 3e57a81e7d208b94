// Model factories: the root element a factory recognises, the generic model it builds,
// and the base that knows no options.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivofactory.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/node_names.h"

// Leaves messenger_ null; getMessenger fills it when first asked.
KivoModelFactoryImpl::KivoModelFactoryImpl(const qvString& className, const qvString& rootName, const qvString& shortCut)
    : className_(className), rootName_(rootName), shortCut_(shortCut) {}

KivoModelFactoryImpl::KivoModelFactoryImpl(const qvString& className, const qvString& rootName, const qvString& shortCut,
                                           const qvMessenger& messenger)
    : className_(className), rootName_(rootName), shortCut_(shortCut), messenger_(messenger) {}

// The messenger is left out on purpose of the copy's state: the copy starts with a null one and
// obtains its own in getMessenger.
KivoModelFactoryImpl::KivoModelFactoryImpl(const KivoModelFactoryImpl& other)
    : qvObjImpl(other), className_(other.className_), rootName_(other.rootName_), shortCut_(other.shortCut_) {}

// Only the three names are assigned; this factory keeps the messenger it already has.
KivoModelFactoryImpl& KivoModelFactoryImpl::operator=(const KivoModelFactoryImpl& other) {
  className_ = other.className_;
  rootName_ = other.rootName_;
  shortCut_ = other.shortCut_;
  return *this;
}

KivoModelFactoryImpl::~KivoModelFactoryImpl() = default;

qvMessenger KivoModelFactoryImpl::getMessenger() const {
  // Stored on first use, so later calls and the models built by newModel are given the same
  // messenger.
  if (messenger_.isNull()) messenger_ = qvMessenger();
  return qvMessenger(messenger_);
}

int KivoModelFactoryImpl::isRootNode(const qvDomNode& node) const {
  return !node.isNull() && KivoSameName(node.getNodeName(), rootName_);
}

int KivoModelFactoryImpl::isRootName(const qvString& text) const { return KivoSameName(text, rootName_); }

// Does not compare the node with rootName_, so ask isRootNode first. The result is a bare new
// object that the caller must take over.
KivoModelImpl* KivoModelFactoryImpl::newModel(KivoNode& parent, qvDomNode& node) {
  return new KivoModelImpl(parent.nodeImpl(), node, className_, rootName_, shortCut_, getMessenger());
}

// Refuses each name alike; the value and the last argument are ignored.
void KivoModelFactoryImpl::setOption(const qvString& name, const qvString&, int) {
  throw qvExFull(qvFormatPos(KivoMsg::kNoSuchOption, name));
}

KivoModelFactory::KivoModelFactory() { Kivo::init(); }

KivoModelFactory::KivoModelFactory(const qvObjWrap& object) {
  Kivo::init();
  // Null is answered before the type check, so a null wrapper gives a null factory instead of
  // kWrongObjectKind.
  if (object.isNull()) return;
  if (!object.IsDerivedFrom(KivoModelFactoryImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
  qvObjWrap::operator=(object);
}

KivoModelFactory::KivoModelFactory(const qvString&, const qvString&, const qvString&) {
  Kivo::init();
  QvExThrow(KivoMsg::kNotSupported);
}

// The implementation exists before this runs, so names from Kivo passed to it must already be
// filled; this constructor does not run Kivo::init.
KivoModelFactory::KivoModelFactory(KivoModelFactoryImpl* impl) : qvObjWrap(impl) {}
