/*
 * Appends text runs and paragraph breaks to the caller's string, which construction empties first.
 */
#include "lib/richtext/plain_text_sink.h"

qvTextMkText::qvTextMkText(qvString& target) : target_(target) { target_.Empty(); }

qvTextMkText::~qvTextMkText() = default;

void qvTextMkText::Text(const qvString& text) { target_ += text; }

void qvTextMkText::Para() { target_ += qvString(u"\n\n"); }
