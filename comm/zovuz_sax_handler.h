// The content handlers that read the bank host's XML reply into sections of
// records (see zovuz_sax_parser.h for the reply's layout).
//
// ZOVUZSaxHandler reads the outer level: depth 1 is the root (any name),
// every depth-2 element one record of the section of its name (appended in
// document order), every depth-3 element one field; a field's character
// data is joined from all its chunks and trimmed of blanks once, at the end
// of the field. At the end of a section whose record holds DATTYP "2" it
// makes an XMLData2Handler that receives every later event; without such a
// DATTYP it goes on reading section by section. Elements deeper than a field
// are skipped with their subtree (S_FALSE), and the depth stays balanced.
//
// XMLData2Handler reads the sections after that: the same tree, chunks
// appended with a chunk that is exactly LF appended as CR LF, and CR and LF
// stripped from both ends of a value at the end of its field; inner blanks
// stay.
//
// XMLData0Handler and XMLData1Handler read the RESPONSE layouts (DATTYP "0"
// and "1") after the record that names them. Only "SUMMARY" and "DETAIL"
// (exact case) are read. Layout 0: the text directly inside them, trimmed of
// blanks and then of CR/LF, is one record line (SUMMARY record 0, replaced)
// or record lines cut at LF (the whole DETAIL section, replaced). Layout 1:
// SUMMARY's children are fields (CR/LF stripped at the ends), DETAIL's
// children are rows whatever their name, appended, their fields exact.
// Any other child of the root, and an element inside a field (layout 1),
// is skipped with its subtree and logged; the depth stays balanced and the
// rest of the reply is read. A row whose field holds such an element is kept
// without the nested text.
//
// With a RowSink (zovuz_sax_parser.h), a record of its section that the
// package layout reads (depth 2, outside the RESPONSE layouts) goes to it
// instead of the content.
//
// All of these are COM objects whose count starts at 0 (SAXContentHandlerImpl); the
// outer handler owns its delegate. The content is not owned; a null content
// throws TException("Content QVIniPlus can't be null."). Names and text
// arrive as UTF-16 and are stored in the code page given (936 or 950).
#pragma once

#include <memory>

#include "comm/sax_content_handler_impl.h"
#include "comm/zovuz_sax_parser.h"
#include "core/qv_ini_plus.h"
#include "core/qv_string_vector.h"

// The three content events every reader of a reply layout answers in its
// own way: the signatures of the SAX content handler, written once.
#define KST_XML_ELEMENT_EVENTS                                                                                   \
  HRESULT startElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,          \
                       int local_name_length, const WCHAR* qualified_name, int qualified_name_length,         \
                       ISAXAttributes* attributes) override;                                                  \
  HRESULT endElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,            \
                     int local_name_length, const WCHAR* qualified_name, int qualified_name_length) override; \
  HRESULT characters(const WCHAR* chars, int length) override;

class XMLDataHandler : public SAXContentHandlerImpl {
 public:
  XMLDataHandler(QVProperty* info, QVIniAncestor<QVPropertyVector>* content, int level, int code_page = 936,
                 const ZOVUZSaxParser::RowSink* rows = nullptr);
  ~XMLDataHandler() override = default;

 protected:
  QVString ToAnsi(const WCHAR* text, int length) const;
  // Appends a chunk of character data to the field's text.
  void AppendText(const WCHAR* chars, int length);
  // Logs an element passed over with its subtree; answers S_FALSE.
  HRESULT Skipped(const QVString& what);

  QVProperty* info_;
  QVProperty record_;
  QVString section_;
  QVString field_;
  QVString text_;
  QVIniAncestor<QVPropertyVector>* content_;
  int level_;
  int code_page_;
  const ZOVUZSaxParser::RowSink* rows_;
};

class XMLData2Handler : public XMLDataHandler {
 public:
  using XMLDataHandler::XMLDataHandler;
  ~XMLData2Handler() override = default;

  KST_XML_ELEMENT_EVENTS
};

class XMLData0Handler : public XMLDataHandler {
 public:
  using XMLDataHandler::XMLDataHandler;
  ~XMLData0Handler() override = default;

  KST_XML_ELEMENT_EVENTS
};

class XMLData1Handler : public XMLDataHandler {
 public:
  using XMLDataHandler::XMLDataHandler;
  ~XMLData1Handler() override = default;

  KST_XML_ELEMENT_EVENTS
};

class ZOVUZSaxHandler : public SAXContentHandlerImpl {
 public:
  explicit ZOVUZSaxHandler(QVIniAncestor<QVPropertyVector>* content, int code_page = 936,
                           const ZOVUZSaxParser::RowSink* rows = nullptr);
  ~ZOVUZSaxHandler() override;

  HRESULT startDocument() override;
  KST_XML_ELEMENT_EVENTS

 private:
  QVProperty record_;
  QVString section_;
  QVString field_;
  QVString text_;
  QVIniAncestor<QVPropertyVector>* content_;
  int depth_ = 0;
  XMLDataHandler* delegate_ = nullptr;
  int code_page_;
  const ZOVUZSaxParser::RowSink* rows_;
};
