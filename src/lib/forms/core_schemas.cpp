// The node schemas of the core classes: static, null-terminated arrays of vocabulary names
// and child relations, built on the first call of each accessor (under the schema mutex,
// which the registries hold while they call these) and kept until the library unloads.
#include "lib/forms/kivo.h"
#include "lib/forms/kivoschema.h"


// Describes, for each node class here, which attribute names and which child relations it accepts.
// The accessors share one pattern: two static pointer arrays closed by nullptr, and a static
// schema built from them and returned by reference, so later calls give the same object. The
// arrays hold addresses of what the Kivo accessors return, which therefore have to be references
// to objects that outlive the schema. Within a function the arrays must stand before the schema
// that is built from them.
const KivoNodeSchema& KivoSchema::getKivoCharWidthSchema() {
  static const KivoChildReln* const relns[] = {&Kivo::textNodeProp(), nullptr};
  static const qvString* const names[] = {&Kivo::nameTag(), &Kivo::IDTag(), &Kivo::useTag(), &Kivo::useTypeTag(), nullptr};
  static const KivoNodeSchema schema(names, relns);
  return schema;
}

// Adds presence to the four names that the char width schema has. A further fill type needs its
// relation entered before the closing nullptr, as entries behind it would not be seen.
const KivoNodeSchema& KivoSchema::getKivoFillSchema() {
  static const KivoChildReln* const relns[] = {&Kivo::colorProp(),   &Kivo::solidOneOf(),   &Kivo::patternOneOf(),
                                               &Kivo::linearOneOf(), &Kivo::radialOneOf(),  &Kivo::stippleOneOf(),
                                               &Kivo::extrasChild(), nullptr};
  static const qvString* const names[] = {&Kivo::nameTag(),    &Kivo::IDTag(),       &Kivo::useTag(),
                                          &Kivo::useTypeTag(), &Kivo::presenceTag(), nullptr};
  static const KivoNodeSchema schema(names, relns);
  return schema;
}

// The top of a small hierarchy: a font takes a fill, metrics and font files, whose own schemas are
// given by the other accessors.
const KivoNodeSchema& KivoSchema::getKivoFontSchema() {
  static const KivoChildReln* const relns[] = {&Kivo::fillProp(), &Kivo::extrasChild(), &Kivo::metricsProp(),
                                               &Kivo::fontFileChild(), nullptr};
  static const qvString* const names[] = {&Kivo::nameTag(),      &Kivo::IDTag(),           &Kivo::lineThroughTag(),
                                          &Kivo::useTag(),       &Kivo::useTypeTag(),      &Kivo::typefaceTag(),
                                          &Kivo::sizeTag(),      &Kivo::weightTag(),       &Kivo::postureTag(),
                                          &Kivo::underlineTag(), &Kivo::underlinePeriodTag(), &Kivo::selectTag(),
                                          nullptr};
  static const KivoNodeSchema schema(names, relns);
  return schema;
}

// The file itself is reached through a link child; the attributes only add the file type.
const KivoNodeSchema& KivoSchema::getKivoFontFileSchema() {
  static const KivoChildReln* const relns[] = {&Kivo::linkProp(), nullptr};
  static const qvString* const names[] = {&Kivo::nameTag(),    &Kivo::IDTag(),       &Kivo::useTag(),
                                          &Kivo::useTypeTag(), &Kivo::fileTypeTag(), nullptr};
  static const KivoNodeSchema schema(names, relns);
  return schema;
}

// Besides its href attribute a link accepts a text node, as the char width schema does.
const KivoNodeSchema& KivoSchema::getKivoLinkSchema() {
  static const KivoChildReln* const relns[] = {&Kivo::textNodeProp(), nullptr};
  static const qvString* const names[] = {&Kivo::nameTag(),    &Kivo::IDTag(),   &Kivo::useTag(),
                                          &Kivo::useTypeTag(), &Kivo::hrefTag(), nullptr};
  static const KivoNodeSchema schema(names, relns);
  return schema;
}

// Widths of single characters come as char width children, while the default width and the
// measures of the whole font are attributes.
const KivoNodeSchema& KivoSchema::getKivoMetricsSchema() {
  static const KivoChildReln* const relns[] = {&Kivo::charWidthProp(), nullptr};
  static const qvString* const names[] = {&Kivo::nameTag(),      &Kivo::IDTag(),         &Kivo::useTag(),
                                          &Kivo::useTypeTag(),   &Kivo::defaultCharWidthTag(), &Kivo::textEncodingTag(),
                                          &Kivo::ascentTag(),    &Kivo::descentTag(),    &Kivo::lineHeightTag(),
                                          &Kivo::pitchTag(),     &Kivo::scalableTag(),   &Kivo::sourceTag(),
                                          nullptr};
  static const KivoNodeSchema schema(names, relns);
  return schema;
}

// A text node has neither attributes nor children. The arrays still need their nullptr, since it
// ends a walk through them at once and an array cannot be empty.
const KivoNodeSchema& KivoSchema::getKivoTextNodeSchema() {
  static const KivoChildReln* const relns[] = {nullptr};
  static const qvString* const names[] = {nullptr};
  static const KivoNodeSchema schema(names, relns);
  return schema;
}

// As empty as the plain text schema, yet a separate object, so the two node classes can be told
// apart by the address of their schema.
const KivoNodeSchema& KivoSchema::getKivoRichTextNodeSchema() {
  static const KivoChildReln* const relns[] = {nullptr};
  static const qvString* const names[] = {nullptr};
  static const KivoNodeSchema schema(names, relns);
  return schema;
}
