#include "ui/base_template_frm.h"

#include "host/log.h"
#include "host/txr.h"
#include "platform/vcl/application.h"

KST_VCL_CLASS_INFO(TBaseTemplateFrm, TForm)

namespace {

const char kProperty[] = "property";
const char kContent[] = "content";

bool StopsTheChain(const std::string& name) {
  return name == "TBaseTemplateFrm" || name == "TForm" || name == "TFrame" || name == "TObject";
}

}  // namespace

TBaseTemplateFrm::TBaseTemplateFrm(TComponent* AOwner, const TDesign& design) : TForm(AOwner, design) {
  OnCreate = TNotifyEvent(this, &TBaseTemplateFrm::FormCreate);
}

void TBaseTemplateFrm::FormCreate(TObject*) {
  const QVIniPlus strings = BuildTemplate(this);
  if (SetComponetsStrings(strings, this)) return;
  std::string entry = "Kestrum::" + ClassName() + "::FormCreate::SetComponetsStrings() failed with message:\r\n";
  for (const auto& line : ErrorList) entry += line + "\r\n";
  entry += "\r\nPlease use StrHarvest to collect the string resources!";
  Log::Error(entry);
}

void TBaseTemplateFrm::HandleCreateException(const std::string& message) {
  Log::Error(message, "Kestrum::" + ClassName() + "::FormCreate");
  TForm::HandleCreateException(message);
}

std::vector<std::string> TBaseTemplateFrm::ClassChain(const TComponent& component) {
  std::vector<std::string> chain{component.ClassName()};
  // A bare stopping class (a TFrame as it is) is its own whole chain.
  if (StopsTheChain(chain[0])) return chain;
  for (TClass parent = component.ClassParent(); parent != nullptr; parent = parent->ClassParent()) {
    if (StopsTheChain(parent->ClassName())) break;
    chain.push_back(parent->ClassName());
  }
  return chain;
}

QVIniPlus TBaseTemplateFrm::BuildTemplate(const TComponent* component) {
  const std::vector<std::string> chain = ClassChain(*component);
  QVIniPlus result;
  for (auto name = chain.rbegin(); name != chain.rend(); ++name) {
    QVIniPlus fetched;
    TXR::GetVCLStrings(fetched, *name);
    for (const auto& [section_name, records] : fetched) {
      auto existing = result.find(section_name);
      if (existing == result.end()) {
        result[section_name] = records;
        continue;
      }
      QVPropertyVector& section = existing->second;
      for (const QVProperty& record : records) {
        const int at = FindRecord(section, record.GetValue(kProperty));
        if (at >= 0) {
          section[static_cast<size_t>(at)] = record;
        } else {
          section.push_back(record);
        }
      }
    }
  }
  return result;
}

int TBaseTemplateFrm::FindRecord(const QVPropertyVector& section, const std::string& property) {
  for (size_t i = 0; i < section.size(); ++i)
    if (section[i].GetValue(kProperty) == property) return static_cast<int>(i);
  return -1;
}

const QVPropertyVector& TBaseTemplateFrm::EmptySection() {
  static const QVPropertyVector empty;
  return empty;
}

const QVPropertyVector& TBaseTemplateFrm::GetSection(const QVIniPlus& strings, const TComponent* component) {
  const std::string name =
      dynamic_cast<const TCustomForm*>(component) != nullptr ? component->ClassName() : component->Name();
  auto it = strings.find(name);
  return it == strings.end() ? EmptySection() : it->second;
}

QVString TBaseTemplateFrm::GetContent(const QVPropertyVector& section, const std::string& property) {
  for (const QVProperty& record : section) {
    if (!record.ContainsKey(kProperty) || !record.ContainsKey(kContent)) continue;
    if (record.GetValue(kProperty) == property) return record.GetValue(kContent);
  }
  return QVString();
}

QVString TBaseTemplateFrm::GetPropertyContent(const QVIniPlus& strings, const TComponent* component,
                                              const std::string& property) {
  return GetContent(GetSection(strings, component), property);
}

QVProperty TBaseTemplateFrm::GetPrefixedContents(const QVPropertyVector& section, const std::string& prefix) {
  QVProperty found;
  for (const QVProperty& record : section) {
    if (!record.ContainsKey(kProperty) || !record.ContainsKey(kContent)) continue;
    const QVString property = record.GetValue(kProperty);
    if (property.compare(0, prefix.size(), prefix) == 0 && property.size() >= prefix.size())
      found[property] = record.GetValue(kContent);
  }
  return found;
}

bool TBaseTemplateFrm::Failed(const TComponent* component, const std::string& P) {
  ErrorList.push_back(QVString("Control " + component->Name() + " property " + P + " set failed."));
  return false;
}
