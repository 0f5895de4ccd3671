/*
 * Supplies do-nothing implementations of every SAX content event, along with reference counting
 * and interface lookup, so a derived reply handler overrides only the events it reads.
 */
#include "comm/sax_content_handler_impl.h"

// The out pointer is nulled before the IID check, so a refused interface leaves null. With single
// inheritance, IUnknown and ISAXContentHandler share one pointer.
HRESULT SAXContentHandlerImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_ISAXContentHandler)) return E_NOINTERFACE;
  *object = static_cast<ISAXContentHandler*>(this);
  AddRef();
  return S_OK;
}

ULONG SAXContentHandlerImpl::AddRef() { return static_cast<ULONG>(++ref_count_); }

// At zero the object deletes itself through its virtual destructor, which also destroys a derived
// handler fully. It returns 0 without reading members after the delete.
ULONG SAXContentHandlerImpl::Release() {
  const LONG count = --ref_count_;
  if (count > 0) return static_cast<ULONG>(count);
  delete this;
  return 0;
}

HRESULT SAXContentHandlerImpl::putDocumentLocator(ISAXLocator*) { return S_OK; }
HRESULT SAXContentHandlerImpl::startDocument() { return S_OK; }
HRESULT SAXContentHandlerImpl::endDocument() { return S_OK; }
HRESULT SAXContentHandlerImpl::startPrefixMapping(const WCHAR*, int, const WCHAR*, int) { return S_OK; }
HRESULT SAXContentHandlerImpl::endPrefixMapping(const WCHAR*, int) { return S_OK; }
HRESULT SAXContentHandlerImpl::startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int, ISAXAttributes*) {
  return S_OK;
}
HRESULT SAXContentHandlerImpl::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) { return S_OK; }
HRESULT SAXContentHandlerImpl::characters(const WCHAR*, int) { return S_OK; }
HRESULT SAXContentHandlerImpl::ignorableWhitespace(const WCHAR*, int) { return S_OK; }
HRESULT SAXContentHandlerImpl::processingInstruction(const WCHAR*, int, const WCHAR*, int) { return S_OK; }
HRESULT SAXContentHandlerImpl::skippedEntity(const WCHAR*, int) { return S_OK; }
