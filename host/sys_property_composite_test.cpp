/*
 * Tests TSysProperty's composite lookups against tables that the fake key-value client holds in
 * memory. Each test loads table texts with Data().SetIni or SetText, calls the member and compares
 * the answer. The fixture binds host services and language before each test. Afterwards it checks
 * that no kv or txr buffer is still live, so every lookup must release what it received. Switching
 * the code page with txr::SetCharset changes both the data a test loads and how municipality and
 * currency-unit texts are localised.
 */
#include <gtest/gtest.h>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "core/chinese_literal.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/sys_property.h"
#include "platform/win32/libraries.h"
#include "tests/host_services_support.h"

namespace {

using kst_client::kv::Data;

class SysPropertyCompositeTest : public ::testing::Test {
 protected:
  void SetUp() override { kst_test::BindHostServicesAndLanguage(); }
  void TearDown() override {
    // Leaked buffers are reported here rather than in the statement that made them.
    EXPECT_EQ(kst_client::kv::Buffers().live, 0);
    EXPECT_EQ(kst_client::txr::OutstandingBuffers(), 0);
  }

  // Provinces and cities of both code sets, in the code page `cp`.
  static void FillPlaces(int cp) {
    // 950 picks the Big5 spelling and any other page the GBK one, so the tables match the page the
    // test has set.
    auto t = [cp](const std::string& gbk, const std::string& big5) { return cp == 950 ? big5 : gbk; };
    const std::string beijing = t(GBK("北京市"), BIG5("北京市"));
    const std::string chongqing = t(GBK("重庆市"), BIG5("重慶市"));
    const std::string guangdong = t(GBK("广东省"), BIG5("廣東省"));
    const std::string guangzhou = t(GBK("广州市"), BIG5("廣州市"));
    Data().SetIni("SYS:PROP:SYSPARAM",
                  "[PBPVCCOD]\r\n11=" + beijing + "\r\n44=" + guangdong + "\r\n50=" + chongqing + "\r\n");
    Data().SetIni("SYS:PROP:NEWHOSTPARAM",
                  "[SYPVCLST]\r\n10=" + beijing + "\r\n51=" + guangdong + "\r\n23=" + chongqing + "\r\n");
    // The municipality's own name appears twice, under 1100 and 1102, to show that GetCities drops
    // every such entry. Yanqing sits in the same section as a city that GetCtyCod must not return
    // for the municipality.
    Data().SetIni("SYS:PROP:CITY", "[11]\r\n1100=" + beijing + "\r\n1101=Yanqing\r\n1102=" + beijing +
                                       "\r\n1103=Miyun\r\n[44]\r\n4401=" + guangzhou + "\r\n4403=Shenzhen\r\n"
                                       "[50]\r\n5000=" + chongqing + "\r\n5001=Wanzhou\r\n");
    // Province codes here differ from the old set's, so a lookup made in the wrong code set finds
    // nothing.
    Data().SetIni("SYS:PROP:NEWCITY", "[10]\r\n1000=" + beijing + "\r\n[51]\r\n5101=" + guangzhou + "\r\n[23]\r\n2300=" +
                                          chongqing + "\r\n");
  }

  TSysProperty props{"Quovan"};
};

// ---- provinces and cities ----

TEST_F(SysPropertyCompositeTest, ProvincesAndCitiesComeFromTheChosenCodeSet) {
  // Each case runs the name-to-code and code-to-name paths in one set. It also checks through
  // GetProvince that the section holds three provinces.
  FillPlaces(936);
  struct Case {
    bool isNew;
    const char* province;
    const char* city;
  } cases[] = {{false, "44", "4401"}, {true, "51", "5101"}};
  for (const auto& c : cases) {
    EXPECT_EQ(props.GetApvCod(GBK("广东省"), c.isNew), c.province) << c.isNew;
    EXPECT_EQ(props.GetC_ApvCod(c.province, c.isNew), GBK("广东省")) << c.isNew;
    EXPECT_EQ(props.GetProvince(c.isNew).size(), 3u) << c.isNew;
    EXPECT_EQ(props.GetC_CtyCod(c.province, c.city, c.isNew), GBK("广州市")) << c.isNew;
    EXPECT_EQ(props.GetCtyCod(GBK("广东省"), GBK("广州市"), c.isNew), c.city) << c.isNew;
  }
}

TEST_F(SysPropertyCompositeTest, MunicipalityIsItsOwnCityInEitherCodePage) {
  struct Case {
    const char* name;
    int cp;
    std::string municipality;
    const char *city, *new_city;
  } cases[] = {{"simplified", 936, GBK("北京市"), "1100", "1000"},
               {"traditional", 950, BIG5("北京市"), "1100", "1000"},
               {"traditional, written otherwise", 950, BIG5("重慶市"), "5000", "2300"}};
  for (const auto& c : cases) {
    // The charset is set before the tables are filled, so the data and the localised municipality
    // names share one page. The third case uses a name whose traditional spelling differs from the
    // simplified one.
    kst_client::txr::SetCharset(c.cp);
    FillPlaces(c.cp);
    // Asking for Yanqing, or for no city at all, still returns the municipality's own code.
    EXPECT_EQ(props.GetCtyCod(c.municipality, "Yanqing", false), c.city) << c.name;
    EXPECT_EQ(props.GetCtyCod(c.municipality, "", true), c.new_city) << c.name;
  }
}

TEST_F(SysPropertyCompositeTest, CitiesOfAMunicipalityLeaveOutItsOwnName) {
  FillPlaces(936);
  EXPECT_EQ(props.GetCities(GBK("北京市"), false), (Property{{"1101", "Yanqing"}, {"1103", "Miyun"}}));
  EXPECT_EQ(props.GetCities(GBK("广东省"), false).size(), 2u);
  // An unknown province has no code, and the lookup then yields no cities.
  EXPECT_TRUE(props.GetCities("Atlantis", false).empty());
}

TEST_F(SysPropertyCompositeTest, CityKeyIsTheFirstInAscendingSectionAndKeyOrder) {
  // Sections and keys are written out of order (4409 before 4402, 44 before 31), so the expected
  // key tells ascending order apart from file order. The lower-case query below shows the match is
  // exact.
  Data().SetIni("SYS:PROP:CITY", "[44]\r\n4409=Twin\r\n4402=Twin\r\n[31]\r\n3109=Other\r\n");
  Data().SetIni("SYS:PROP:NEWCITY", "[51]\r\n5109=Twin\r\n[21]\r\n2101=Twin\r\n");
  EXPECT_EQ(props.GetCityKey("Twin"), "4402");
  EXPECT_EQ(props.GetNewCityKey("Twin"), "2101");
  EXPECT_EQ(props.GetCityKey("twin"), "");
}

TEST_F(SysPropertyCompositeTest, CityNameOfAShortCodeAsksNothing) {
  FillPlaces(936);
  // Calls are cleared so the check below sees only the reads made for the short codes, of which
  // there must be none.
  kst_client::kv::ClearCalls();
  EXPECT_EQ(props.GetCityName("44"), "");
  EXPECT_EQ(props.GetNewCityName("5"), "");
  EXPECT_TRUE(kst_client::kv::Calls().empty());
  EXPECT_EQ(props.GetCityName("4401"), GBK("广州市"));
  EXPECT_EQ(props.GetNewCityName("5101"), GBK("广州市"));
}

// ---- currencies ----

TEST_F(SysPropertyCompositeTest, CurrencyRecordsAreMatchedExactlyFirstFirst) {
  // Two records hold 32, with USD first. EUR has no number and USX has no name, which gives the
  // empty answers in the cases below.
  Data().SetText("SYS:PROP:LC",
                 "[CURRENCY]\r\n"
                 "CCYNBR=21 ;CCYDGTCOD=HKD ;CCYENG=Hong Kong Dollar ;\r\n"
                 "CCYNBR=32 ;CCYDGTCOD=USD ;CCYENG=US Dollar ;\r\n"
                 "CCYNBR=32 ;CCYDGTCOD=USX ;\r\n"
                 "CCYDGTCOD=EUR ;CCYENG=Euro ;\r\n");
  struct Case {
    const char* name;
    std::string (TSysProperty::*member)(const std::string&);
    const char* argument;
    const char* expected;
  } cases[] = {
      {"number to code, first of two", &TSysProperty::CcyNbrToCod, "32", "USD"},
      {"number compared whole", &TSysProperty::CcyNbrToCod, "3", ""},
      {"code to number", &TSysProperty::CcyCodToNbr, "HKD", "21"},
      {"record without the number", &TSysProperty::CcyCodToNbr, "EUR", ""},
      {"code to name", &TSysProperty::GetCcyName, "EUR", "Euro"},
      {"record without the name", &TSysProperty::GetCcyName, "USX", ""},
      {"unknown code", &TSysProperty::GetCcyName, "JPY", ""},
  };
  // Each case names a member pointer, so one loop covers all three directions of lookup.
  for (const auto& c : cases) EXPECT_EQ((props.*c.member)(c.argument), c.expected) << c.name;
}

TEST_F(SysPropertyCompositeTest, CurrencyUnitDefaultsToTheLocalisedYuan) {
  Data().SetIni("SYS:PROP:SYSPARAM", "[CURRENCYUNIT]\r\n21=" + GBK("港元") + "\r\n");
  EXPECT_EQ(props.GetCcyUnt("21"), GBK("港元"));
  EXPECT_EQ(props.GetCcyUnt("32"), GBK("元"));
  // The default unit follows the charset: Big5 text at 950, and at 437 whatever text the bound
  // language gives.
  kst_client::txr::SetCharset(950);
  EXPECT_EQ(props.GetCcyUnt("32"), BIG5("元"));
  kst_client::txr::SetCharset(437);
  EXPECT_EQ(props.GetCcyUnt("32"), "yuan");
}

// ---- links, limits, texts ----

TEST_F(SysPropertyCompositeTest, LinksFallBackToBuiltInPagesOnlyForEmptyValues) {
  // HOME is present but empty, so it falls back to the built-in page. NEWS is empty and not built
  // in, so it stays empty.
  Data().SetIni("SYS:PROP:SYSPARAM", "[LINKER]\r\nFAQ=https://host.example/faq\r\nHOME=\r\nNEWS=\r\n");
  EXPECT_EQ(props.GetLinker("FAQ"), "https://host.example/faq");
  for (const char* key : {"QVHOME", "DEMO", "SERVICE", "MSGBOARD", "HOME"}) {
    const std::string address = props.GetLinker(key);
    EXPECT_EQ(address.rfind("https://", 0), 0u) << key << ": " << address;
  }
  // HOME and QVHOME must resolve to different built-in pages.
  EXPECT_NE(props.GetLinker("HOME"), props.GetLinker("QVHOME"));
  EXPECT_EQ(props.GetLinker("NEWS"), "");
  EXPECT_EQ(props.GetLinker("home"), "");
}

TEST_F(SysPropertyCompositeTest, IntegerSettingsAndTheirDefaults) {
  struct Case {
    const char* stored;
    int32_t attach;   // default 3
    int32_t renew;    // default 30
    int32_t package;  // no default
  } cases[] = {
      {"0x10", 16, 16, 16}, {"abc", 3, 30, 0}, {"0", 3, 30, 0}, {"", 3, 30, 0}, {" 45", 45, 45, 45}, {"-2", -2, -2, -2},
  };
  for (const auto& c : cases) {
    const std::string v = c.stored;
    Data().SetIni("SYS:PROP:SYSPARAM", "[ATTACH]\r\nCONTRACT=" + v + "\r\n[OTHER]\r\nCERT_RENEW_DAYS=" + v +
                                           "\r\nMAX_PACKAGE_PAYOPR=" + v + "\r\nMAX_PACKAGE_PAYAUTH=" + v + "\r\n");
    EXPECT_EQ(props.GetAttachMaxNum("CONTRACT"), c.attach) << c.stored;
    EXPECT_EQ(props.GetCertRenewDays(), c.renew) << c.stored;
    EXPECT_EQ(props.GetMaxPackageOpr(), c.package) << c.stored;
    EXPECT_EQ(props.GetMaxPackageAuth(), c.package) << c.stored;
  }
}

TEST_F(SysPropertyCompositeTest, FilterIsTheSecondPieceOfTheAttachmentType) {
  Data().SetIni(
      "SYS:PROP:SYSPARAM",
      "[FILETRANSFER]\r\nPICTURE=PIC:Pictures|*.jpg;*.png:IMG:1048576\r\nPLAIN=no pieces\r\nTWO=T:Text|*.txt\r\n");
  EXPECT_EQ(props.GetFilter("PICTURE"), "Pictures|*.jpg;*.png");
  EXPECT_EQ(props.GetFilter("TWO"), "Text|*.txt");
  // PLAIN has no colon and MISSING has no value, so neither has a second piece.
  EXPECT_EQ(props.GetFilter("PLAIN"), "");
  EXPECT_EQ(props.GetFilter("MISSING"), "");
}

TEST_F(SysPropertyCompositeTest, BusinessControlIsAlwaysTwentyCharacters) {
  Data().SetIni("SYS:PROP:HOSTPARAM", "[NCBUSCTL.CTLDTA]\r\nN20010=12345\r\nN20011=1234567890123456789012345\r\n");
  // Five digits are padded with '0', twenty-five are cut to the first twenty, and a missing code
  // gives all zeros.
  EXPECT_EQ(props.GetBusCtr("N20010"), "12345000000000000000");
  EXPECT_EQ(props.GetBusCtr("N20011"), "12345678901234567890");
  EXPECT_EQ(props.GetBusCtr("N99999"), std::string(20, '0'));
}

TEST_F(SysPropertyCompositeTest, EmergencyTextAndHostErrorText) {
  Data().SetIni("SYS:PROP:SYSPARAM", "[EMERGENCY]\r\nNOTICE=Closed for typhoon\r\nEMPTY=\r\n");
  EXPECT_EQ(props.GetEmergency("NOTICE", "none"), "Closed for typhoon");
  // A key stored with an empty value takes the caller's default.
  EXPECT_EQ(props.GetEmergency("EMPTY", "none"), "none");

  kst_client::txr::SetMessage(936, "HKE0001", "Account frozen");
  EXPECT_EQ(props.GetHostError("HKE0001"), "Account frozen");
  EXPECT_EQ(kst_client::txr::Calls().back().flag, 0);  // an information text: the library gets the flag inverted
  // A plain text is mapped as the language library holds it.
  kst_client::txr::SetCharset(950);
  // Under code page 950 the GBK text comes back in its Big5 form.
  EXPECT_EQ(props.GetHostError(GBK("失败")), BIG5("失敗"));
}

}  // namespace
