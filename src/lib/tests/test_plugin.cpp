// A plug-in as every class library is one: at load it holds the type registry, registers
// a prototype and checks the utility version it was built against.
#include "lib/core/qvobj.h"
#include "lib/platform/startup.h"

namespace {

class PluginObject : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 0x7E01;
  PluginObject() = default;
  explicit PluginObject(const qvRegObj&) { qvObj::Register(this); }
  qvObj* NewInstance() const override { return new PluginObject(); }
  uint16_t Type() const override { return kTypeId; }
  void Deserialize(qvStreamFile*) override {}
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvArchObj::IsDerivedFrom(t); }
};

qvRegistryMgr g_registry;
PluginObject g_prototype(qvRegObj::Sample());
qvVersionChecker g_version(QV_PLUGIN_VERSION, QV_PLUGIN_NAME);

}  // namespace

extern "C" const void* qvTestPluginPrototype() { return &g_prototype; }
