/*
 * Carries the SAX events of an XML reply into a content of sections, each a list of records.
 * ZOVUZSaxHandler reads the root, the sections and the fields itself until a section's record
 * holds DATTYP "0", "1" or "2". From then on it creates the matching XMLData handler and passes
 * every later event to it. The delegates share XMLDataHandler's code-page conversion, text buffer
 * and skip logging, and each keeps a level counter that starts at 1, inside the root. Records read
 * outside the RESPONSE layouts go through Keep, which sends a record to the row sink when its
 * section matches and otherwise appends it to the content.
 */
#include "comm/zovuz_sax_handler.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/byte_text.h"
#include "core/qv_wide_string.h"
#include "core/t_exception.h"
#include "host/log.h"

namespace {

// Index that PutProperty always appends at: every record of a reply is kept.
constexpr std::uint32_t kAppend = UINT32_MAX;

// The line breaks a field loses at both ends of its value.
constexpr std::string_view kLineBreaks = "\r\n";

// A record of the package layout read whole: to the sink of its section,
// or appended to the content.
void Keep(QVIniAncestor<QVPropertyVector>& content, const ZOVUZSaxParser::RowSink* rows, const QVString& section,
          QVProperty&& record) {
  // The sink is compared by exact section name; with no sink, or another section, the record is
  // appended, so repeated sections keep every record in document order.
  if (rows != nullptr && section == rows->section)
    rows->take(std::move(record));
  else
    content.PutProperty(section, std::move(record), kAppend);
}

}  // namespace

// `level` is the depth the delegate is already at when it takes over; the outer handler passes 1,
// the open root.
XMLDataHandler::XMLDataHandler(QVProperty* info, QVIniAncestor<QVPropertyVector>* content, int level, int code_page,
                               const ZOVUZSaxParser::RowSink* rows)
    : info_(info), content_(content), level_(level), code_page_(code_page), rows_(rows) {}

QVString XMLDataHandler::ToAnsi(const WCHAR* text, int length) const {
  QVString out;
  // Conversion uses the code page the handler was made with, the same one used for names and text,
  // so names compare against plain byte strings such as "SUMMARY".
  QVWideString::AppendAnsi(std::u16string_view(text, static_cast<std::size_t>(length)), code_page_, out);
  return out;
}

void XMLDataHandler::AppendText(const WCHAR* chars, int length) {
  QVWideString::AppendAnsi(std::u16string_view(chars, static_cast<std::size_t>(length)), code_page_, text_);
}

HRESULT XMLDataHandler::Skipped(const QVString& what) {
  // Logged at info level; returning S_FALSE leaves the caller's level already decremented, so the
  // skip never unbalances the depth.
  Log::Info("Skipped " + what + " with its content", "XMLDataHandler");
  return S_FALSE;
}

HRESULT XMLData0Handler::startElement(const WCHAR*, int, const WCHAR* local, int local_length, const WCHAR*, int,
                                      ISAXAttributes*) {
  // The level is raised before the test, so the section starts at 2; text is cleared only there,
  // which lets text around a nested element in a section join up, e.g. "A=1<X>no</X>2" gives
  // "A=12".
  if (++level_ == 2) {
    section_ = ToAnsi(local, local_length);
    text_.clear();
  }
  return S_OK;
}

HRESULT XMLData0Handler::characters(const WCHAR* chars, int length) {
  // Text of deeper elements is not appended, so nested content is dropped while the section's own
  // text is kept.
  if (level_ == 2) AppendText(chars, length);
  return S_OK;
}

HRESULT XMLData0Handler::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) {
  // The level is taken before decrementing, so `level` is the depth of the element that is ending.
  const int level = level_--;
  if (level != 2) return S_OK;
  // Blanks are trimmed first and then CR/LF, so " \r\n A=1\r\n " ends as "A=1".
  const QVString text(ByteText::Trim(ByteText::Trim(text_), kLineBreaks));
  text_.clear();
  if (section_ == "SUMMARY") {
    QVProperty record;
    record.Parse(text);
    // Index 0 replaces the first SUMMARY record, so a second SUMMARY element overwrites the first
    // rather than adding a record.
    content_->PutProperty("SUMMARY", record, 0);
  } else if (section_ == "DETAIL") {
    // The whole DETAIL section is replaced by the lines cut at LF, so only the last DETAIL
    // element's rows remain.
    content_->SetVecProperty("DETAIL", QVPropertyVector(text, " ;", "\n"));
  } else {
    return Skipped("unknown section " + section_);
  }
  return S_OK;
}

HRESULT XMLData1Handler::startElement(const WCHAR*, int, const WCHAR* local, int local_length, const WCHAR*, int,
                                      ISAXAttributes*) {
  ++level_;
  // At level 2 a section opens and its record starts empty; levels 3 (SUMMARY) and 4 (DETAIL) name
  // a field, and level 3 in DETAIL is a row of any name.
  if (level_ == 2) {
    section_ = ToAnsi(local, local_length);
    record_.clear();
  } else if (level_ == 3 && section_ == "SUMMARY") {
    field_ = ToAnsi(local, local_length);
  } else if (level_ == 4 && section_ == "DETAIL") {
    field_ = ToAnsi(local, local_length);
  } else if (level_ != 3 || section_ != "DETAIL") {
    // Every other element, including anything inside a field, answers S_FALSE without clearing the
    // text, so a field's text around a nested element survives.
    return S_FALSE;
  }
  text_.clear();
  return S_OK;
}

HRESULT XMLData1Handler::characters(const WCHAR* chars, int length) {
  // Whitespace between DETAIL rows (level 3) is never appended, so indented markup leaves no stray
  // text.
  if ((level_ == 3 && section_ == "SUMMARY") || (level_ == 4 && section_ == "DETAIL")) AppendText(chars, length);
  return S_OK;
}

HRESULT XMLData1Handler::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) {
  const int level = level_--;
  const bool summary = section_ == "SUMMARY";
  const bool detail = section_ == "DETAIL";
  // An unknown section gets field level 2, so any element ending inside it takes the early return
  // below.
  const int field_level = summary ? 3 : detail ? 4 : 2;
  if (level > field_level) {
    // Inside a field (or an unknown section): the field's own text is kept.
    return level == field_level + 1 && field_level > 2 ? Skipped("element inside field " + field_) : S_FALSE;
  }
  HRESULT answer = S_OK;
  if (level == 4) {
    // DETAIL field values are kept exactly, blanks and line ends included.
    record_[field_] = text_;
  } else if (level == 3 && summary) {
    record_[field_] = ByteText::Trim(text_, kLineBreaks);
  } else if (level == 3) {
    // The end of a DETAIL row appends its record and clears it for the next row, so each row name
    // (RECORD or otherwise) yields one record.
    content_->PutProperty("DETAIL", record_, kAppend);
    record_.clear();
  } else if (level == 2 && summary) {
    content_->PutProperty("SUMMARY", record_, 0);
    record_.clear();
  } else if (level == 2 && !detail) {
    // The unknown section is logged once at its own end; a DETAIL end needs no action because its
    // rows are already stored.
    answer = Skipped("unknown section " + section_);
  } else if (level < 2) {
    answer = S_FALSE;  // the root's own end
  }
  text_.clear();
  return answer;
}

HRESULT XMLData2Handler::startElement(const WCHAR*, int, const WCHAR* local, int local_length, const WCHAR*, int,
                                      ISAXAttributes*) {
  ++level_;
  // Only the section (level 2) and its fields (level 3) are tracked; deeper elements answer
  // S_FALSE and their text is not appended.
  if (level_ == 2) {
    section_ = ToAnsi(local, local_length);
    record_.clear();
    return S_OK;
  }
  if (level_ == 3) {
    field_ = ToAnsi(local, local_length);
    text_.clear();
    return S_OK;
  }
  return S_FALSE;
}

HRESULT XMLData2Handler::endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) {
  const int level = level_--;
  if (level == 3) {
    // CR and LF are stripped from the ends while inner blanks stay, so "\r\nA&B\r\nC\r\n" gives
    // "A&B\r\nC".
    record_[field_] = ByteText::Trim(text_, kLineBreaks);
    text_.clear();
    return S_OK;
  }
  if (level == 2) {
    Keep(*content_, rows_, section_, std::move(record_));
    // The record was moved into Keep, so it is cleared to reach a defined empty state before the
    // next section.
    record_.clear();
    text_.clear();
    return S_OK;
  }
  return S_FALSE;
}

HRESULT XMLData2Handler::characters(const WCHAR* chars, int length) {
  if (level_ != 3) return S_FALSE;
  // A chunk that is exactly one LF is stored as CR LF; other chunks are converted as given.
  if (length == 1 && chars[0] == u'\n')
    text_ += "\r\n";
  else
    AppendText(chars, length);
  return S_OK;
}

ZOVUZSaxHandler::ZOVUZSaxHandler(QVIniAncestor<QVPropertyVector>* content, int code_page,
                                 const ZOVUZSaxParser::RowSink* rows)
    : content_(content), code_page_(code_page), rows_(rows) {
  // The content is dereferenced on every event and at document start, so null is refused here
  // rather than later.
  if (!content) throw TException("Content QVIniPlus can't be null.");
}

ZOVUZSaxHandler::~ZOVUZSaxHandler() { delete delegate_; }

HRESULT ZOVUZSaxHandler::startDocument() {
  record_.clear();
  section_.clear();
  field_.clear();
  text_.clear();
  // The content is emptied and any delegate dropped at each document start, so a handler reused
  // for a second parse starts from nothing.
  content_->clear();
  depth_ = 0;
  delete delegate_;
  delegate_ = nullptr;
  return S_OK;
}

HRESULT ZOVUZSaxHandler::startElement(const WCHAR* uri, int uri_length, const WCHAR* local, int local_length,
                                      const WCHAR* qname, int qname_length, ISAXAttributes* attributes) {
  if (delegate_)
    return delegate_->startElement(uri, uri_length, local, local_length, qname, qname_length, attributes);
  ++depth_;
  // The root's name is ignored; only the depth changes.
  if (depth_ == 1) return S_OK;
  if (depth_ == 2) {
    section_.clear();
    QVWideString::AppendAnsi(std::u16string_view(local, static_cast<std::size_t>(local_length)), code_page_, section_);
    record_.clear();
    return S_OK;
  }
  if (depth_ == 3) {
    field_.clear();
    QVWideString::AppendAnsi(std::u16string_view(local, static_cast<std::size_t>(local_length)), code_page_, field_);
    text_.clear();
    return S_OK;
  }
  return S_FALSE;
}

HRESULT ZOVUZSaxHandler::characters(const WCHAR* chars, int length) {
  if (delegate_) return delegate_->characters(chars, length);
  if (depth_ != 3) return S_FALSE;
  QVWideString::AppendAnsi(std::u16string_view(chars, static_cast<std::size_t>(length)), code_page_, text_);
  return S_OK;
}

HRESULT ZOVUZSaxHandler::endElement(const WCHAR* uri, int uri_length, const WCHAR* local, int local_length,
                                    const WCHAR* qname, int qname_length) {
  if (delegate_) return delegate_->endElement(uri, uri_length, local, local_length, qname, qname_length);
  const int depth = depth_--;
  if (depth == 3) {
    // Outer-level values are trimmed of blanks, unlike the delegates' values, so "  NTX  " becomes
    // "NTX".
    record_[field_] = ByteText::Trim(text_);
    text_.clear();
  } else if (depth == 2) {
    // Without a DATTYP that names a layout the reply is read section by section.
    const QVString type = record_.GetValue("DATTYP");
    if (type == "0" || type == "1" || type == "2") {
      // The record is copied, not moved, because `record_` stays in place and its address is
      // handed to the delegate created below.
      Keep(*content_, rows_, section_, QVProperty(record_));
    } else {
      Keep(*content_, rows_, section_, std::move(record_));
      record_.clear();
    }
    // After the decrement the depth is 1, matching the delegate's starting level; from here on
    // every event, including the root's end, goes to the delegate.
    if (type == "0") delegate_ = new XMLData0Handler(&record_, content_, 1, code_page_);
    if (type == "1") delegate_ = new XMLData1Handler(&record_, content_, 1, code_page_);
    if (type == "2") delegate_ = new XMLData2Handler(&record_, content_, 1, code_page_, rows_);
    text_.clear();
  }
  return S_OK;
}
