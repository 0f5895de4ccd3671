/*
 * Exercises TSysProperty against the kv, language and cryptography test libraries of kst_client.
 * SetUp gives each process its own temporary folder. That folder holds a prop folder for encrypted
 * property files and a txr folder whose catalogue maps one name for code page 437. SetUp also
 * registers the libraries, points SYS:LOCALFILE:PROPDIR at the prop folder and creates the global
 * g_VUDivod. Tests seed tables either directly through Data().SetIni or by writing files and
 * calling LoadWithKey, then read them back through the getters, SysCommand and the kv call log.
 * TearDown removes the folder and checks that every library buffer was given back.
 */
#include "host/sys_property.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/kv/kv.h"
#include "client/kv/kv_profile.h"
#include "client/kv/kv_property_files.h"
#include "client/txr/txr.h"
#include "client/vudivod/vudivod.h"
#include "core/chinese_literal.h"
#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/sys_command.h"
#include "host/vu_divod.h"
#include "platform/win32/libraries.h"

namespace {

namespace fs = std::filesystem;
using kst_client::kv::Data;

// The table item GetAllChild walks; the hierarchy tests seed it directly, without loading any
// file.
const std::string kHostParam = "SYS:PROP:HOSTPARAM";

// Host services, language library (with its own small catalogue folder) and
// cryptography wrapper over the stand-ins; a property folder of its own.
class SysPropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart; removing first clears what a run that
    // died before TearDown left behind.
    dir_ = fs::temp_directory_path() / ("sys_property_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "prop");
    fs::create_directories(dir_ / "txr");
    // This one mapping line is why the conversion test expects the English text under code page
    // 437.
    std::ofstream(dir_ / "txr" / "mapped.437.txt") << "广州=Guangzhou\n";

    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    // The loader finds its files under this item; the trailing slash from PropDir lets paths be
    // built as PropDir() + name.
    Data().SetItem("SYS:LOCALFILE:PROPDIR", PropDir());
    kst_client::txr::Register();
    kst_client::txr::SetProfileFolder(dir_.string());
    // The load failure test expects exactly this text followed by the path of the missing file.
    kst_client::txr::SetMessage(936, "QVFR040", "Cannot read the parameter file ");
    EasyCom::LoadTxr("txr.dll");
    kst_client::vudivod::Register();
    // Each test gets a newly bound wrapper; the file-load test deletes it and leaves the global
    // null, so it has to be created again here.
    g_VUDivod = new TVUDivod(LoadLibraryA("VUDivod.Dll"), "Quovan");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // Both counters must be back at zero: every buffer the kv and cryptography libraries handed
    // out during the test has to have been freed.
    EXPECT_EQ(kst_client::kv::Buffers().live, 0);
    EXPECT_EQ(kst_client::vudivod::OutstandingBuffers(), 0);
  }

  std::string PropDir() const { return (dir_ / "prop").string() + "/"; }
  void WriteProp(const std::string& name, const std::string& text) const {
    // An ASSERT inside a void helper only returns from the helper, so a failed write is reported
    // with its file name but the calling test keeps running.
    ASSERT_TRUE(kst_client::vudivod::WriteEncryptedFile(PropDir() + name, text)) << name;
  }
  // Every property file, each holding the value under [S] K (and the
  // province sections), so the loader's conversions can be told apart.
  void WriteAllProps(const std::string& value) const {
    // Every file carries the value at [S] K, so one lookup per table shows whether the loader
    // converted it.
    const std::string ini = "[S]\r\nK=" + value + "\r\n";
    for (const char* name : {"flddef.ini", "city.ini", "newcity.ini", "financefmt.ini"}) WriteProp(name, ini);
    // LOUSDPPS has branch 01 with leaves 011 and 012 and the leaf 02; this is the hierarchy the
    // load expands into SYS:PROP:HOSTEXPAND.
    WriteProp("hostparam.ini", ini +
                                   "[LOUSDPPS]\r\n01=Trade\r\n02=Other\r\n"
                                   "[LOUSDPPS.01]\r\n011=Import\r\n012=Export\r\n");
    // SYPVCLST 51 and PBPVCCOD 44 carry the value outside [S], so the conversion test can tell
    // section-specific conversions apart from whole-file ones.
    WriteProp("newhostparam.ini", ini + "[SYPVCLST]\r\n51=" + value + "\r\n");
    WriteProp("sysparam.ini", ini + "[PBPVCCOD]\r\n44=" + value + "\r\n");
    // These four are record files: each field ends with " ;", the form read by TIniPlus.
    const std::string plus = "[S]\r\nK=" + value + " ;\r\n";
    for (const char* name : {"repcontent.ini", "repdescript.ini", "international.ini", "unisysparam.ini"})
      WriteProp(name, plus);
  }
  // The keys of the table writes (INI, record text, list), in order.
  static std::vector<std::string> StoredKeys() {
    std::vector<std::string> keys;
    for (const auto& call : kst_client::kv::Calls())
      if (call.ordinal == 301 || call.ordinal == 351 || call.ordinal == 211) keys.push_back(call.args.at(0));
    return keys;
  }

  fs::path dir_;
  // Built when the fixture is constructed, before SetUp has registered any library or created
  // g_VUDivod.
  TSysProperty props{"Quovan"};
};

// ---- the hierarchy walk ----

TEST_F(SysPropertyTest, HierarchyIsWalkedDepthFirstListingLeavesOrAllNodes) {
  Data().SetIni(kHostParam,
                "[LOUSDPPS]\r\n01=Trade\r\n02=Other\r\n"
                "[LOUSDPPS.01]\r\n011=Import\r\n012=Export\r\n");
  struct Case {
    const char* name;
    bool leavesOnly;
    std::vector<std::string> expected;
  } cases[] = {
      {"leaves only", true, {"011=Import", "012=Export", "02=Other"}},
      {"all nodes, each after its descendants", false, {"011=Import", "012=Export", "01=Trade", "02=Other"}},
  };
  for (const auto& c : cases) {
    // The list starts non-empty: GetAllChild appends after what is there and returns only the
    // number it added.
    std::vector<std::string> list = {"kept"};
    EXPECT_EQ(props.GetAllChild("LOUSDPPS", list, c.leavesOnly), static_cast<int32_t>(c.expected.size())) << c.name;
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(list, expected) << c.name;
  }
  std::vector<std::string> list = {"kept"};
  // A hierarchy with no section gives 0 and leaves the list as it was.
  EXPECT_EQ(props.GetAllChild("LOGRTTYP", list, true), 0);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

TEST_F(SysPropertyTest, EmptyChildCodeEndsItsLevelWithZeroKeepingWhatWasListed) {
  Data().SetIni(kHostParam, "[ROOT]\r\nA=Alpha\r\n=Gap\r\nB=Beta\r\n");
  std::vector<std::string> list;
  // The empty code "=Gap" stops the level: A was already appended and stays, B is never reached,
  // and the result is 0 rather than 1, so a zero result does not mean nothing was listed.
  EXPECT_EQ(props.GetAllChild("ROOT", list, true), 0);
  EXPECT_EQ(list, std::vector<std::string>{"A=Alpha"});
}

TEST_F(SysPropertyTest, HierarchyDeeperThanTheLimitIsNotFollowed) {
  // Forty levels: D, D.1, D.1.1, ... each holding the one code "1".
  std::string text, section = "D";
  // Section names grow one ".1" per level: D, D.1, D.1.1 and so on, with level n's code 1 carrying
  // the text Ln.
  for (int level = 0; level < 40; ++level) {
    text += "[" + section + "]\r\n1=L" + std::to_string(level + 1) + "\r\n";
    section += ".1";
  }
  Data().SetIni(kHostParam, text);
  std::vector<std::string> all, leaves;
  // The all-nodes walk lists exactly kMaxHierarchyDepth entries; descendants come first, so the
  // first entry is the deepest level still followed, L followed by the limit.
  EXPECT_EQ(props.GetAllChild("D", all, false), TSysProperty::kMaxHierarchyDepth);
  EXPECT_EQ(all.front(), "1=L" + std::to_string(TSysProperty::kMaxHierarchyDepth));
  // Clearing the call log here makes the count below cover only the leaf walk.
  kst_client::kv::ClearCalls();
  // The leaf walk yields a single entry and makes one ordinal-311 call per level it reads, the
  // limit in all.
  EXPECT_EQ(props.GetAllChild("D", leaves, true), 1);
  EXPECT_EQ(static_cast<int>(kst_client::kv::CallsOf(311).size()), TSysProperty::kMaxHierarchyDepth);
}

// ---- loading ----

TEST_F(SysPropertyTest, LoadStoresElevenTablesInOrderAndExpandsTheHierarchies) {
  WriteAllProps("v");
  ASSERT_TRUE(props.LoadWithKey());
  // Thirteen keys: the eleven property tables in this fixed order, then the expansion and the list
  // of needed hierarchies, so the two derived items are written last.
  EXPECT_EQ(StoredKeys(),
            (std::vector<std::string>{"SYS:PROP:FLDDEF", "SYS:PROP:CITY", "SYS:PROP:NEWCITY", "SYS:PROP:HOSTPARAM",
                                      "SYS:PROP:NEWHOSTPARAM", "SYS:PROP:SYSPARAM", "SYS:PROP:FINANCEFMT",
                                      "SYS:PROP:REPCONTENT", "SYS:PROP:REPDESCRIPT", "SYS:PROP:LC",
                                      "SYS:PROP:UNISYSPARAM", "SYS:PROP:HOSTEXPAND", "SYS:PROP:EXPANDNEEDED"}));
  // LOGRTTYP has no codes: no section of its own, but still listed as needed.
  TIni expand;
  props.GetHostExpand(expand);
  // Branch 01 is replaced by its leaves 011 and 012 while 02, itself a leaf, stays; only leaves
  // are kept in the expansion.
  EXPECT_EQ(expand.ToString(), "[LOUSDPPS]\r\n011=Import\r\n012=Export\r\n02=Other\r\n");
  std::vector<std::string> needed;
  props.GetExpandNeeded(needed);
  // The needed list keeps its own order, LOUSDPPS before LOGRTTYP, and includes hierarchies with
  // no codes.
  EXPECT_EQ(needed, (std::vector<std::string>{"LOUSDPPS", "LOGRTTYP"}));
  // Stored tables are readable through SysCommand by item key as well as through the getters of
  // props.
  EXPECT_EQ(SysCommand::GetIniValue("SYS:PROP:FLDDEF", "S", "K"), "v");
  EXPECT_EQ(props.GetLC("S").at(0).at("K"), "v");
}

TEST_F(SysPropertyTest, HostExpandHoldsEachNeededHierarchyThatHasLeaves) {
  WriteAllProps("v");
  struct Case {
    const char* name;
    std::string codes;  // the LOGRTTYP hierarchy in the host parameters
    std::string stored;  // its section in the expansion, "" = none
  } cases[] = {
      {"no codes: no section", "", ""},
      {"exactly one leaf is stored", "[LOGRTTYP]\r\n1=Only\r\n", "[LOGRTTYP]\r\n1=Only\r\n"},
      {"one branch with one leaf", "[LOGRTTYP]\r\n1=Branch\r\n[LOGRTTYP.1]\r\n11=Leaf\r\n",
       "[LOGRTTYP]\r\n11=Leaf\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rewrites only hostparam.ini; LOUSDPPS now has the one code 01, which is therefore
    // a leaf.
    WriteProp("hostparam.ini", "[S]\r\nK=v\r\n[LOUSDPPS]\r\n01=Trade\r\n" + c.codes);
    // Loading again on the same object replaces the earlier expansion: the third case expects
    // 11=Leaf alone, not the 1=Only of the case before.
    ASSERT_TRUE(props.LoadWithKey());
    TIni expand;
    props.GetHostExpand(expand);
    // When present, the LOGRTTYP section comes before LOUSDPPS in the text; a branch is replaced
    // by its leaf, and a hierarchy without codes adds nothing.
    EXPECT_EQ(expand.ToString(), c.stored + "[LOUSDPPS]\r\n01=Trade\r\n");
  }
}

TEST_F(SysPropertyTest, LoadConvertsEachTableOnlyUnderItsCodePages) {
  // The same place name in the two encodings; files are written in GBK, and the expected value is
  // chosen per code page below.
  const std::string gb = GBK("广州");
  const std::string big5 = BIG5("廣州");
  struct Table {
    const char* key;
    const char* section;
    bool records;  // a TIniPlus table
    bool under950;
    bool under437;
  } tables[] = {
      {"SYS:PROP:HOSTPARAM", "S", false, true, true},
      {"SYS:PROP:NEWHOSTPARAM", "S", false, true, true},
      {"SYS:PROP:SYSPARAM", "S", false, true, true},
      {"SYS:PROP:FINANCEFMT", "S", false, true, true},
      {"SYS:PROP:REPCONTENT", "S", true, true, true},
      {"SYS:PROP:REPDESCRIPT", "S", true, true, true},
      {"SYS:PROP:SYSPARAM", "PBPVCCOD", false, true, false},
      {"SYS:PROP:NEWHOSTPARAM", "SYPVCLST", false, true, false},
      {"SYS:PROP:CITY", "S", false, true, false},
      {"SYS:PROP:NEWCITY", "S", false, true, false},
      {"SYS:PROP:LC", "S", true, true, false},
      {"SYS:PROP:FLDDEF", "S", false, false, false},
      {"SYS:PROP:UNISYSPARAM", "S", true, false, false},
  };
  WriteAllProps(gb);
  // Every pass loads the unchanged GBK files again, so conversions never build on the previous
  // pass.
  for (int charset : {936, 950, 437}) {
    kst_client::txr::SetCharset(charset);
    ASSERT_TRUE(props.LoadWithKey());
    for (const auto& t : tables) {
      std::string value;
      if (t.records) {
        VecProperty records;
        SysCommand::GetIniPlusSection(t.key, t.section, records);
        // A record table whose section is missing gives "", which then fails the comparison.
        value = records.empty() ? "" : RecordText::GetMapValue(records[0], "K");
      } else {
        // [S] is read at K, SYPVCLST at 51 and PBPVCCOD at 44, matching what WriteAllProps wrote.
        const std::string key =
            std::string(t.section) == "S" ? "K" : (std::string(t.section) == "SYPVCLST" ? "51" : "44");
        value = SysCommand::GetIniValue(t.key, t.section, key);
      }
      // Under 936 nothing changes; under 950 the flagged tables become Big5, and under 437 the
      // flagged ones take the catalogue's English text. SYSPARAM and NEWHOSTPARAM show both at
      // once: [S] is converted under 437, their province sections are not.
      std::string expected = gb;
      if (charset == 950 && t.under950) expected = big5;
      if (charset == 437 && t.under437) expected = "Guangzhou";
      EXPECT_EQ(value, expected) << t.key << " [" << t.section << "] under " << charset;
    }
  }
}

TEST_F(SysPropertyTest, UnreadableIniFileStopsTheLoadBeforeAnythingIsStored) {
  WriteAllProps("v");
  // newcity.ini belongs to the third stored table; the empty key list below shows that not even
  // FLDDEF and CITY were written.
  fs::remove(dir_ / "prop" / "newcity.ini");
  try {
    props.LoadWithKey();
    // Reaching this line means the load returned instead of throwing.
    FAIL() << "nothing thrown";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "Cannot read the parameter file " + PropDir() + "newcity.ini");
  }
  EXPECT_TRUE(StoredKeys().empty());
}

TEST_F(SysPropertyTest, UnreadableRecordFileIsStoredEmptyAndTheLoadGoesOn) {
  WriteAllProps("v");
  // A record file that cannot be read does not throw: its table is stored empty and the later
  // steps, the expansion and UNISYSPARAM, still run.
  fs::remove(dir_ / "prop" / "repdescript.ini");
  ASSERT_TRUE(props.LoadWithKey());
  TIniPlus descript;
  props.GetRepDescript(descript);
  EXPECT_EQ(descript.size(), 0);
  EXPECT_EQ(SysCommand::GetIniValue("SYS:PROP:HOSTEXPAND", "LOUSDPPS", "02"), "Other");
  VecProperty uni;
  props.GetUniSysparam("S", uni);
  ASSERT_EQ(uni.size(), 1u);
}

TEST_F(SysPropertyTest, FileLoadsFailWithoutTouchingTheCallersText) {
  WriteProp("datadef.ini", "definitions");
  WriteProp("limits.prop", "MAX=5\r\nbroken\r\nMIN=1");
  std::string text = "before";
  // LoadDataDef reads datadef.ini from the property folder and replaces the caller's text.
  EXPECT_TRUE(props.LoadDataDef(text));
  EXPECT_EQ(text, "definitions");
  // A failed stream load leaves the caller's text untouched.
  EXPECT_FALSE(props.LoadEncryptStream(PropDir() + "missing.ini", text));
  EXPECT_EQ(text, "definitions");

  Property record = {{"OLD", "1"}};
  // The line without "=" is dropped and the earlier OLD entry is gone: the record is cleared
  // before parsing.
  EXPECT_TRUE(props.LoadEncryptProp(PropDir() + "limits.prop", record));
  EXPECT_EQ(record, (Property{{"MAX", "5"}, {"MIN", "1"}}));
  record = {{"OLD", "1"}};
  EXPECT_FALSE(props.LoadEncryptProp(PropDir() + "missing.prop", record));
  // On failure the record is still cleared, unlike the text of LoadEncryptStream.
  EXPECT_TRUE(record.empty());

  // Without the cryptography wrapper a load fails as a decryption does.
  delete g_VUDivod;
  // Nulling the global after deleting it keeps later code from reaching the freed wrapper; the
  // next SetUp creates a new one.
  g_VUDivod = nullptr;
  EXPECT_FALSE(props.LoadDataDef(text));
  TIni ini;
  // LoadEncryptIni, unlike LoadDataDef, reports this with a TException rather than a false result.
  EXPECT_THROW(props.LoadEncryptIni(PropDir() + "datadef.ini", ini), TException);
}

TEST_F(SysPropertyTest, DemoTablesAreWhatTheLoaderMakesOfTheDemoPropertyFiles) {
  const std::string profile = std::string(KST_SOURCE_DIR) + "/profiles/demo";
  // Eleven property files are written from the demo profile into the folder the loader reads.
  ASSERT_EQ(kst_client::kv::WritePropertyFiles(profile, PropDir()), 11);
  ASSERT_TRUE(props.LoadWithKey());

  kst_client::kv::Store demo;
  // The expected tables come from loading the same profile directly under code page 936.
  kst_client::kv::LoadProfile(profile, 936, demo);
  for (const char* key : {"SYS:PROP:FLDDEF", "SYS:PROP:CITY", "SYS:PROP:NEWCITY", "SYS:PROP:HOSTPARAM",
                          "SYS:PROP:NEWHOSTPARAM", "SYS:PROP:SYSPARAM", "SYS:PROP:FINANCEFMT", "SYS:PROP:HOSTEXPAND"}) {
    ASSERT_NE(demo.Ini(key), nullptr) << key;
    TIni expected, loaded;
    // Both sides go through the same text form, so content is compared rather than formatting.
    expected.LoadFromStream(demo.Ini(key)->text);
    SysCommand::GetIni(key, loaded);
    EXPECT_EQ(loaded.ToString(), expected.ToString()) << key;
  }
  for (const char* key : {"SYS:PROP:REPCONTENT", "SYS:PROP:REPDESCRIPT", "SYS:PROP:LC", "SYS:PROP:UNISYSPARAM"}) {
    ASSERT_TRUE(demo.Text(key)) << key;
    TIniPlus expected, loaded;
    expected.LoadStream(*demo.Text(key));
    SysCommand::GetText(key, loaded);
    // The demo's shared settings are empty: this module reads none of them.
    if (std::string(key) != "SYS:PROP:UNISYSPARAM") {
      EXPECT_GT(loaded.size(), 0) << key;
    }
    EXPECT_EQ(loaded.ToStream(), expected.ToStream()) << key;
  }
  std::vector<std::string> needed;
  props.GetExpandNeeded(needed);
  ASSERT_NE(demo.List("SYS:PROP:EXPANDNEEDED"), nullptr);
  EXPECT_EQ(needed, *demo.List("SYS:PROP:EXPANDNEEDED"));

  // The bank's pages are opened by the shell: https only.
  for (const auto& [key, address] : props.GetSysParam("VIDOZEURL"))
    EXPECT_EQ(address.rfind("https://", 0), 0u) << key << "=" << address;
}

// ---- sections and whole tables ----

TEST_F(SysPropertyTest, SectionReadsOfAnEmptySection) {
  // The AUT value carries a marker that the host-parameter getter gives back as CR LF.
  Data().SetIni(kHostParam, "[NCREQSTA]\r\nAUT=Waiting<+Rx7Ytsc/>approval\r\n");
  Data().SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n21=HKD\r\n");

  QVProperty record;
  record["OLD"] = "1";
  // A missing section leaves the QVProperty as it was, OLD still set, while GetHostParamEx of it
  // is empty.
  props.GetHostParam(QVString("NONE"), record);
  EXPECT_EQ(record.GetValue("OLD"), "1");
  EXPECT_TRUE(props.GetHostParamEx(QVString("NONE")).empty());
  props.GetHostParam(QVString("NCREQSTA"), record);
  // A found section replaces the record: OLD is gone and only AUT remains.
  EXPECT_EQ(record.size(), 1u);
  EXPECT_EQ(record.GetValue("AUT"), "Waiting\r\napproval");

  Property map = {{"OLD", "1"}};
  props.GetNewHostParam("NONE", map);
  // GetNewHostParam differs: a missing section clears the map.
  EXPECT_TRUE(map.empty());
  props.GetNewHostParam("SYCCYNBR", map);
  EXPECT_EQ(map, (Property{{"21", "HKD"}}));
}

TEST_F(SysPropertyTest, WholeTablesGoToTheirOwnItems) {
  TIni hosts;
  hosts.LoadFromStream("[NCRTNFLG]\r\nR=Refused\r\n");
  props.SetHostParam(hosts);
  TIniPlus lc;
  lc.LoadStream("[CURRENCY]\r\nCCYNBR=21 ;CCYDGTCOD=HKD ;\r\n");
  props.SetLC(lc);
  // Each setter writes its whole table to its own item, one store per call, in call order.
  EXPECT_EQ(StoredKeys(), (std::vector<std::string>{kHostParam, "SYS:PROP:LC"}));

  TIni read;
  read.LoadFromStream("[OLD]\r\nA=1\r\n");
  // The whole-table getter replaces what the TIni held; [OLD] does not survive.
  props.GetHostParam(read);
  EXPECT_EQ(read.ToString(), hosts.ToString());
  EXPECT_EQ(props.GetLC("CURRENCY").at(0).at("CCYDGTCOD"), "HKD");
  // Lookup by key and lookup by value are inverses on this section: R gives Refused and Refused
  // gives R.
  EXPECT_EQ(props.GetHostParamByKey("NCRTNFLG", "R"), "Refused");
  EXPECT_EQ(props.GetHostParamByValue("NCRTNFLG", "Refused"), "R");
}

}  // namespace
