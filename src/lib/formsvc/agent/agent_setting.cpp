#include "lib/formsvc/agent/agent_setting.h"

#include "lib/forms/kivonodelist.h"
#include "lib/forms/proto.h"
#include "lib/forms/text_node.h"

KivoNode KivoAgentChild(const KivoNode& node, const qvString& name) {
  // Links never form a cycle (the prototype layer refuses one), but a chain is walked at
  // most as deep as any file could sensibly nest.
  KivoNode at = node;
  for (int hops = 0; !at.isNull() && hops < 64; ++hops) {
    const KivoNode child = at.resolve(name);
    if (!child.isNull()) return child;
    if (!at.IsDerivedFrom(KivoProtoableNodeImpl::kTypeId)) break;
    const KivoProtoableNode user(at);
    if (!user.hasByRefProto()) break;
    at = user.getByRefProto();
  }
  return KivoNode();
}

qvString KivoAgentSoleText(const KivoNode& value) {
  qvString text;
  text.SetNull(1);
  if (value.isNull()) return text;
  const KivoNodeList children = value.getNodes();
  if (children.length() != 1) return text;
  const KivoNode child = children.item(1);
  if (!child.isNull() && child.IsDerivedFrom(KivoTextNodeImpl::kTypeId)) text = KivoTextNode(child).getValue();
  return text;
}
