#include "comm/dari_zid.h"

#include <cstring>

#include "comm/zovuz_sax_parser.h"
#include "core/chinese_literal.h"
#include "core/string_util.h"
#include "core/t_exception.h"
#include "core/utility_illegal_chars.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/library_buffer.h"
#include "host/log.h"
#include "host/txr.h"

namespace DariZid {
namespace {

constexpr int kLibraryNoReply = -7;
constexpr int kUnreadable = 4;
constexpr const char* kReplyUnreadable = "KST0476";

bool HoldsIllegalChars(const QVIniAncestor<QVPropertyVector>& request) {
  const QVString text = request.Serialize();
  // A form feed passes the shared check but is no XML character.
  return Utility::CheckIllegalChars(text, true, "DariZid::Query") || text.find('\f') != std::string::npos;
}

}  // namespace

XmlCommEntry GetXmlCommEntry() {
  if (auto entry = EasyCom::EntryPoints().SDKXmlComm) return entry;
  throw TException("Get function address failed for XmlComm in SDK.");
}

FreeBufferEntry GetFreeBufferEntry() {
  if (auto entry = EasyCom::EntryPoints().SDKFreeBuffer) return entry;
  throw TException("Get function address failed for FreeBuffer in SDK.");
}

void FreeBuffer(char* buffer) { GetFreeBufferEntry()(buffer, EasyCom::ErrorText()); }

int XmlComm(const QVIniAncestor<QVPropertyVector>& request, QVIniAncestor<QVPropertyVector>& reply,
            const RowSink* rows) {
  const bool big5 = TXR::GetCurrentCharset() == TXR::kCodePageBig5;
  const QVString package = ZOVUZSaxParser::Marshal(request, big5);
  const XmlCommEntry exchange = GetXmlCommEntry();
  const FreeBufferEntry release = GetFreeBufferEntry();
  LibraryBuffer<char> buffer([release](char* reply) { release(reply, EasyCom::ErrorText()); });
  std::int32_t length = 0;
  // Zeroed before every call: a failure never shows an earlier one's text.
  EasyCom::ClearErrorText();
  const std::int32_t code = exchange(package.c_str(), buffer.Out(), &length, EasyCom::ErrorText());
  if (code != 0) {
    // Only a reply of result 0 is the library's to take back.
    buffer.Forget();
    return code == kLibraryNoReply ? 0 : code;
  }
  // Read where the library put it: a reply of many rows is not copied first.
  std::string_view text;
  if (const char* bytes = buffer.Get())
    text = std::string_view(bytes, length > 0 ? ::strnlen(bytes, static_cast<std::size_t>(length)) : std::strlen(bytes));
  return ZOVUZSaxParser::Unmarshal(text, reply, rows) ? 0 : kUnreadable;
}

Outcome Send(const QVString& function, QVIniAncestor<QVPropertyVector>& request,
             QVIniAncestor<QVPropertyVector>& reply, const RowSink* rows) {
  reply.clear();
  QVPropertyVector& info = request["INFO"];
  if (info.empty()) info.push_back(QVProperty());
  info[0]["FUNNAM"] = function;
  // assign, not = "2": GCC 12 at -O3 warns falsely (-Wrestrict) on the literal.
  info[0]["DATTYP"].assign(1, '2');
  if (HoldsIllegalChars(request)) {
    Common::ShowErrorBox(GBK("请求消息包含非法字符！"), "");
    return Outcome::kFailed;
  }

  const int code = XmlComm(request, reply, rows);
  const QVPropertyVector& replyInfo = reply["INFO"];
  const QVProperty head = replyInfo.empty() ? QVProperty() : replyInfo[0];
  const QVString retcod = head.GetValue("RETCOD");
  const QVString errmsg = head.GetValue("ERRMSG");
  QVString box;
  if (code == kUnreadable) {
    // Words for whoever keeps the field definitions, not for the user: the
    // caller tells the user what a lost reply means. In the log's code page,
    // as every other line of it.
    Log::Error(Common::GetMappedText(GBK(
                   "Unmarshal报错，请检查字段定义里中文字段是否没被标记，或者检查主机返回包的section名是否带有$等非法符合")),
               "DariZid::Query " + function);
    return Outcome::kReplyLost;
  }
  if (code > 0) {
    box = GBK("Unmarshal其它报错，代码：");
    box += StringUtil::IntToStr(code);
  } else if (code < 0) {
    box = EasyCom::GetErrorText();
    if (box.empty()) box = QVString("KST0391 ").append(StringUtil::IntToStr(code));
  } else if (retcod != "0" && retcod != "-7") {
    if (!errmsg.empty())
      box = errmsg;
    else if (!retcod.empty())
      box = QVString("KST0392 ").append(retcod);
  }
  if (box.empty()) return Outcome::kAnswered;
  Common::ShowErrorBox(box, "");
  return Outcome::kFailed;
}

bool Query(const QVString& function, QVIniAncestor<QVPropertyVector>& request,
           QVIniAncestor<QVPropertyVector>& reply, const RowSink* rows) {
  const Outcome outcome = Send(function, request, reply, rows);
  if (outcome == Outcome::kReplyLost) Common::ShowErrorBox(kReplyUnreadable, "");
  return outcome == Outcome::kAnswered;
}

bool QueryWithRecord(const QVString& function, const QVString& section, const QVProperty& record,
                     QVIniAncestor<QVPropertyVector>& reply, const RowSink* rows) {
  reply.clear();
  QVIniPlus request;
  if (!section.empty() && !record.empty()) request.PutProperty(section, record, 0);
  return Query(function, request, reply, rows);
}

bool QuerySection(const QVString& function, const QVString& requestSection, const QVString& replySection,
                  const QVProperty& record, QVPropertyVector& rows) {
  rows.clear();
  QVIniPlus reply;
  const bool ok = QueryWithRecord(function, requestSection, record, reply);
  // Taken out of the reply, which goes with this call: its records are read once and kept once.
  if (const auto section = reply.find(replySection); !replySection.empty() && section != reply.end())
    rows = std::move(section->second);
  return ok;
}

bool QuerySection(const QVString& function, const QVString& requestSection, const QVString& replySection,
                  const QVProperty& record, ReplyRows& rows) {
  rows.Clear();
  QVIniPlus reply;
  // Each row packed as the reader ends it: the reply's rows are never all
  // records at once.
  const RowSink sink{replySection, [&rows](QVProperty&& row) { rows.Add(row); }};
  return QueryWithRecord(function, requestSection, record, reply, replySection.empty() ? nullptr : &sink);
}

bool QueryRecord(const QVString& function, const QVString& requestSection, const QVString& replySection,
                 const QVProperty& record, QVProperty& out) {
  out.clear();
  QVPropertyVector rows;
  const bool ok = QuerySection(function, requestSection, replySection, record, rows);
  if (!replySection.empty() && !rows.empty()) out = rows[0];
  return ok;
}

}  // namespace DariZid
