// SAXContentHandlerImpl: the base of the handlers that receive the XML
// reader's events. Every event does nothing and answers S_OK, so a reply
// handler overrides only what it needs (startElement, endElement,
// characters).
//
// A COM object with a plain (not interlocked) reference count that starts
// at 0: create it with new, AddRef it while you hold it, and let the last
// Release delete it. QueryInterface answers IUnknown and ISAXContentHandler
// (adding a reference through the object's own AddRef) and E_NOINTERFACE,
// with a null out pointer, for anything else.
#pragma once

#include "platform/com/sax_content_handler.h"

class SAXContentHandlerImpl : public ISAXContentHandler {
 public:
  SAXContentHandlerImpl() = default;
  SAXContentHandlerImpl(const SAXContentHandlerImpl&) = delete;
  SAXContentHandlerImpl& operator=(const SAXContentHandlerImpl&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT putDocumentLocator(ISAXLocator* locator) override;
  HRESULT startDocument() override;
  HRESULT endDocument() override;
  HRESULT startPrefixMapping(const WCHAR* prefix, int prefix_length, const WCHAR* uri, int uri_length) override;
  HRESULT endPrefixMapping(const WCHAR* prefix, int prefix_length) override;
  HRESULT startElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,
                       int local_name_length, const WCHAR* qualified_name, int qualified_name_length,
                       ISAXAttributes* attributes) override;
  HRESULT endElement(const WCHAR* namespace_uri, int namespace_uri_length, const WCHAR* local_name,
                     int local_name_length, const WCHAR* qualified_name, int qualified_name_length) override;
  HRESULT characters(const WCHAR* chars, int length) override;
  HRESULT ignorableWhitespace(const WCHAR* chars, int length) override;
  HRESULT processingInstruction(const WCHAR* target, int target_length, const WCHAR* data, int data_length) override;
  HRESULT skippedEntity(const WCHAR* name, int name_length) override;

  // After the interface's slots, as the object's own.
  virtual ~SAXContentHandlerImpl() = default;

 private:
  LONG ref_count_ = 0;
};
