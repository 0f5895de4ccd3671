/*
 * Rewrites each cell of a row, or of every row in a table, in place with its message text.
 */
#include "documents/qv_translate.h"

#include "host/common_message_text.h"

namespace QVTranslate {

void TranslateRow(QVStringVector& row) {
  for (QVString& cell : row) cell = Common::GetMessageText(cell, true);
}

void TranslateTable(QVStringVector2D& table) {
  for (QVStringVector& row : table) TranslateRow(row);
}

}  // namespace QVTranslate
