// Arbitrary path expressions (one character per input byte) resolved against a fixed forms
// tree from several start nodes, without and with the model, then the creating resolve on
// a fresh copy: only the resolver's own messages may come out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "lib/core/qvexception.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/som_parser.h"
#include "lib/forms/testing/test_model.h"
#include "lib/platform/memory_stream.h"
#include "lib/platform/startup.h"

namespace {

const char kTree[] =
    "<datasets><a><b/><b/></a><x><y><g/></y></x><item/><item/><item/>"
    "<grid><cell/><cell/><cell/><row/><row/></grid><font name='f'><fontFile name='ff'/></font></datasets>";

KivoModel loadTree() {
  qvFixedMemoryStreamFile text(kTree);
  return KivoLoadTestModel(text);
}

// Creating adds the document model's refusal of a section name that is no XML name.
void expectResolverMessage(const qvExFull& e, int creating) {
  switch (e.FirstResId()) {
    case 0x7200:
    case 0x7201: return;
    case 30411:
      if (creating) return;
      [[fallthrough]];
    default:
      std::fprintf(stderr, "unexpected %u\n", e.FirstResId());
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qvUtilityInit utility(kQvUtilityVersion, 1);
  static const KivoModel fixed = loadTree();
  qvString expression;
  for (size_t i = 0; i < size && i < 4096; ++i) expression += static_cast<char16_t>(data[i]);

  const KivoNode starts[] = {fixed, fixed[1], fixed[1].resolve(u"x.y.g"), fixed[1].resolve(u"grid.row[2]")};
  for (const KivoNode& start : starts) {
    for (const KivoModel* model : {static_cast<const KivoModel*>(nullptr), &fixed}) {
      try {
        KivoSOMParser parser;
        KivoNodeList found;
        const int answer = parser.resolve(start, expression, model, found);
        if (answer != (found.length() != 0)) std::abort();
      } catch (const qvExFull& e) {
        expectResolverMessage(e, 0);
      }
    }
  }
  const KivoModel fresh = loadTree();
  for (auto action : {KivoNodeImpl::kFindOrCreate, KivoNodeImpl::kCreateLast}) {
    try {
      fresh[1].nodeImpl()->resolve(expression, action);
    } catch (const qvExFull& e) {
      expectResolverMessage(e, 1);
    }
  }
  return 0;
}
