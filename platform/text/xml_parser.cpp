/*
 * Drives expat over a document and turns its element and text events into the on_start, on_end and
 * on_text callbacks. Parse creates an expat parser for the run and points its user data at this
 * object, which the static Callbacks functions recover. It then hands expat pieces until an empty
 * one marks the end. A callback's exception is kept in failure_ and stops expat, a doctype sets
 * malformed_, and Stop sets stopped_; once expat is freed, Parse checks them in that order before
 * falling back on expat's own status. parser_ is non-null only while Parse runs.
 */
#include "platform/text/xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace kst::text {
namespace {

// Namespace processing joins the namespace and the local name with this
// character, which no XML name may hold.
constexpr char kSeparator = '\x01';

// For a namespaced name such as "urn:x" + kSeparator + "a" this gives "a"; a name without the
// separator (an unprefixed one with no default namespace, or any name with namespace processing
// off) comes back whole.
std::string_view Local(const char* name) {
  const char* cut = std::strrchr(name, kSeparator);
  return cut ? cut + 1 : name;
}

}  // namespace

const char* XmlAttributes::Find(std::string_view name) const {
  const char* found = nullptr;
  // Every pair is scanned rather than stopping at a match, so of x:id and id, both "id" by local
  // part, the later one wins.
  for (int i = 0; pairs_[i]; i += 2)
    if (Local(pairs_[i]) == name) found = pairs_[i + 1];
  return found;
}

struct XmlParser::Callbacks {
  // Nothing may unwind through expat's frames.
  template <class F>
  static void Guarded(void* data, F&& f) {
    auto* self = static_cast<XmlParser*>(data);
    // Any event expat still delivers after a stop is dropped here.
    if (self->stopped_) return;
    try {
      f(*self);
    } catch (...) {
      // Only the first exception is kept: Stop sets stopped_, so later events are dropped before a
      // second one could replace it.
      self->failure_ = std::current_exception();
      self->Stop();
    }
  }

  static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    Guarded(data, [&](XmlParser& self) {
      if (self.on_start) self.on_start(self.names_ == Names::Local ? Local(name) : name, XmlAttributes(attributes));
    });
  }
  static void XMLCALL End(void* data, const XML_Char* name) {
    Guarded(data, [&](XmlParser& self) {
      if (self.on_end) self.on_end(self.names_ == Names::Local ? Local(name) : name);
    });
  }
  static void XMLCALL Text(void* data, const XML_Char* text, int length) {
    Guarded(data, [&](XmlParser& self) {
      if (self.on_text) self.on_text(std::string_view(text, static_cast<std::size_t>(length)));
    });
  }
  static void XMLCALL Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* self = static_cast<XmlParser*>(data);
    // Not guarded and not through Stop: stopped_ stays false, so Parse tells a doctype (Malformed)
    // from a callback's stop.
    self->malformed_ = true;
    XML_StopParser(static_cast<XML_Parser>(self->parser_), XML_FALSE);
  }
};

XmlParser::Outcome XmlParser::Parse(std::string_view document) {
  // expat counts in int: a larger document goes in pieces.
  return Parse([&document]() {
    // A 5 GB view goes as two pieces of INT_MAX bytes, then the remaining bytes, then the empty
    // view that ends the parse; an empty document is a single empty piece, which expat rejects for
    // having no element, so it is Malformed.
    const std::string_view piece = document.substr(0, std::min<std::size_t>(document.size(), INT_MAX));
    document.remove_prefix(piece.size());
    return piece;
  });
}

XmlParser::Outcome XmlParser::Parse(const std::function<std::string_view()>& next) {
  // expat joins the namespace and the local name with kSeparator only in this mode, which is what
  // Local undoes.
  XML_Parser parser = names_ == Names::Local ? XML_ParserCreateNS(encoding_, kSeparator) : XML_ParserCreate(encoding_);
  if (!parser) throw std::bad_alloc();
  parser_ = parser;
  // Clearing the flags of the last run is what lets a parser that stopped or threw read the next
  // document.
  stopped_ = false;
  malformed_ = false;
  failure_ = nullptr;
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, &Callbacks::Start, &Callbacks::End);
  XML_SetCharacterDataHandler(parser, &Callbacks::Text);
  XML_SetStartDoctypeDeclHandler(parser, &Callbacks::Doctype);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

  XML_Status status = XML_STATUS_OK;
  try {
    // A stop makes XML_Parse answer an error, so the loop ends there too; the flags below tell a
    // stop from a fault.
    for (std::string_view piece = next(); status == XML_STATUS_OK; piece = next()) {
      const bool last = piece.empty();
      if (piece.size() > INT_MAX) throw std::length_error("a piece of XML longer than expat reads at once");
      status = XML_Parse(parser, piece.data(), static_cast<int>(piece.size()), last ? XML_TRUE : XML_FALSE);
      if (last) break;
    }
  } catch (...) {
    // next() and the length check can throw; expat is freed and parser_ cleared first, so Stop
    // never reaches a freed parser.
    XML_ParserFree(parser);
    parser_ = nullptr;
    throw;
  }
  XML_ParserFree(parser);
  parser_ = nullptr;
  // A stop and a doctype also leave status as an error, so these checks must come before it, with
  // a callback's exception ahead of both.
  if (failure_) std::rethrow_exception(failure_);
  if (malformed_) return Outcome::Malformed;
  if (stopped_) return Outcome::Stopped;
  return status == XML_STATUS_OK ? Outcome::Complete : Outcome::Malformed;
}

void XmlParser::Stop() {
  // A second Stop does nothing; outside Parse only stopped_ is set, and the next Parse clears it.
  if (stopped_) return;
  stopped_ = true;
  if (parser_) XML_StopParser(static_cast<XML_Parser>(parser_), XML_FALSE);
}

}  // namespace kst::text
