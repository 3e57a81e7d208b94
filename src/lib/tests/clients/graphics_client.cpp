// A client of the graphic services that includes its umbrella header alone.
#include "lib/graphics/qvgraphic.h"

int GraphicsClientNames() {
  qvGfxAttrPool pool;
  qvGfxTypeface face;
  face.Name(qvString(u"Sans"));
  const qvGfxFont* font = pool.AddAttr(qvGfxFont(pool.DevInfo(), &face, qvUnitSpan(qvUnitSpan::UnitPoint, 10000)));
  qvGfxFontList list;
  list.LoadAttrPool(pool, 0);
  qvGfxFontSelect select(&list);
  qvGfxPageDesc page;
  return static_cast<int>(font->CharWidth(u'a').Value() + list.Size() + select.Changed() + sizeof page +
                          sizeof(qvGfxScrollingObj*) + sizeof(qvGfxDriver*) + sizeof(qvGfxEnv*));
}
