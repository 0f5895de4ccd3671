// Stand-in for the home platform's SAX reader (MSXML 4.0's SAXXMLReader40),
// reached through COM: CoCreateInstance(CLSID_SAXXMLReader40, nullptr,
// CLSCTX_ALL, IID_ISAXXMLReader, ...).
//
// The reader stands on expat and keeps the behaviour the module relies on:
// - parse takes a VARIANT of type VT_BSTR holding the document as wide
//   text, already converted by the caller, or of type VT_UNKNOWN holding an
//   object that answers ISequentialStream (sequential_stream.h) whose bytes
//   are the document as wide text: UTF-16, little-endian, after the
//   byte-order mark FF FE; the encoding the document declares is ignored.
//   Another object, or a stream without that mark, is E_INVALIDARG before
//   any event; a failing Read stops the parse with its code. Either input
//   is read piece by piece: the reader holds no copy of the whole document;
// - end-of-line handling as XML 1.0 wants it: CR LF and a lone CR become LF,
//   also inside CDATA;
// - elements are reported by local name (a prefix is dropped; the qualified
//   name is passed as the third name); attributes are not reported (null);
// - CDATA sections arrive as characters; character data arrives in chunks
//   as expat produces them: a line break is a chunk of its own, an entity
//   reference a chunk of its own;
// - an event answering S_OK or S_FALSE lets the parse go on; a failure code
//   stops it and parse answers that code;
// - a document that is not well-formed gives SAX_E_NOT_WELL_FORMED after the
//   events of everything read before the fault; what the handler stored
//   stays. A document type declaration is refused the same way (no entity of
//   a reply is ever expanded).
//
// putContentHandler takes a reference on the handler and drops the one it
// held; the reader's last Release drops the handler's reference. A null
// handler is E_INVALIDARG; tests can make the call fail (FailPutContentHandler).
#pragma once

#include "platform/com/sax_content_handler.h"
#include "platform/com/sequential_stream.h"
#include "platform/com/variant.h"

// {7C6E29BC-8B8B-4C3D-859E-AF6CD158BE0F}
inline constexpr CLSID CLSID_SAXXMLReader40 = {
    0x7C6E29BC, 0x8B8B, 0x4C3D, {0x85, 0x9E, 0xAF, 0x6C, 0xD1, 0x58, 0xBE, 0x0F}};
// {A4F96ED0-F829-476E-81C0-CDC7BD2A0802}
inline constexpr IID IID_ISAXXMLReader = {
    0xA4F96ED0, 0xF829, 0x476E, {0x81, 0xC0, 0xCD, 0xC7, 0xBD, 0x2A, 0x08, 0x02}};

inline constexpr HRESULT SAX_E_NOT_WELL_FORMED = static_cast<HRESULT>(0xC00CE501u);

struct ISAXXMLReader : IUnknown {
  virtual HRESULT getContentHandler(ISAXContentHandler** handler) = 0;
  virtual HRESULT putContentHandler(ISAXContentHandler* handler) = 0;
  virtual HRESULT parse(VARIANT input) = 0;

 protected:
  ~ISAXXMLReader() = default;
};

namespace kst::com {

// The class factory of CLSID_SAXXMLReader40.
HRESULT CreateSAXXMLReader(REFIID iid, void** object);

// Every putContentHandler fails with E_FAIL until the reset.
void FailPutContentHandler(bool fail);

}  // namespace kst::com
