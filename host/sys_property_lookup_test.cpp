/*
 * Checks every fixed code-table member of TSysProperty through one table, kLookups, which records
 * each member's table, section and direction. FillTables gives each section a single pair of its
 * own, so a right answer proves the member asked the right table and section. The fake kv client's
 * call log then shows which ordinal was used, with what arguments, and that the buffer was
 * released. Further tests cover empty answers, untrimmed arguments and a failing host read.
 */
#include <gtest/gtest.h>

#include <map>

#include "client/kv/kv.h"
#include "host/kv.h"
#include "host/sys_property.h"
#include "platform/win32/libraries.h"

namespace {

using kst_client::kv::Data;
using Member = std::string (TSysProperty::*)(const std::string&);

struct Lookup {
  const char* name;
  Member member;
  const char* table;
  const char* section;
  bool toName;  // code -> name (forward); otherwise name -> code
};

// Lists each member of sys_property_lookup.cpp with the table and section it uses; any member left
// out here goes untested.
const Lookup kLookups[] = {
    {"GetCcyNbr", &TSysProperty::GetCcyNbr, "SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", false},
    {"GetC_CcyNbr", &TSysProperty::GetC_CcyNbr, "SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", true},
    {"GetBbkNbr", &TSysProperty::GetBbkNbr, "SYS:PROP:NEWHOSTPARAM", "NCBBKNBR", false},
    {"GetC_BbkNbr", &TSysProperty::GetC_BbkNbr, "SYS:PROP:NEWHOSTPARAM", "NCBBKNBR", true},
    {"GetCcyIco", &TSysProperty::GetCcyIco, "SYS:PROP:SYSPARAM", "CURRENCYICON", true},
    {"GetCorPst", &TSysProperty::GetCorPst, "SYS:PROP:SYSPARAM", "NCCORPST", false},
    {"GetC_CorPst", &TSysProperty::GetC_CorPst, "SYS:PROP:SYSPARAM", "NCCORPST", true},
    {"GetCtfTyp", &TSysProperty::GetCtfTyp, "SYS:PROP:SYSPARAM", "NCCTFTYP", false},
    {"GetC_CtfTyp", &TSysProperty::GetC_CtfTyp, "SYS:PROP:SYSPARAM", "NCCTFTYP", true},
    {"GetCtnCod", &TSysProperty::GetCtnCod, "SYS:PROP:SYSPARAM", "PBCNRCOD", false},
    {"GetC_CtnCod", &TSysProperty::GetC_CtnCod, "SYS:PROP:SYSPARAM", "PBCNRCOD", true},
    {"GetC_UsrTyp", &TSysProperty::GetC_UsrTyp, "SYS:PROP:SYSPARAM", "NCUSRTYP", true},
    {"GetC_UsrSts", &TSysProperty::GetC_UsrSts, "SYS:PROP:SYSPARAM", "NCUSRSTS", true},
    {"GetC_IntCod", &TSysProperty::GetC_IntCod, "SYS:PROP:SYSPARAM", "ACINTCOD", true},
    {"GetC_StsCod", &TSysProperty::GetC_StsCod, "SYS:PROP:SYSPARAM", "STSCOD", true},
    {"GetC_AccItm", &TSysProperty::GetC_AccItm, "SYS:PROP:SYSPARAM", "ACACCITM", true},
    {"GetSalTyp", &TSysProperty::GetSalTyp, "SYS:PROP:SYSPARAM", "SALTYP", false},
    {"GetC_SalTyp", &TSysProperty::GetC_SalTyp, "SYS:PROP:SYSPARAM", "SALTYP", true},
    {"GetC_IntTyp", &TSysProperty::GetC_IntTyp, "SYS:PROP:SYSPARAM", "ACINTTYP", true},
    {"GetAgcTyp", &TSysProperty::GetAgcTyp, "SYS:PROP:HOSTPARAM", "NCAGCTYP", false},
    {"GetC_AgcTyp", &TSysProperty::GetC_AgcTyp, "SYS:PROP:HOSTPARAM", "NCAGCTYP", true},
    {"GetAgpTyp", &TSysProperty::GetAgpTyp, "SYS:PROP:HOSTPARAM", "NCAGCTYP", false},
    {"GetC_AgpTyp", &TSysProperty::GetC_AgpTyp, "SYS:PROP:HOSTPARAM", "NCAGCTYP", true},
    {"GetBusCod", &TSysProperty::GetBusCod, "SYS:PROP:HOSTPARAM", "NCBUSCOD", false},
    {"GetC_BusCod", &TSysProperty::GetC_BusCod, "SYS:PROP:HOSTPARAM", "NCBUSCOD", true},
    {"GetStlChn", &TSysProperty::GetStlChn, "SYS:PROP:HOSTPARAM", "NCSTLCHN", false},
    {"GetC_StlChn", &TSysProperty::GetC_StlChn, "SYS:PROP:HOSTPARAM", "NCSTLCHN", true},
    {"GetC_ReqSts", &TSysProperty::GetC_ReqSts, "SYS:PROP:HOSTPARAM", "NCREQSTA", true},
    {"GetC_RtnFlg", &TSysProperty::GetC_RtnFlg, "SYS:PROP:HOSTPARAM", "NCRTNFLG", true},
    {"GetC_OprChn", &TSysProperty::GetC_OprChn, "SYS:PROP:HOSTPARAM", "NCOPRCHN", true},
    {"GetC_OprCod", &TSysProperty::GetC_OprCod, "SYS:PROP:HOSTPARAM", "NCGRTOPR", true},
    {"GetC_OrdSta", &TSysProperty::GetC_OrdSta, "SYS:PROP:HOSTPARAM", "NCORDSTA", true},
    {"GetC_OrdSts", &TSysProperty::GetC_OrdSts, "SYS:PROP:HOSTPARAM", "NCORDSTS", true},
    {"GetC_AvlTyp", &TSysProperty::GetC_AvlTyp, "SYS:PROP:HOSTPARAM", "NCAVLTP2", true},
    {"GetC_DrfTim", &TSysProperty::GetC_DrfTim, "SYS:PROP:HOSTPARAM", "NCDRFTM2", true},
};

class SysPropertyLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the fake kv client, then binds KV to the loaded library before any lookup runs.
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
  }
  // A live buffer after a test means some lookup did not release its answer.
  void TearDown() override { EXPECT_EQ(kst_client::kv::Buffers().live, 0); }

  // Each section holds one pair of its own, "c-<section>" = "n-<section>",
  // so a lookup in a wrong table or section finds nothing.
  static void FillTables() {
    std::map<std::string, std::string> texts;
    for (const auto& l : kLookups) {
      const std::string section = l.section;
      std::string& text = texts[l.table];
      // NCAGCTYP is listed four times in kLookups; this check keeps it to one section in the table
      // text.
      if (text.find("[" + section + "]") == std::string::npos)
        text += "[" + section + "]\r\nc-" + section + "=n-" + section + "\r\n";
    }
    // One SetIni per table, made only after all of its sections are gathered.
    for (const auto& [table, text] : texts) Data().SetIni(table, text);
  }

  TSysProperty props{"Quovan"};
};

TEST_F(SysPropertyLookupTest, EveryMemberAsksItsOwnSectionInItsDirection) {
  FillTables();
  for (const auto& l : kLookups) {
    const std::string section = l.section;
    const std::string code = "c-" + section, name = "n-" + section;
    kst_client::kv::ClearCalls();
    const std::string& argument = l.toName ? code : name;
    EXPECT_EQ((props.*l.member)(argument), l.toName ? name : code) << l.name;
    const auto& calls = kst_client::kv::Calls();
    // Exactly two calls per member: a third would mean an extra read, and a single one would mean
    // the answer buffer was not released.
    ASSERT_EQ(calls.size(), 2u) << l.name;  // the lookup and the buffer's release
    // Forward lookups are expected on ordinal 308, reverse ones on 309.
    EXPECT_EQ(calls[0].ordinal, l.toName ? 308 : 309) << l.name;
    // The arguments reach the host as given: table, section, then the code or name.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{l.table, l.section, argument})) << l.name;
  }
}

TEST_F(SysPropertyLookupTest, EmptyAnswersPassThroughExceptTheCurrencyNumberName) {
  FillTables();
  for (const auto& l : kLookups) {
    // Every lookup answers the unknown key with empty, except GetC_CcyNbr, which gives its
    // substitute.
    const std::string expected = std::string(l.name) == "GetC_CcyNbr" ? "10" : "";
    EXPECT_EQ((props.*l.member)("unknown"), expected) << l.name;
  }
}

TEST_F(SysPropertyLookupTest, ArgumentsGoUnchangedWithTheirBlanks) {
  Data().SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=HKD\r\n");
  // The leading blank is kept, so key 21 is not found and the substitute comes back.
  EXPECT_EQ(props.GetC_CcyNbr(" 21"), "10");
  EXPECT_EQ(kst_client::kv::CallsOf(308).back().args.back(), " 21");
  // A trailing blank likewise misses the name, and the reverse lookup gives empty.
  EXPECT_EQ(props.GetCcyNbr("HKD "), "");
  EXPECT_EQ(kst_client::kv::CallsOf(309).back().args.back(), "HKD ");
  EXPECT_EQ(props.GetCcyNbr("HKD"), "21");
}

TEST_F(SysPropertyLookupTest, HostFailureIsNotTakenForAnEmptyName) {
  // A failing forward read must raise TException carrying the library's message, rather than come
  // back empty and turn into the substitute.
  kst_client::kv::FailOrdinal(308, "kv: table locked");
  try {
    props.GetC_CcyNbr("21");
    FAIL() << "nothing thrown";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "kv: table locked");
  }
}

}  // namespace
