// DariZid: the one road of every host transaction the module sends through
// the SDK library's XML exchange (ZOVUZ.dll, the slots SDKXmlComm and
// SDKFreeBuffer of EasyCom::EntryPoints, bound at start-up).
//
// Query completes INFO record 0 (FUNNAM = the function, DATTYP = "2"; the
// section and record made when missing, everything else kept), refuses a
// request whose record text holds an illegal byte or a form feed (box
// "请求消息包含非法字符！", nothing sent), sends it and decides; the first
// matching row wins, each failure shows one error box with an empty caption
// and answers false:
//   library result 4 (or a reply that fails to read)  "KST0476" (the reply
//                                                      could not be read); the
//                                                      reader's own words for
//                                                      a developer go to the
//                                                      log only
//   another positive result                            "Unmarshal其它报错，代码：" + code
//   a negative result (-7 is success)                  the library's error text, or
//                                                      "KST0391 <code>" when it wrote none
//   RETCOD neither "0" nor "-7", ERRMSG not empty      ERRMSG as sent
//   RETCOD present and not "0"/"-7", ERRMSG empty      "KST0392 <RETCOD>"
// and otherwise answers true. The reply holds what was read (INFO created
// empty when the host sent none).
//
// Send is Query telling its failures apart: kReplyLost when the library
// handed back a reply that does not read (result 4, or 0 with an empty, cut
// or ill-formed reply) -- the host had the request and may have done what
// it asked; Send shows no box for it, logged only, so that its caller tells
// the user what that means for the request -- and kFailed for every other
// failure, shown as Query shows it.
//
// XmlComm is one exchange without boxes: the error text is zeroed before the
// call, a -7 becomes 0 with nothing read, a 0 reply is read no further than
// its reported length (up to its NUL when that is 0; a null reply reads as
// empty) and its buffer goes back through SDKFreeBuffer exactly once, on
// every path; 4 when the reply does not read. A missing entry throws
// TException "Get function address failed for XmlComm in SDK." (or
// FreeBuffer), before anything is sent.
#pragma once

#include <cstdint>

#include "comm/reply_rows.h"
#include "comm/zovuz_sax_parser.h"
#include "core/qv_ini_plus.h"
#include "host/library_binding.h"

namespace DariZid {

using XmlCommEntry = EasyCom::SdkXmlCommFn;
using FreeBufferEntry = EasyCom::SdkFreeBufferFn;

XmlCommEntry GetXmlCommEntry();
FreeBufferEntry GetFreeBufferEntry();
void FreeBuffer(char* buffer);

// With a RowSink the records of its section go to it as they are read
// (ZOVUZSaxParser::Unmarshal), not into the reply.
using ZOVUZSaxParser::RowSink;

int XmlComm(const QVIniAncestor<QVPropertyVector>& request, QVIniAncestor<QVPropertyVector>& reply,
            const RowSink* rows = nullptr);

enum class Outcome { kAnswered, kFailed, kReplyLost };

Outcome Send(const QVString& function, QVIniAncestor<QVPropertyVector>& request,
             QVIniAncestor<QVPropertyVector>& reply, const RowSink* rows = nullptr);
bool Query(const QVString& function, QVIniAncestor<QVPropertyVector>& request,
           QVIniAncestor<QVPropertyVector>& reply, const RowSink* rows = nullptr);
// The request holds the record as record 0 of the section, when both are
// non-empty, and INFO.
bool QueryWithRecord(const QVString& function, const QVString& section, const QVProperty& record,
                     QVIniAncestor<QVPropertyVector>& reply, const RowSink* rows = nullptr);
// The rows of the reply section (taken whatever the answer, when present;
// moved out of the reply, not copied).
bool QuerySection(const QVString& function, const QVString& requestSection, const QVString& replySection,
                  const QVProperty& record, QVPropertyVector& rows);
// The same rows kept packed as they are read (ReplyRows), for a list of
// many rows whose records are made one at a time.
bool QuerySection(const QVString& function, const QVString& requestSection, const QVString& replySection,
                  const QVProperty& record, ReplyRows& rows);
// Row 0 of the reply section, when there is one.
bool QueryRecord(const QVString& function, const QVString& requestSection, const QVString& replySection,
                 const QVProperty& record, QVProperty& out);

}  // namespace DariZid
