#include "comm/zovuz_sax_handler.h"

#include <cstdint>

#include "core/qv_util.h"
#include "core/qv_wide_string.h"
#include "core/t_exception.h"

namespace {

// Index that PutProperty always appends at: every record of a reply is kept.
constexpr std::uint32_t kAppend = UINT32_MAX;

}  // namespace

XMLDataHandler::XMLDataHandler(QVProperty* info, QVIniAncestor<QVPropertyVector>* content, int level, int code_page)
    : info_(info), content_(content), level_(level), code_page_(code_page) {
  strip_.push_back("\r");
  strip_.push_back("\n");
}

QVString XMLDataHandler::ToAnsi(const WCHAR* text, int length) const {
  return QVWideString(text, length).ToAnsi(code_page_);
}

HRESULT XMLData2Handler::startElement(const WCHAR*, int, const WCHAR* local, int local_length, const WCHAR*, int,
                                      ISAXAttributes*) {
  ++level_;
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
    record_[field_] = text_.TrimAny(strip_, 2);
    text_.clear();
    return S_OK;
  }
  if (level == 2) {
    content_->PutProperty(section_, record_, kAppend);
    record_.clear();
    text_.clear();
    return S_OK;
  }
  return S_FALSE;
}

HRESULT XMLData2Handler::characters(const WCHAR* chars, int length) {
  if (level_ != 3) return S_FALSE;
  if (length == 1 && chars[0] == u'\n')
    text_ += "\r\n";
  else
    text_ += ToAnsi(chars, length);
  return S_OK;
}

ZOVUZSaxHandler::ZOVUZSaxHandler(QVIniAncestor<QVPropertyVector>* content, int code_page)
    : content_(content), code_page_(code_page) {
  if (!content) throw TException("Content QVIniPlus can't be null.");
}

ZOVUZSaxHandler::~ZOVUZSaxHandler() { delete delegate_; }

HRESULT ZOVUZSaxHandler::startDocument() {
  record_.clear();
  section_.clear();
  field_.clear();
  text_.clear();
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
  if (depth_ == 1) return S_OK;
  if (depth_ == 2) {
    section_ = QVWideString(local, local_length).ToAnsi(code_page_);
    record_.clear();
    return S_OK;
  }
  if (depth_ == 3) {
    field_ = QVWideString(local, local_length).ToAnsi(code_page_);
    text_.clear();
    return S_OK;
  }
  return S_FALSE;
}

HRESULT ZOVUZSaxHandler::characters(const WCHAR* chars, int length) {
  if (delegate_) return delegate_->characters(chars, length);
  if (depth_ != 3) return S_FALSE;
  text_ += QVWideString(chars, length).ToAnsi(code_page_);
  return S_OK;
}

HRESULT ZOVUZSaxHandler::endElement(const WCHAR* uri, int uri_length, const WCHAR* local, int local_length,
                                    const WCHAR* qname, int qname_length) {
  if (delegate_) return delegate_->endElement(uri, uri_length, local, local_length, qname, qname_length);
  const int depth = depth_--;
  if (depth == 3) {
    record_[field_] = QVUtil::Trim(text_);
    text_.clear();
  } else if (depth == 2) {
    content_->PutProperty(section_, record_, kAppend);
    // The RESPONSE layouts "0" and "1" have no reader in this module yet:
    // such a reply, like one without DATTYP, is read section by section.
    if (record_.GetValue("DATTYP") == "2") delegate_ = new XMLData2Handler(&record_, content_, 1, code_page_);
    text_.clear();
  }
  return S_OK;
}
