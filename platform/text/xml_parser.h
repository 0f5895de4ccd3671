// The platform stand-ins' one XML parser: expat over a whole document held
// in memory, or over a document handed over piece by piece, reporting
// elements and character data to callbacks.
//
// Names come as written ("x:row", no namespace processing) or, with
// Names::Local, by their local part after namespace processing (an
// undeclared prefix is then a fault of the document). Character data is
// handed over in the chunks expat produces (a line break, an entity
// reference each arrive as a chunk of their own); nothing is buffered.
//
// A document type declaration is refused as Malformed: no entity of a
// document the stand-ins read is ever expanded. A callback may end the parse
// with Stop(); one that throws ends it too, and its exception is raised
// again by Parse once expat has returned (nothing unwinds through expat).
// What the callbacks saw before a fault or a stop stays theirs.
#pragma once

#include <exception>
#include <functional>
#include <string_view>

namespace kst::text {

// The attributes of an element as expat hands them over.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char* const* pairs) : pairs_(pairs) {}
  // The value of the attribute of that name (its local part, for a parser
  // of local names); the last one when several share it; null when none.
  const char* Find(std::string_view name) const;

 private:
  const char* const* pairs_;  // name, value, name, value, ..., null
};

class XmlParser {
 public:
  enum class Names { AsWritten, Local };
  enum class Outcome { Complete, Stopped, Malformed };

  // `encoding` overrides what the document declares (null: as declared, else
  // UTF-8).
  explicit XmlParser(Names names = Names::AsWritten, const char* encoding = nullptr)
      : names_(names), encoding_(encoding) {}
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  std::function<void(std::string_view name, const XmlAttributes& attributes)> on_start;
  std::function<void(std::string_view name)> on_end;
  std::function<void(std::string_view text)> on_text;

  Outcome Parse(std::string_view document);
  // The document in pieces: `next` answers the next piece (valid until it is
  // called again, shorter than 2 GB), an empty one at the end. Only the
  // piece being read is held, so a large document costs no copy of itself.
  Outcome Parse(const std::function<std::string_view()>& next);
  // From a callback: the parse ends after it; Parse answers Stopped.
  void Stop();

 private:
  struct Callbacks;

  Names names_;
  const char* encoding_;
  void* parser_ = nullptr;  // expat's, while Parse runs
  bool stopped_ = false;
  bool malformed_ = false;  // a document type declaration
  std::exception_ptr failure_;
};

}  // namespace kst::text
