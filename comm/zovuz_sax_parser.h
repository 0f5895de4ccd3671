// ZOVUZSaxParser: the XML of the exchange with the bank's host.
//
// Marshal writes a request held as sections of records as one XML package
// (the package layout, DATTYP "2"); Unmarshal reads the host's XML reply back
// into sections of records through the platform's SAX reader and the
// handlers of zovuz_sax_handler.h.
//
// The package: the declaration (encoding "GBK", or "BIG5" with the flag),
// <ZRKSDKPGK>, one <INFO> per INFO record, then every other section in
// ascending byte order, one element per record, each field an element in
// ascending byte order; nothing between tags. Skipped: sections and fields
// whose name is blank, sections named "$...$", sections without records.
// Names are written as stored. A value holding < > & " ' or LF is written as
// CDATA, and a "]]>" inside it is split over two CDATA sections, so no value
// can end its element. The body is converted GB -> Big5 when the flag is set
// on a simplified-Chinese system, Big5 -> GB when it is clear on a
// traditional one.
//
// DATTYP "0" and "1" give the RESPONSE layouts (the module itself always
// sends "2"): the same declaration and code-page rule, then <RESPONSE>,
// <INFO> with the fields of INFO record 0, <SUMMARY> with the first SUMMARY
// record when the section holds one, <DETAIL> whenever the section exists,
// and </RESPONSE>. Layout 0 writes SUMMARY as one record line and DETAIL as
// record lines each ended by CR LF, through ToCData; a value holding " ;"
// cannot be told from a separator there, which is a limit of the layout.
// Layout 1 writes fields as elements and each DETAIL row as <RECORD>. No
// INFO, or another DATTYP, gives "".
//
// Unmarshal hands the reply to the reader as a stream of wide text (UTF-16
// after its byte-order mark) converted from the client's XML code page a
// piece at a time, so that a reply of many rows is never held whole as wide
// text beside its bytes. False, nothing logged, when the reader cannot be
// made, the text is empty or the handler is refused; false and one error line holding
// the reply (location "ZOVUZSaxParser:Unmarshal") when the reader reports a
// failure; the content keeps what was read before it. With a RowSink the
// records of its section go to it instead, in document order, whatever
// the outcome (a caller keeps them only when the reply is good). The reader, the
// handler and the COM string are released on every path. COM must be
// initialised on the thread (the windows do it).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/qv_ini_plus.h"
#include "core/qv_string_vector.h"

namespace ZOVUZSaxParser {

// The records of one section handed, each as it is read, to `take` in
// place of being kept in the content: a reply of many rows is then never
// held as records whole. Every other section is kept as ever.
struct RowSink {
  QVString section;
  std::function<void(QVProperty&&)> take;
};

QVString Marshal(const QVIniAncestor<QVPropertyVector>& content, bool big5);
QVString MarshalType0(const QVIniAncestor<QVPropertyVector>& content, bool big5);
QVString MarshalType1(const QVIniAncestor<QVPropertyVector>& content, bool big5);
QVString MarshalType2(const QVIniAncestor<QVPropertyVector>& content, bool big5);
QVString ToCData(const QVString& value);
QVStringVector SectionNames(const QVIniAncestor<QVPropertyVector>& content);

bool Unmarshal(std::string_view text, QVIniAncestor<QVPropertyVector>& content, const RowSink* rows = nullptr);

}  // namespace ZOVUZSaxParser
