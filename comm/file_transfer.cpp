/*
 * Downloads one attachment by its file number and keeps a table of attachment types read from the
 * system parameters. The constructor splits each "FILETRANSFER" entry at ":" into a Property and
 * derives its suffix list with SuffixesOf. ReceiveFile sends one record exchange through g_REVav,
 * joins the returned Base64 pieces, checks the declared length with ReadLength, and decodes that
 * many characters. Every refusal comes before the single write, so a refused reply touches no
 * file.
 */
#include "comm/file_transfer.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

#include "comm/qv_com.h"
#include "core/base64.h"
#include "core/chinese_literal.h"
#include "core/qv_file.h"
#include "core/t_exception.h"
#include "core/t_ini_plus.h"
#include "host/parameter_tables.h"
#include "host/sys_info.h"
#include "host/sys_property.h"

namespace {

// FILLEN: a decimal number with an optional sign, or hexadecimal after
// "0x"/"0X". Nothing for any other text (StrToInt alone would read it as 0),
// for a negative number, and for one beyond 32 bits, which the runtime's
// reading would wrap round to a small length.
std::optional<std::size_t> ReadLength(const std::string& text) {
  std::size_t start = 0;
  bool hex = false, negative = false;
  // "0x" counts as a prefix only when something follows it; a bare "0x" falls to the decimal
  // branch and is refused at the "x".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    start = 2;
    hex = true;
  } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    start = 1;
  }
  // Empty text or a lone sign leaves no digits to read.
  if (start == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return std::nullopt;
    const unsigned digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
    value = value * (hex ? 16 : 10) + digit;
    // Checked after every digit, so value is at most INT32_MAX before the next multiply and cannot
    // wrap. "0x100000004" is refused at its ninth digit (0x100000000) instead of being read as 4.
    if (value > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
  }
  // "-0" passes as 0.
  if (negative && value != 0) return std::nullopt;
  return static_cast<std::size_t>(value);
}

// An index past the end yields "", so an entry with fewer than four pieces leaves the later fields
// empty instead of failing.
std::string Piece(const std::vector<std::string>& pieces, std::size_t index) {
  return index < pieces.size() ? pieces[index] : std::string();
}

}  // namespace

TFileTransfer::TFileTransfer() {
  for (const auto& [name, value] : Common::ParameterTables().GetSysParam("FILETRANSFER")) {
    std::vector<std::string> pieces;
    // For example, "RECEIPT:PDF (*.pdf)|*.pdf:S:2097152" gives type, filter, kind and maximum
    // length; pieces after the fourth are ignored.
    RecordText::SplitUnescape(value, ":", pieces);
    Property type;
    type[GBK("类型中文名")] = name;
    type[GBK("类型名称")] = Piece(pieces, 0);
    type[GBK("文件过滤")] = Piece(pieces, 1);
    type[GBK("文件种类")] = Piece(pieces, 2);
    type[GBK("最大长度")] = Piece(pieces, 3);
    type[GBK("文件后缀")] = SuffixesOf(Piece(pieces, 1));
    // Only the exact kind "S" adds this key; any other kind leaves it absent.
    if (Piece(pieces, 2) == "S") type[GBK("本地信息文件名")] = g_SysInfo->LocalFile.GetLocalInfo();
    types[name] = type;
  }
}

std::string TFileTransfer::SuffixesOf(const std::string& filter) {
  std::vector<std::string> pieces;
  RecordText::SplitUnescape(filter, "|", pieces);
  std::string suffixes;
  // Pieces alternate label, patterns, label, patterns, so only odd indexes are read. For example,
  // "Text (*.txt)|*.txt;*.log|All (*.*)|*.*" gives "txt;log;*".
  for (std::size_t i = 1; i < pieces.size(); i += 2) {
    std::vector<std::string> patterns;
    RecordText::SplitUnescape(pieces[i], ";", patterns);
    for (const std::string& pattern : patterns) {
      // The ";" is added only once something has been appended, and a pattern of two characters or
      // fewer adds nothing. So "*.;*.doc" gives "doc", but "*.doc;*." gives "doc;". The first two
      // characters are dropped without checking what they are.
      if (!suffixes.empty()) suffixes += ";";
      if (pattern.size() > 2) suffixes += pattern.substr(2);
    }
  }
  return suffixes;
}

void TFileTransfer::ReceiveFile(const std::string& fileNumber, const std::string& localPath) {
  TIniPlus request, reply;
  request.PutField("NTIFSNBRY", "IFSNBR", fileNumber, 0);
  // A failed exchange throws out of Comm before anything is read or written.
  g_REVav->Comm(2002, "NTRCVIFS", request, reply);

  std::string text;
  text.reserve(5120);
  // A missing section counts as no pieces. The pieces are joined in record order, so one Base64
  // group may span two pieces.
  const int32_t pieces = reply.GetSectionSize("NTFILDTAY");
  for (int32_t i = 0; i < pieces; ++i) text += reply.GetField("NTFILDTAY", "FILDTA", i);

  const std::string length_text = reply.GetField("NTRCVIFSZ", "FILLEN", 0);
  const std::optional<std::size_t> length = ReadLength(length_text);
  // FILLEN counts Base64 characters, not decoded bytes. With "SGVs" and "bG8=" (8 characters),
  // FILLEN 8 decodes "Hello" and FILLEN 4 decodes only "SGVs", giving "Hel".
  if (!length || *length > text.size()) throw TException("QVMF113");
  // A length of 0 while pieces were sent would write an empty attachment that
  // the callers then keep as the file.
  if (*length == 0 && !text.empty()) throw TException("QVMF113");
  const std::string bytes = Base64::Decode(text.substr(0, *length));
  // Only a length of 0 may decode to nothing; an empty file is then written.
  if (bytes.empty() && *length > 0) throw TException("QVMF113");
  if (!QVUtil::WriteFile(localPath, bytes)) throw TException("QVMF114");
}
