// QVTranslate: the column titles of an import or export table in the user's
// language. Every cell, from the first, becomes Common::GetMessageText(cell,
// information): a message code becomes its text, any other text is mapped
// into the current code page.
#pragma once

#include "core/qv_types.h"

namespace QVTranslate {

void TranslateRow(QVStringVector& row);
void TranslateTable(QVStringVector2D& table);

}  // namespace QVTranslate
