// The table the export benchmarks write: the payee file's title row and
// `rows` payees whose texts are pairs of `words`.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/chinese_literal.h"
#include "core/qv_types.h"

inline QVStringVector2D PayeeTable(int rows, const std::vector<std::string>& words) {
  QVStringVector2D table;
  table.push_back({GBK("收款人编号"), GBK("收款人帐号"), GBK("收款人名称及地址"), GBK("收款行名称及地址"),
                   GBK("收款行代理行名称及地址"), GBK("收款行类型")});
  for (int r = 0; r < rows; ++r) {
    QVStringVector row;
    row.push_back("ZRK" + std::to_string(1000000 + r));
    row.push_back(std::to_string(100000000 + r * 37));
    for (int c = 0; c < 3; ++c) row.push_back(words[(r + c) % words.size()] + words[(r * 3 + c) % words.size()]);
    row.push_back(words[r % 3]);
    table.push_back(std::move(row));
  }
  return table;
}
