// Stand-in for the SAX content-handler interface of the home platform's XML
// reader: ISAXContentHandler with its eleven events in the reader's slot
// order, after IUnknown. Names and texts arrive as UTF-16 (char16_t) with
// their lengths; they are not NUL-terminated. Every event returns S_OK (or
// S_FALSE) to go on, an error to stop the parse.
//
// ISAXLocator and ISAXAttributes are only named here; the reader's own
// header gives them their members.
#pragma once

#include "platform/com/unknown.h"

struct ISAXLocator;
struct ISAXAttributes;

// {1545CDFA-9E4E-4497-A8A4-2BF7D0112C44}
inline constexpr IID IID_ISAXContentHandler = {
    0x1545CDFA, 0x9E4E, 0x4497, {0xA8, 0xA4, 0x2B, 0xF7, 0xD0, 0x11, 0x2C, 0x44}};

struct ISAXContentHandler : IUnknown {
  virtual HRESULT putDocumentLocator(ISAXLocator* locator) = 0;
  virtual HRESULT startDocument() = 0;
  virtual HRESULT endDocument() = 0;
  virtual HRESULT startPrefixMapping(const WCHAR* prefix, int prefix_length, const WCHAR* uri, int uri_length) = 0;
  virtual HRESULT endPrefixMapping(const WCHAR* prefix, int prefix_length) = 0;
  virtual HRESULT startElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,
                               int local_name_length, const WCHAR* qualified_name, int qualified_name_length,
                               ISAXAttributes* attributes) = 0;
  virtual HRESULT endElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,
                             int local_name_length, const WCHAR* qualified_name, int qualified_name_length) = 0;
  virtual HRESULT characters(const WCHAR* chars, int length) = 0;
  virtual HRESULT ignorableWhitespace(const WCHAR* chars, int length) = 0;
  virtual HRESULT processingInstruction(const WCHAR* target, int target_length, const WCHAR* data, int data_length) = 0;
  virtual HRESULT skippedEntity(const WCHAR* name, int name_length) = 0;

 protected:
  ~ISAXContentHandler() = default;
};
