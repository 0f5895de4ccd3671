// The setters of TBaseTemplateFrm that bring one property of a control into
// the user's language: texts, font character set and size, lists, item
// captions, the controls' language and input method.
#include <functional>
#include <optional>

#include "core/t_exception.h"
#include "host/txr.h"
#include "platform/qvctl/qv_data_aware.h"
#include "platform/vcl/bars.h"
#include "platform/vcl/combo_box.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/list_view.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/strings.h"
#include "ui/base_template_frm.h"

namespace {

// How a text property of a class is read and written.
struct TextAccess {
  // Both closures capture the component pointer, so they are only valid while that component
  // lives.
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

// Menu items and open dialogs are matched before the TControl branch, and each answers only its
// own properties. CtrlName is the one property looked up on any TQVDataAware. Everything else
// needs a TControl. An unknown class or property gives nullopt, which callers treat as nothing to
// do.
std::optional<TextAccess> AccessOf(TComponent* component, const std::string& P) {
  if (auto* item = dynamic_cast<TMenuItem*>(component)) {
    if (P == "Caption") return TextAccess{[=] { return item->Caption(); }, [=](auto& t) { item->SetCaption(t); }};
    if (P == "Hint") return TextAccess{[=] { return item->Hint; }, [=](auto& t) { item->Hint = t; }};
    return std::nullopt;
  }
  if (auto* dialog = dynamic_cast<TOpenDialog*>(component)) {
    if (P == "Title") return TextAccess{[=] { return dialog->Title; }, [=](auto& t) { dialog->Title = t; }};
    if (P == "Filter") return TextAccess{[=] { return dialog->Filter; }, [=](auto& t) { dialog->Filter = t; }};
    return std::nullopt;
  }
  if (P == "CtrlName") {
    auto* data = dynamic_cast<TQVDataAware*>(component);
    if (data == nullptr) return std::nullopt;
    return TextAccess{[=] { return data->CtrlName; }, [=](auto& t) { data->SetCtrlName(t); }};
  }
  auto* control = dynamic_cast<TControl*>(component);
  if (control == nullptr) return std::nullopt;
  // SimpleText is offered only by status bars, and other controls give nullopt for it.
  if (P == "SimpleText") {
    auto* bar = dynamic_cast<TCustomStatusBar*>(component);
    if (bar == nullptr) return std::nullopt;
    return TextAccess{[=] { return bar->SimpleText(); }, [=](auto& t) { bar->SetSimpleText(t); }};
  }
  // Caption and Text both go through Text(), so either key localises the same property.
  if (P == "Caption" || P == "Text")
    return TextAccess{[=] { return control->Text(); }, [=](auto& t) { control->SetText(t); }};
  if (P == "Hint") return TextAccess{[=] { return control->Hint; }, [=](auto& t) { control->Hint = t; }};
  if (P == "HelpKeyword")
    return TextAccess{[=] { return control->HelpKeyword; }, [=](auto& t) { control->SetHelpKeyword(t); }};
  return std::nullopt;
}

[[noreturn]] void Unsupported(int code_page) { throw TException("Unsupported charset:" + std::to_string(code_page)); }

}  // namespace

// A property this code cannot reach, or one whose current value is empty, counts as done (true).
// An empty translation for a non-empty value returns Failed's result and leaves the old text in
// place.
bool TBaseTemplateFrm::SetTextProperty(const QVIniPlus& strings, TComponent* component, const std::string& P) {
  const std::optional<TextAccess> access = AccessOf(component, P);
  if (!access || access->get().empty()) return true;
  const QVString text = GetPropertyContent(strings, component, P);
  if (text.empty()) return Failed(component, P);
  access->set(text);
  return true;
}

// With accept_empty set, a non-empty filter is overwritten by whatever GetPropertyContent returns,
// even an empty text, and the call never fails. Without it, the call follows SetTextProperty's
// rules.
bool TBaseTemplateFrm::SetFilterProperty(const QVIniPlus& strings, TOpenDialog* dialog, bool accept_empty) {
  if (!accept_empty) return SetTextProperty(strings, dialog, "Filter");
  if (dialog->Filter.empty()) return true;
  dialog->Filter = GetPropertyContent(strings, dialog, "Filter");
  return true;
}

// Only three code pages are known. Any other code page throws through Unsupported before the font
// is touched.
void TBaseTemplateFrm::ApplyCharset(TFont& font) {
  const int code_page = TXR::GetCurrentCharset();
  if (code_page == TXR::kCodePageGBK) {
    font.Charset = 134;
  } else if (code_page == TXR::kCodePageBig5) {
    font.Charset = 136;
  } else if (code_page == TXR::kCodePageEnglish) {
    font.Charset = 0;
  } else {
    Unsupported(code_page);
  }
}

bool TBaseTemplateFrm::SetFontCharset(TControl* control) {
  ApplyCharset(*control->Font());
  return true;
}

bool TBaseTemplateFrm::SetChartFontCharset(TFont* font) {
  ApplyCharset(*font);
  return true;
}

// Unlike the charset setters, an unknown code page here leaves the size as it is and still returns
// true.
bool TBaseTemplateFrm::SetFontSize(TControl* control) {
  const int code_page = TXR::GetCurrentCharset();
  if (code_page == TXR::kCodePageEnglish || code_page == TXR::kCodePageGBK || code_page == TXR::kCodePageBig5)
    control->Font()->Size = 9;
  return true;
}

bool TBaseTemplateFrm::SetStringsProperty(const QVIniPlus& strings, TComponent* control, const std::string& P,
                                          TStrings* list) {
  const QVProperty entries = GetPrefixedContents(GetSection(strings, control), P);
  if (entries.empty()) return list->Count() == 0 ? true : Failed(control, P);
  if (static_cast<int>(entries.size()) != list->Count()) return Failed(control, P);
  for (int i = 0; i < list->Count(); ++i) {
    auto entry = entries.find(QVString(P + "." + std::to_string(i)));
    if (entry == entries.end()) return Failed(control, P);
    list->Put(i, entry->second);
  }
  return true;
}

namespace {

// The lookup key for each index is P, ".", the index and the suffix. A missing key skips that
// item, so a partial translation is never an error and the result is always true.
bool WriteCaptions(const QVProperty& entries, const std::string& P, const std::string& suffix, int count,
                   const std::function<void(int, const std::string&)>& write) {
  for (int i = 0; i < count; ++i) {
    auto entry = entries.find(QVString(P + "." + std::to_string(i) + suffix));
    if (entry != entries.end()) write(i, entry->second);
  }
  return true;
}

}  // namespace

bool TBaseTemplateFrm::SetItemCaptions(const QVIniPlus& strings, TComponent* control, const std::string& P,
                                       const std::string& suffix, TComboExItems* items) {
  return WriteCaptions(GetPrefixedContents(GetSection(strings, control), P), P, suffix, items->GetCount(),
                       [&](int i, const std::string& text) { items->GetComboItem(i)->SetCaption(text); });
}

bool TBaseTemplateFrm::SetItemCaptions(const QVIniPlus& strings, TComponent* control, const std::string& P,
                                       const std::string& suffix, TListColumns* columns) {
  return WriteCaptions(GetPrefixedContents(GetSection(strings, control), P), P, suffix, columns->GetCount(),
                       [&](int i, const std::string& text) { columns->GetItem(i)->SetCaption(text); });
}

// This matches ApplyCharset's three code pages, each mapped to its own Language value. Any other
// code page throws.
bool TBaseTemplateFrm::SetLanguage(TQVDataAware* control) {
  const int code_page = TXR::GetCurrentCharset();
  if (code_page == TXR::kCodePageGBK) {
    control->Language = 1;
  } else if (code_page == TXR::kCodePageBig5) {
    control->Language = 2;
  } else if (code_page == TXR::kCodePageEnglish) {
    control->Language = 0;
  } else {
    Unsupported(code_page);
  }
  return true;
}

bool TBaseTemplateFrm::ClearImeName(TWinControl* control) {
  control->ImeName.clear();
  return true;
}
