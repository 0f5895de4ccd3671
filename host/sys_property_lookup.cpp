// The fixed code tables of TSysProperty: one section of one table per coded
// field, name -> code by the host's reverse lookup, code -> name by its
// forward lookup. Arguments and answers pass unchanged.
#include "host/sys_command.h"
#include "host/sys_property.h"

namespace {

// Same table names as in sys_property_composite.cpp; each lookup below passes one of them together
// with a fixed section.
const std::string kHostParam = "SYS:PROP:HOSTPARAM";
const std::string kNewHostParam = "SYS:PROP:NEWHOSTPARAM";
const std::string kSysParam = "SYS:PROP:SYSPARAM";

// Forward lookup: the value stored under the code in that section. Arguments go through untrimmed,
// so " 21" does not find 21.
std::string NameOf(const std::string& table, const std::string& section, const std::string& code) {
  return SysCommand::GetIniValue(table, section, code);
}

// Reverse lookup: the key whose value equals the name, again with the argument untrimmed.
std::string CodeOf(const std::string& table, const std::string& section, const std::string& name) {
  return SysCommand::GetIniKey(table, section, name);
}

}  // namespace

// These two fields live in NEWHOSTPARAM. Each Get and GetC_ pair below reads one section in
// opposite directions.
std::string TSysProperty::GetCcyNbr(const std::string& name) { return CodeOf(kNewHostParam, "SYCCYNBR", name); }
std::string TSysProperty::GetC_CcyNbr(const std::string& code) {
  // Callers take "10" (the two characters, not a currency's name) as the
  // mark of a number the table does not name.
  std::string name = NameOf(kNewHostParam, "SYCCYNBR", code);
  // Only this member rewrites an empty answer, and a code stored with an empty value also becomes
  // "10". A failing host read is not turned into it, since the tests expect the exception to reach
  // the caller.
  return name.empty() ? "10" : name;
}
std::string TSysProperty::GetBbkNbr(const std::string& name) { return CodeOf(kNewHostParam, "NCBBKNBR", name); }
std::string TSysProperty::GetC_BbkNbr(const std::string& code) { return NameOf(kNewHostParam, "NCBBKNBR", code); }

// Only a forward lookup exists for the icon, keyed by whatever key the caller gives.
std::string TSysProperty::GetCcyIco(const std::string& key) { return NameOf(kSysParam, "CURRENCYICON", key); }
std::string TSysProperty::GetCorPst(const std::string& name) { return CodeOf(kSysParam, "NCCORPST", name); }
std::string TSysProperty::GetC_CorPst(const std::string& code) { return NameOf(kSysParam, "NCCORPST", code); }
std::string TSysProperty::GetCtfTyp(const std::string& name) { return CodeOf(kSysParam, "NCCTFTYP", name); }
std::string TSysProperty::GetC_CtfTyp(const std::string& code) { return NameOf(kSysParam, "NCCTFTYP", code); }
std::string TSysProperty::GetCtnCod(const std::string& name) { return CodeOf(kSysParam, "PBCNRCOD", name); }
std::string TSysProperty::GetC_CtnCod(const std::string& code) { return NameOf(kSysParam, "PBCNRCOD", code); }
// Several fields from here on have only the code-to-name direction.
std::string TSysProperty::GetC_UsrTyp(const std::string& code) { return NameOf(kSysParam, "NCUSRTYP", code); }
std::string TSysProperty::GetC_UsrSts(const std::string& code) { return NameOf(kSysParam, "NCUSRSTS", code); }
std::string TSysProperty::GetC_IntCod(const std::string& code) { return NameOf(kSysParam, "ACINTCOD", code); }
std::string TSysProperty::GetC_StsCod(const std::string& code) { return NameOf(kSysParam, "STSCOD", code); }
std::string TSysProperty::GetC_AccItm(const std::string& code) { return NameOf(kSysParam, "ACACCITM", code); }
std::string TSysProperty::GetSalTyp(const std::string& name) { return CodeOf(kSysParam, "SALTYP", name); }
std::string TSysProperty::GetC_SalTyp(const std::string& code) { return NameOf(kSysParam, "SALTYP", code); }
std::string TSysProperty::GetC_IntTyp(const std::string& code) { return NameOf(kSysParam, "ACINTTYP", code); }

// GetAgcTyp and GetAgpTyp, with their GetC_ partners, read the same NCAGCTYP section, so each pair
// gives identical answers.
std::string TSysProperty::GetAgcTyp(const std::string& name) { return CodeOf(kHostParam, "NCAGCTYP", name); }
std::string TSysProperty::GetC_AgcTyp(const std::string& code) { return NameOf(kHostParam, "NCAGCTYP", code); }
std::string TSysProperty::GetAgpTyp(const std::string& name) { return CodeOf(kHostParam, "NCAGCTYP", name); }
std::string TSysProperty::GetC_AgpTyp(const std::string& code) { return NameOf(kHostParam, "NCAGCTYP", code); }
std::string TSysProperty::GetBusCod(const std::string& name) { return CodeOf(kHostParam, "NCBUSCOD", name); }
std::string TSysProperty::GetC_BusCod(const std::string& code) { return NameOf(kHostParam, "NCBUSCOD", code); }
std::string TSysProperty::GetStlChn(const std::string& name) { return CodeOf(kHostParam, "NCSTLCHN", name); }
std::string TSysProperty::GetC_StlChn(const std::string& code) { return NameOf(kHostParam, "NCSTLCHN", code); }
std::string TSysProperty::GetC_ReqSts(const std::string& code) { return NameOf(kHostParam, "NCREQSTA", code); }
std::string TSysProperty::GetC_RtnFlg(const std::string& code) { return NameOf(kHostParam, "NCRTNFLG", code); }
std::string TSysProperty::GetC_OprChn(const std::string& code) { return NameOf(kHostParam, "NCOPRCHN", code); }
std::string TSysProperty::GetC_OprCod(const std::string& code) { return NameOf(kHostParam, "NCGRTOPR", code); }
std::string TSysProperty::GetC_OrdSta(const std::string& code) { return NameOf(kHostParam, "NCORDSTA", code); }
std::string TSysProperty::GetC_OrdSts(const std::string& code) { return NameOf(kHostParam, "NCORDSTS", code); }
std::string TSysProperty::GetC_AvlTyp(const std::string& code) { return NameOf(kHostParam, "NCAVLTP2", code); }
std::string TSysProperty::GetC_DrfTim(const std::string& code) { return NameOf(kHostParam, "NCDRFTM2", code); }
