// The messenger of a model: the one its factory hands over, or one of its own.
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivomodel.h"

KivoModelImpl::KivoModelImpl(KivoNodeImpl* parent, const qvDomNode& node, const qvString& className,
                             const qvString& name, const qvString& shortCut, const qvMessenger& messenger)
    : KivoNodeImpl(parent, node, nullptr), className_(className), shortCut_(shortCut), messenger_(messenger) {
  init(name);
}

qvMessenger KivoModelImpl::getMessenger() const {
  if (messenger_.isNull()) const_cast<qvObjWrap&>(messenger_) = qvMessenger();
  return qvMessenger(messenger_);
}
