// KivoModelLoader: a load driven by a configuration section. The section's containers are
// handled first, depth first and in order, each as a section of its own; then a section
// whose name is the root name of one of the model's factories hands its values to that
// factory and to the storage:
//
// | setting | effect |
// |---|---|
// | `uri` | the data file: it becomes the storage's file name and, when the stream is not open yet, is loaded |
// | `xsl` (a value), `xsl.uri` | the stylesheet the data runs through first |
// | `xsl.debug.uri` | the XSLT-debug file of that transformation |
// | `incrementalLoad` | the storage's option of that name |
// | `excludeNS` | joined by blanks, the factory's option of that name |
// | any other value | the factory's option of that name |
//
// Values with an empty text are passed over. A section that uses its prototype by
// reference holds only what it changes: the settings it does not hold itself are read
// from the prototype (and from that one's prototype, and so on). A section that uses its
// prototype by value holds copies, and its own children are all there is.
#include <cstddef>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/node_names.h"
#include "lib/forms/proto.h"
#include "lib/forms/text_node.h"
#include "lib/formsvc/storage/kivo_instruction.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/xml_storage.h"

namespace {

// Prototype chains end (cycles are refused when they are linked); this bounds the walk
// all the same.
constexpr int kMaxPrototypeHops = 64;
// Sections that share prototypes by reference are walked once per user; a configuration
// whose sections multiply past this is refused rather than walked without end.
constexpr size_t kMaxLoaderSections = 1 << 16;

const qvFileMode kLoaderReadText(qvFileMode::kRead, qvFileMode::kText, qvFileMode::kMustExist, qvFileMode::kPermanent);

int isSetting(const KivoNode& node, const char16_t* name) { return KivoSameName(node.getName(), qvString(name)); }

// The children a section's settings come from: its own, then those of its by-reference
// prototypes whose names it does not hold.
std::vector<KivoNode> sectionSettings(const KivoNode& section) {
  std::vector<KivoNode> out;
  KivoNodeList own = section.getNodes();
  for (unsigned i = 1; i <= own.length(); ++i) out.push_back(own.item(i));
  KivoNode at = section;
  for (int hop = 0; hop < kMaxPrototypeHops; ++hop) {
    if (!at.getObjPtr()->IsDerivedFrom(KivoProtoableNodeImpl::kTypeId)) break;
    const KivoProtoableNode user(static_cast<const qvObjWrap&>(at));
    if (!user.hasByRefProto()) break;
    const KivoProtoableNode proto = user.getByRefProto();
    if (proto.isNull()) break;
    const size_t held = out.size();
    KivoNodeList inherited = proto.getNodes();
    for (unsigned i = 1; i <= inherited.length(); ++i) {
      const KivoNode k = inherited.item(i);
      int shadowed = 0;
      for (size_t j = 0; j < held && !shadowed; ++j) shadowed = KivoSameName(out[j].getName(), k.getName());
      if (!shadowed) out.push_back(k);
    }
    at = proto;
  }
  return out;
}

KivoNode findSetting(const KivoNode& section, const char16_t* name) {
  for (const KivoNode& k : sectionSettings(section))
    if (isSetting(k, name)) return k;
  return KivoNode();
}

// The value's text; 0 when it has no text property.
int settingText(const KivoNode& value, qvString& text) {
  const KivoProperty p = value.getProperty(Kivo::textNodeTag(), 1);
  if (p.isNull() || !p.IsDerivedFrom(KivoTextNodeImpl::kTypeId)) return 0;
  text = KivoTextNode(static_cast<const qvObjWrap&>(p)).getValue();
  return 1;
}

// What one section asks for.
struct SectionLoad {
  KivoModelFactory factory;
  qvString optionText;
  qvString dataFile;
  qvString debugFile;
  qvString excluded;
};

qvString stylesheetPair(const qvString& sheet) { return kivosvc::quotedPair(qvString(u"XSL"), sheet); }

// The values of a section with a factory (its children after its containers have been
// handled); a value without a text ends the walk.
void readSection(SectionLoad& load, const std::vector<KivoNode>& settings, KivoXMLStorage& storage) {
  qvString text;
  for (const KivoNode& child : settings) {
    if (child.isContainer()) {
      if (!isSetting(child, u"xsl")) continue;
      const KivoNode uri = findSetting(child, u"uri");
      if (!uri.isNull()) {
        if (!settingText(uri, text)) return;
        if (!text.IsEmpty()) load.optionText = stylesheetPair(text);
      }
      const KivoNode debug = findSetting(child, u"debug");
      const KivoNode debugUri = debug.isNull() ? KivoNode() : findSetting(debug, u"uri");
      if (!debugUri.isNull()) {
        if (!settingText(debugUri, text)) return;
        load.debugFile = text;
      }
      continue;
    }
    if (!settingText(child, text)) return;
    if (text.IsEmpty()) continue;
    const qvString name = child.getName();
    if (isSetting(child, u"xsl")) {
      load.optionText = stylesheetPair(text);
    } else if (isSetting(child, u"uri")) {
      load.dataFile = text;
    } else if (isSetting(child, u"incrementalLoad")) {
      storage.setOption(name, text, 0);
    } else if (isSetting(child, u"excludeNS")) {
      if (!load.excluded.IsEmpty()) load.excluded += qvString(u" ");
      load.excluded += text;
    } else {
      load.factory.setOption(name, text, 0);
    }
  }
}

struct LoaderFrame {
  KivoNode section;
  std::vector<KivoNode> settings;
  size_t next = 0;
};

}  // namespace

void KivoXMLStorage::KivoModelLoader(KivoModel& model, const KivoNode& configuration, qvStreamFile& file) {
  KivoModelImpl* impl = getModelImpl(model);
  std::vector<LoaderFrame> work;
  work.push_back({configuration, sectionSettings(configuration)});
  size_t sections = 1;
  while (!work.empty()) {
    LoaderFrame& frame = work.back();
    while (frame.next < frame.settings.size() && !frame.settings[frame.next].isContainer()) ++frame.next;
    if (frame.next < frame.settings.size()) {
      const KivoNode container = frame.settings[frame.next++];
      if (++sections > kMaxLoaderSections)
        throw qvExFull(qvFormat(kivosvc::kTooManySections) << static_cast<unsigned long>(kMaxLoaderSections));
      work.push_back({container, sectionSettings(container)});
      continue;
    }

    SectionLoad load;
    qvStorage<KivoModelFactory>& factories = impl->factories();
    const qvString name = frame.section.getName();
    for (uint32_t i = 0; i < factories.Count(); ++i) {
      if (factories[i].factoryImpl()->isRootName(name)) {
        load.factory = factories[i];
        break;
      }
    }
    if (!load.factory.isNull()) {
      readSection(load, frame.settings, *this);
      if (!load.excluded.IsEmpty()) load.factory.setOption(qvString(u"excludeNS"), load.excluded, 0);
    }
    work.pop_back();

    if (load.dataFile.IsEmpty()) continue;
    fileName_ = load.dataFile;
    if (file.IsOpen()) continue;
    checkPath(load.dataFile);
    file.Open(load.dataFile, kLoaderReadText);
    loadModel(model, file, load.optionText, load.debugFile);
  }
}
