/*
 * Builds the two GBK file-dialog filters, in which each shown description is followed by its
 * pattern list and all parts are separated by vertical bars.
 */
#include "host/module_constants.h"

#include "core/chinese_literal.h"

namespace Kestrum {

const std::string& ImportFileFilter() {
  return GBK("所有支持的文件|*.txt;*.csv;*.xls|文本文件(*.txt;*.csv)|*.txt;*.csv|Excel文件(*.xls)|*.xls");
}

const std::string& ExcelTextFileFilter() { return GBK("Excel文件(*.xls)|*.xls|文本文件(*.txt)|*.txt"); }

}  // namespace Kestrum
