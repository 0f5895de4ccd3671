#include "comm/reply_rows.h"

#include <cstring>
#include <utility>

namespace {

void PutNumber(std::string& out, std::uint32_t n) {
  char bytes[sizeof n];
  std::memcpy(bytes, &n, sizeof n);
  out.append(bytes, sizeof n);
}

std::uint32_t GetNumber(const std::string& in, std::size_t& at) {
  std::uint32_t n = 0;
  std::memcpy(&n, in.data() + at, sizeof n);
  at += sizeof n;
  return n;
}

}  // namespace

std::uint32_t ReplyRows::NameNumber(const QVString& name) {
  const auto [it, added] = numbers_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
  if (added) names_.push_back(name);
  return it->second;
}

void ReplyRows::Add(const QVProperty& record) {
  std::size_t size = 0;
  for (const auto& [name, value] : record) size += 2 * sizeof(std::uint32_t) + value.size();
  std::string row;
  // One block of the row's own size: a list keeps no spare room per row.
  row.reserve(size);
  for (const auto& [name, value] : record) {
    PutNumber(row, NameNumber(name));
    PutNumber(row, static_cast<std::uint32_t>(value.size()));
    row += value;
  }
  rows_.push_back(std::move(row));
}

void ReplyRows::Take(std::size_t index, QVProperty& record) {
  std::string row = std::move(rows_[index]);
  rows_[index] = std::string();
  std::size_t at = 0;
  while (at < row.size()) {
    const std::uint32_t name = GetNumber(row, at);
    const std::uint32_t length = GetNumber(row, at);
    // Added in key order: each field goes in at the end of the record.
    record.emplace_hint(record.end(), names_[name], row.substr(at, length));
    at += length;
  }
}

void ReplyRows::Clear() {
  rows_.clear();
  rows_.shrink_to_fit();
  names_.clear();
  numbers_.clear();
}
