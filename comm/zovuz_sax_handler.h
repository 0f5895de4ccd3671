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
// Both are COM objects whose count starts at 0 (SAXContentHandlerImpl); the
// outer handler owns its delegate. The content is not owned; a null content
// throws TException("Content QVIniPlus can't be null."). Names and text
// arrive as UTF-16 and are stored in the code page given (936 or 950).
#pragma once

#include <memory>

#include "core/qv_ini_plus.h"
#include "core/qv_string_vector.h"
#include "core/sax_content_handler_impl.h"

class XMLDataHandler : public SAXContentHandlerImpl {
 public:
  XMLDataHandler(QVProperty* info, QVIniAncestor<QVPropertyVector>* content, int level, int code_page = 936);
  ~XMLDataHandler() override = default;

 protected:
  QVString ToAnsi(const WCHAR* text, int length) const;

  QVProperty* info_;
  QVProperty record_;
  QVString section_;
  QVString field_;
  QVString text_;
  QVIniAncestor<QVPropertyVector>* content_;
  int level_;
  QVStringVector strip_;
  int code_page_;
};

class XMLData2Handler : public XMLDataHandler {
 public:
  using XMLDataHandler::XMLDataHandler;
  ~XMLData2Handler() override = default;

  HRESULT startElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,
                       int local_name_length, const WCHAR* qualified_name, int qualified_name_length,
                       ISAXAttributes* attributes) override;
  HRESULT endElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,
                     int local_name_length, const WCHAR* qualified_name, int qualified_name_length) override;
  HRESULT characters(const WCHAR* chars, int length) override;
};

class ZOVUZSaxHandler : public SAXContentHandlerImpl {
 public:
  explicit ZOVUZSaxHandler(QVIniAncestor<QVPropertyVector>* content, int code_page = 936);
  ~ZOVUZSaxHandler() override;

  HRESULT startDocument() override;
  HRESULT startElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,
                       int local_name_length, const WCHAR* qualified_name, int qualified_name_length,
                       ISAXAttributes* attributes) override;
  HRESULT endElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,
                     int local_name_length, const WCHAR* qualified_name, int qualified_name_length) override;
  HRESULT characters(const WCHAR* chars, int length) override;

 private:
  QVProperty record_;
  QVString section_;
  QVString field_;
  QVString text_;
  QVIniAncestor<QVPropertyVector>* content_;
  int depth_ = 0;
  XMLDataHandler* delegate_ = nullptr;
  int code_page_;
};
