#include "client/kv/kv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "client/kv/kv_profile.h"
#include "core/chinese_literal.h"
#include "platform/files/machine_folder.h"
#include "platform/win32/libraries.h"

namespace {

namespace fs = std::filesystem;
using kst_client::kv::Data;

using GetTextFn = int (*)(const char*, char**, int*, char*);
using GetFieldFn = int (*)(const char*, const char*, char**, int*, char*);
using SetTextFn = int (*)(const char*, const char*, int, char*);
using ReleaseFn = void (*)(void*);

template <class F>
F Ordinal(int ordinal) {
  FARPROC entry = GetProcAddress(LoadLibraryA("kv.dll"), MAKEINTRESOURCEA(ordinal));
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(entry));
}

// Calls a (key, buffer, length, error) entry and gives the buffer back.
std::string Read(int ordinal, const char* key, int* result = nullptr) {
  char* buffer = nullptr;
  int length = 0;
  char error[256] = {};
  int r = Ordinal<GetTextFn>(ordinal)(key, &buffer, &length, error);
  if (result) *result = r;
  std::string text = r == -1 ? std::string(error) : std::string(buffer, length);
  Ordinal<ReleaseFn>(3)(buffer);
  return text;
}

std::string ReadField(int ordinal, const char* key, const char* second) {
  char* buffer = nullptr;
  int length = 0;
  char error[256] = {};
  int r = Ordinal<GetFieldFn>(ordinal)(key, second, &buffer, &length, error);
  std::string text = r == -1 ? "ERR:" + std::string(error) : std::string(buffer, length);
  Ordinal<ReleaseFn>(3)(buffer);
  return text;
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(KvStandIn, ExportsEveryBoundOrdinal) {
  kst_client::RegisterKv();
  HMODULE kv = LoadLibraryA("kv.dll");
  int count = 0;
  for (int ordinal = 1; ordinal <= 400; ++ordinal)
    if (GetProcAddress(kv, MAKEINTRESOURCEA(ordinal)) && ordinal != 133) ++count;
  EXPECT_EQ(count, 91);
}

TEST(KvStandIn, LoadsAProfileFolder) {
  fs::path root = fs::path(::testing::TempDir()) / "kv_profile_test";
  fs::remove_all(root);
  WriteFile(root / "kv/items.txt", "# user\nSYS:USER:ICNO\t= 110101 \t\nSYS:LOCALFILE:DATADIR=${MACHINE}/Data/\n");
  WriteFile(root / "kv/records.txt", "[SYS:BASE:LOGCFG]\nID=demo\nPASSWORD=\n");
  WriteFile(root / "kv/lists.txt", "[SYS:PROP:EXPANDNEEDED]\nLOUSDPPS\nLOGRTTYP\n");
  WriteFile(root / "kv/recordlists.txt",
            "[SYS:USER:VPAUTY]\nBUSCOD=N20010 ;OPRSTP=BUSOPR\n\tBUSCOD=N20020 ;OPRSTP=BUSAUT \n");
  WriteFile(root / "kv/tables/SYS.PROP.CITY.ini",
            "[0010]\n0011=\xE5\x8C\x97\xE4\xBA\xAC\n");  // UTF-8 for the capital's name
  WriteFile(root / "kv/texts/SYS.LOCALFILE.LOCALINFODATA.txt", "[HKRECVINFO]\nCRTSQN=1 ;NAME=a\n");
  kst::SetMachineFolder("/m");
  kst_client::RegisterKv(root.string());

  EXPECT_EQ(Read(160, "SYS:USER:ICNO"), "110101");
  EXPECT_EQ(Read(160, "SYS:LOCALFILE:DATADIR"), "/m/Data/");
  EXPECT_EQ(ReadField(204, "SYS:BASE:LOGCFG", "ID"), "demo");
  EXPECT_EQ(Read(210, "SYS:PROP:EXPANDNEEDED"), "LOUSDPPS ;LOGRTTYP");
  EXPECT_EQ(Read(220, "SYS:USER:VPAUTY"), "BUSCOD=N20010 ;OPRSTP=BUSOPR\r\nBUSCOD=N20020 ;OPRSTP=BUSAUT");
  EXPECT_EQ(ReadField(306, "SYS:PROP:CITY", "0010"), "0011=\xB1\xB1\xBE\xA9");  // GBK
  EXPECT_EQ(Read(350, "SYS:LOCALFILE:LOCALINFODATA"), "[HKRECVINFO]\r\nCRTSQN=1 ;NAME=a\r\n");
  EXPECT_THROW(kst_client::RegisterKv((root / "missing").string()), std::runtime_error);
}

// A profile text the host's code page cannot hold stops the load with its
// file named; it never reaches the module as UTF-8. A byte-order mark at the
// start and a last item without its line end are told as such, with what
// to do.
TEST(KvStandIn, AProfileTextWithoutAFormInTheCodePageIsRefused) {
  fs::path root = fs::path(::testing::TempDir()) / "kv_code_page_test";
  fs::remove_all(root);
  const struct {
    const char* name;
    std::string text, reason;
  } rows[] = {
      {"a character GBK lacks", "SYS:CORP:NAME = \xF0\x9F\x98\x80\n", "items.txt: U+1F600"},
      {"bytes that are no UTF-8", "SYS:CORP:NAME = \xFF\x01\n", "items.txt: the text is not valid UTF-8"},
      {"a byte-order mark an editor wrote", "\xEF\xBB\xBFSYS:CORP:NAME = x\n",
       "items.txt:1: the file starts with a byte-order mark: save it without one, as plain UTF-8"},
      {"a last item without its line end", "SYS:CORP:NAME = x\nSYS:CORP:RELNBR = 7",
       "items.txt:2: the last line needs its line end"},
  };
  for (const auto& row : rows) {
    WriteFile(root / "kv/items.txt", row.text);
    try {
      kst_client::RegisterKv(root.string());
      ADD_FAILURE() << row.name << ": loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << row.name << ": " << e.what();
    }
  }
}

// The host holds the parameter tables as the client's loader stores them:
// converted into the user's language, under 437 by the language library's
// mapping catalogue, value by value. What the loader leaves as read stays
// GBK under 437: a value the catalogue lacks, keys, the province sections,
// the city tables, the currency records, the host's other items.
TEST(KvStandIn, TablesAreHeldInTheUsersLanguage) {
  fs::path root = fs::path(::testing::TempDir()) / "kv_language_test";
  fs::remove_all(root);
  WriteFile(root / "txr/mapped.437.txt", "人民币=RMB\n北京市=Beijing\n");
  WriteFile(root / "kv/items.txt", "SYS:CORP:NAME = 人民币\n");
  WriteFile(root / "kv/tables/SYS.PROP.HOSTPARAM.ini",
            "; codes\n[NCCRTCCY]\n10 = 人民币 \n99=未知\n[NCKSTCOD]\n北京市=北京市\r\n");
  WriteFile(root / "kv/tables/SYS.PROP.SYSPARAM.ini", "[PBPVCCOD]\n11=北京市\n[BANKNO]\n11=北京市\n");
  WriteFile(root / "kv/tables/SYS.PROP.CITY.ini", "[11]\n1101=北京市\n");
  WriteFile(root / "kv/texts/SYS.PROP.REPCONTENT.txt", "[R]\nFIELD=A ;TITLE=人民币 ;\n");
  WriteFile(root / "kv/texts/SYS.PROP.LC.txt", "[CURRENCY]\nCCYNBR=10 ;NAME=人民币 ;\n");
  WriteFile(root / "users/u/kv/tables/SYS.PROP.NEWHOSTPARAM.ini", "[SYCCYNBR]\n10=人民币\n");
  WriteFile(root / "users/u/kv/items.txt", "SYS:USER:ICNO = 2\n");
  const std::string rmb = GBK("人民币"), beijing = GBK("北京市"), unknown = GBK("未知");
  const struct {
    int charset;
    std::string table, section, expected;
  } rows[] = {
      {936, "SYS:PROP:HOSTPARAM", "NCCRTCCY", "10=" + rmb + " ;99=" + unknown},
      {950, "SYS:PROP:HOSTPARAM", "NCCRTCCY", "10=" + BIG5("人民幣") + " ;99=" + BIG5("未知")},
      {437, "SYS:PROP:HOSTPARAM", "NCCRTCCY", "10=RMB ;99=" + unknown},
      {437, "SYS:PROP:HOSTPARAM", "NCKSTCOD", beijing + "=Beijing"},
      {437, "SYS:PROP:SYSPARAM", "PBPVCCOD", "11=" + beijing},
      {437, "SYS:PROP:SYSPARAM", "BANKNO", "11=Beijing"},
      {437, "SYS:PROP:CITY", "11", "1101=" + beijing},
      {437, "SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", "10=RMB"},  // the user's own table
  };
  for (const auto& row : rows) {
    kst_client::RegisterKv(root.string(), "u", row.charset);
    EXPECT_EQ(ReadField(306, row.table.c_str(), row.section.c_str()), row.expected)
        << row.charset << " " << row.table << " " << row.section;
  }
  EXPECT_EQ(Read(350, "SYS:PROP:REPCONTENT"), "[R]\r\nFIELD=A ;TITLE=RMB ;\r\n");
  EXPECT_EQ(Read(350, "SYS:PROP:LC"), "[CURRENCY]\r\nCCYNBR=10 ;NAME=" + rmb + " ;\r\n");
  EXPECT_EQ(Read(160, "SYS:CORP:NAME"), rmb);

  WriteFile(root / "txr/mapped.437.txt", "# names\n人民币=\xE2\x82\xAC\n");  // the euro sign: no form in 437
  try {
    kst_client::RegisterKv(root.string(), "", 437);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("mapped.437.txt:2: U+20AC"), std::string::npos) << e.what();
  }
}

// Every value the demo's windows may show has its name in each language,
// and no two codes of a section share one, so a shown name finds its code.
TEST(KvStandIn, EveryConvertedValueOfTheDemoHasItsEnglishName) {
  const std::string demo = std::string(KST_SOURCE_DIR) + "/profiles/demo";
  for (int charset : {936, 950, 437}) {
    kst_client::RegisterKv(demo, "", charset);
    for (const char* table : {"SYS:PROP:HOSTPARAM", "SYS:PROP:NEWHOSTPARAM", "SYS:PROP:SYSPARAM",
                              "SYS:PROP:FINANCEFMT", "SYS:PROP:HOSTEXPAND"}) {
      const kst_client::kv::Store::IniTable* ini = Data().Ini(table);
      ASSERT_NE(ini, nullptr) << table;
      for (const auto& section : ini->sections) {
        if (section.name == "PBPVCCOD" || section.name == "SYPVCLST") continue;
        std::set<std::string> names;
        for (const auto& [code, name] : section.pairs) {
          if (!name.empty() && section.name != "ATTACH" && section.name != "EMERGENCY") {
            EXPECT_TRUE(names.insert(name).second) << charset << " " << section.name << " " << code;
          }
          if (charset == 437) {
            EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                << table << " " << section.name << " " << code << " has no English name";
          }
        }
      }
    }
    if (charset != 437) continue;
    for (const char* text : {"SYS:PROP:REPCONTENT", "SYS:PROP:REPDESCRIPT"}) {
      const std::string records = Read(350, text);
      EXPECT_TRUE(std::all_of(records.begin(), records.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) << records;
    }
  }
}

TEST(KvStandIn, AFurtherUserIsLaidOverTheProfilesOwn) {
  fs::path root = fs::path(::testing::TempDir()) / "kv_user_test";
  fs::remove_all(root);
  WriteFile(root / "kv/items.txt", "SYS:USER:ICNO = 1\nSYS:CORP:RELNBR = 77\n");
  WriteFile(root / "kv/recordlists.txt", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSOPR\nBUSCOD=N1 ;OPRSTP=BUSAUT\n");
  WriteFile(root / "users/approver/kv/items.txt", "SYS:USER:ICNO = 2\n");
  WriteFile(root / "users/approver/kv/recordlists.txt", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSAUT\n");
  fs::create_directories(root / "users/bad name");

  kst_client::RegisterKv(root.string(), "approver");
  EXPECT_EQ(Read(160, "SYS:USER:ICNO"), "2");
  EXPECT_EQ(Read(160, "SYS:CORP:RELNBR"), "77");  // the company stays
  EXPECT_EQ(Read(220, "SYS:USER:VPAUTY"), "BUSCOD=N1 ;OPRSTP=BUSAUT");  // a record list is replaced whole
  kst_client::RegisterKv(root.string());
  EXPECT_EQ(Read(160, "SYS:USER:ICNO"), "1");

  EXPECT_EQ(kst_client::kv::ProfileUsers(root.string()), std::vector<std::string>{"approver"});
  // A user is a plain name: nothing that leads out of the profile's users.
  // A name no user may have is told as such, a folder of that name named.
  const struct {
    const char* user;
    std::string told;
  } refused[] = {
      {"nobody", "has no user \"nobody\" (its users: approver)"},
      {"../approver", "\"../approver\" is not a name a user of the profile may have: "},
      {"approver/..", "\"approver/..\" is not a name a user of the profile may have: "},
      {".", "\".\" is not a name a user of the profile may have: "},
      {"bad name", "(no blank); rename the folder " + (root / "users" / "bad name").string() + " to such a name"},
      {"a\\b", "\"a\\b\" is not a name a user of the profile may have: "},
  };
  for (const auto& row : refused) {
    try {
      kst_client::RegisterKv(root.string(), row.user);
      ADD_FAILURE() << row.user;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(row.told), std::string::npos) << e.what();
    }
  }
}

// A further user's rights and identity at the bank come only from their own
// folder: one whose own are lost has no rights, and no identity, which stops
// the load naming their items.txt; never the profile's user's, as whom they
// would act at the bank (maker and checker one person).
TEST(KvStandIn, AUsersRightsAndIdentityComeOnlyFromTheirOwnFile) {
  fs::path root = fs::path(::testing::TempDir()) / "kv_own_file_test";
  struct Row {
    const char* name;
    const char* items;        // nullptr: no items.txt
    const char* rights;       // nullptr: no recordlists.txt
    const char* identity;     // nullptr: refused, naming the user's items.txt
    const char* held_rights;  // the user's SYS:USER:VPAUTY
    const char* told = "";    // in the refusal, after the file's name
    enum { kPlain, kLinkToAnother, kOthersMayWrite, kRightsOthersMayWrite } file = kPlain;
  };
  const Row rows[] = {
      {"their own", "SYS:USER:ICNO = 2\n", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSAUT\n", "2",
       "BUSCOD=N1 ;OPRSTP=BUSAUT"},
      {"a tab after the key", "SYS:USER:ICNO\t= 2\t\n", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSAUT\n", "2",
       "BUSCOD=N1 ;OPRSTP=BUSAUT"},
      {"no rights of their own", "SYS:USER:ICNO = 2\n", nullptr, "2", ""},
      {"rights only a comment", "SYS:USER:ICNO = 2\n", "# none\n", "2", ""},
      {"no items.txt", nullptr, "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSAUT\n", nullptr, ""},
      {"no identity in it", "SYS:CORP:RELNBR = 77\n", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSAUT\n", nullptr,
       ""},
      {"a blank identity", "SYS:USER:ICNO = \t\n", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSAUT\n", nullptr, ""},
      {"the identity given twice", "SYS:USER:ICNO = 2\n# mine\nSYS:USER:ICNO\t= 1\n", nullptr, nullptr, "",
       ":3: SYS:USER:ICNO given again (first on line 1)"},
      {"a link to another user's file", "SYS:USER:ICNO = 2\n", nullptr, nullptr, "", " is a symbolic link to ",
       Row::kLinkToAnother},
      {"a file others may write", "SYS:USER:ICNO = 2\n", nullptr, nullptr, "",
       " may be written by users other than its owner (mode 0664)", Row::kOthersMayWrite},
      {"rights others may write", "SYS:USER:ICNO = 2\n", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSAUT\n", nullptr, "",
       " may be written by users other than its owner (mode 0664)", Row::kRightsOthersMayWrite},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(root);
    WriteFile(root / "kv/items.txt", "SYS:USER:ICNO = 1\n");
    WriteFile(root / "kv/recordlists.txt", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSOPR\n");
    fs::create_directories(root / "users/approver/kv");
    const fs::path own = root / "users/approver/kv/items.txt";
    if (row.items) WriteFile(row.file == row.kLinkToAnother ? root / "other-items.txt" : own, row.items);
    if (row.file == row.kLinkToAnother) fs::create_symlink(root / "other-items.txt", own);
    if (row.file == row.kOthersMayWrite) ::chmod(own.c_str(), 0664);
    const fs::path rights_file = root / "users/approver/kv/recordlists.txt";
    if (row.rights) WriteFile(rights_file, row.rights);
    if (row.file == row.kRightsOthersMayWrite) ::chmod(rights_file.c_str(), 0664);
    kst_client::kv::Store store;
    if (!row.identity) {
      const fs::path refused = row.file == row.kRightsOthersMayWrite ? rights_file : own;
      try {
        kst_client::kv::LoadProfileForUser(root.string(), "approver", 936, store);
        ADD_FAILURE() << "taken, as " << store.Item("SYS:USER:ICNO").value_or("no one");
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(refused.string() + row.told), std::string::npos) << e.what();
      }
      continue;
    }
    kst_client::kv::LoadProfileForUser(root.string(), "approver", 936, store);
    EXPECT_EQ(store.Item("SYS:USER:ICNO").value_or("<none>"), row.identity);
    const std::vector<std::string>* rights = store.RecordList("SYS:USER:VPAUTY");
    std::string held;
    for (const std::string& line : rights ? *rights : std::vector<std::string>{}) held += line;
    EXPECT_EQ(held, row.held_rights);
  }
}

// A line a reader of the profile's files would pass over, or take for what
// it does not say, refuses its file naming the line: an item without "=",
// a record's field without "=", a line under no header, a right the module
// reads as granting nothing. Tabs are blanks wherever blanks are trimmed.
TEST(KvStandIn, ALineThatCannotBeReadRefusesItsFileNamingTheLine) {
  fs::path root = fs::path(::testing::TempDir()) / "kv_unread_test";
  const std::string right = "BUSCOD=N20010 ;BUSMOD=00001 ;MODALS=x ;OPRSTP=BUSOPR";
  const struct {
    const char* name;
    const char* file;
    std::string text;
    const char* refused;  // "" when the file is taken
  } rows[] = {
      {"tabs around \"=\"", "kv/items.txt", "A\t=\t1\n", ""},
      {"an item without \"=\"", "kv/items.txt", "# c\nA = 1\nSYS:USER:ICNO\t110\n",
       ":3: no \"=\" between the item's key and its value"},
      {"an item without a key", "kv/items.txt", "A = 1\n\t= 2\n", ":2: no key before \"=\""},
      {"a field before any record", "kv/records.txt", "ID=1\n[R]\nID=2\n", ":1: a line before the first header"},
      {"a field without \"=\"", "kv/records.txt", "[R]\nID=1\nPASSWORD\nX\nY\n",
       ":3: no \"=\" between the field and its value (FIELD = VALUE); so are lines 4, 5"},
      {"a list item under \"[]\"", "kv/lists.txt", "[ ]\nA\n", ":1: a header \"[]\" without a name"},
      {"a table's key before any section", "kv/tables/SYS.PROP.CITY.ini", "; c\n0011=a\n[0010]\n",
       ":2: a line before the first header"},
      {"a text's record before any section", "kv/texts/SYS.PROP.LC.txt", "# c\nA=1 ;B=2\n[S]\n",
       ":2: a line before the first header"},
      {"a right with blanks around the line", "kv/recordlists.txt", "[SYS:USER:VPAUTY]\n\t" + right + " \t\n", ""},
      {"a right with tabs before \";\"", "kv/recordlists.txt",
       "[SYS:USER:VPAUTY]\nBUSCOD=N20010\t;BUSMOD=00001\t;MODALS=x\t;OPRSTP=BUSOPR\n",
       ":2: a line of [SYS:USER:VPAUTY] that grants nothing: the module reads BUSCOD as \"N20010<tab>;BUSMOD"},
      {"a right with blanks around \"=\"", "kv/recordlists.txt",
       "[SYS:USER:VPAUTY]\n" + right + "\nBUSCOD = N20010 ;OPRSTP = BUSOPR\n",
       ":3: a line of [SYS:USER:VPAUTY] that grants nothing: the module finds no field BUSCOD in it"},
      {"a right's step in lower case", "kv/recordlists.txt", "[SYS:USER:VPAUTY]\nBUSCOD=N20010 ;OPRSTP=busopr\n",
       ":2: a line of [SYS:USER:VPAUTY] that grants nothing: the module reads OPRSTP as \"busopr\", neither BUSOPR "
       "nor BUSAUT"},
      {"a right without its step", "kv/recordlists.txt", "[SYS:USER:VPAUTY]\nBUSCOD=N20010 ;BUSMOD=00001\n",
       ":2: a line of [SYS:USER:VPAUTY] that grants nothing: the module finds no field OPRSTP in it"},
      {"another record list is no right", "kv/recordlists.txt", "[SYS:CORP:PROPCORPS]\nCORPNO=1\n", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(root);
    WriteFile(root / row.file, row.text);
    const std::string file = (root / row.file).string();
    kst_client::kv::Store store;
    if (!*row.refused) {
      EXPECT_NO_THROW(kst_client::kv::LoadProfile(root.string(), 936, store));
      if (std::string(row.file) == "kv/items.txt") {
        EXPECT_EQ(store.Item("A").value_or("<none>"), "1");
      }
      continue;
    }
    try {
      kst_client::kv::LoadProfile(root.string(), 936, store);
      ADD_FAILURE() << "taken";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(file + row.refused, 0), 0u) << e.what();
    }
    // The profile's check names it the same way.
    const auto refused = kst_client::kv::WhatTheProfileRefuses(root.string(), "", 936);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].file, row.file);
    EXPECT_EQ(refused[0].lacks.rfind("line " + std::string(row.refused + 1), 0), 0u) << refused[0].lacks;
  }
}

// A further user's file that is refused (one others may write) is told as
// refused, once, and never as lacking what it holds; the user's other file
// is still read, so a sound one is not told as lacking either.
TEST(KvStandIn, ARefusedFileOfAUsersOwnIsToldOnceAndTheOtherStillRead) {
  const fs::path root = fs::path(::testing::TempDir()) / "kv_refused_own_test";
  kst_client::kv::ProfileNeeds needs;
  needs.record_lists = {"SYS:USER:VPAUTY"};
  for (const char* open_to_others : {"items.txt", "recordlists.txt"}) {
    SCOPED_TRACE(open_to_others);
    fs::remove_all(root);
    WriteFile(root / "kv/items.txt", "SYS:USER:ICNO = 1\n");
    WriteFile(root / "kv/recordlists.txt", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSOPR\n");
    WriteFile(root / "users/approver/kv/items.txt", "SYS:USER:ICNO = 2\n");
    WriteFile(root / "users/approver/kv/recordlists.txt", "[SYS:USER:VPAUTY]\nBUSCOD=N1 ;OPRSTP=BUSAUT\n");
    ASSERT_EQ(::chmod((root / "users/approver/kv" / open_to_others).c_str(), 0664), 0);
    const auto refused = kst_client::kv::WhatTheProfileRefuses(root.string(), "approver", 936);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].file, std::string("users/approver/kv/") + open_to_others);
    const auto lacking = kst_client::kv::WhatTheProfileLacks(root.string(), "approver", 936, needs);
    for (const auto& part : lacking) ADD_FAILURE() << part.file << ": " << part.lacks;
  }
}

TEST(KvStandIn, RecordItemAnswersEmptyForAMissingFieldAndFailsForAMissingItem) {
  kst_client::RegisterKv();
  Data().SetRecordField("SYS:BASE:LOGCFG", "ID", "x");
  EXPECT_EQ(ReadField(204, "SYS:BASE:LOGCFG", "PASSWORD"), "");
  EXPECT_EQ(ReadField(204, "SYS:CORP:NONE", "ID"), "ERR:kv: no record item \"SYS:CORP:NONE\"");
}

TEST(KvStandIn, CountsBuffersAndTheirRelease) {
  kst_client::RegisterKv();
  Data().SetItem("K", "");
  char* first = nullptr;
  char* second = nullptr;
  int length = -1;
  char error[256];
  ASSERT_EQ(Ordinal<GetTextFn>(160)("K", &first, &length, error), 0);
  ASSERT_EQ(Ordinal<GetTextFn>(160)("K", &second, &length, error), 0);
  EXPECT_EQ(length, 0);
  EXPECT_NE(first, nullptr);  // an empty text still comes in a buffer of its own
  EXPECT_EQ(kst_client::kv::Buffers().live, 2);
  Ordinal<ReleaseFn>(3)(first);
  Ordinal<ReleaseFn>(3)(nullptr);
  auto counts = kst_client::kv::Buffers();
  EXPECT_EQ(counts.live, 1);
  EXPECT_EQ(counts.release_calls, 2);
  EXPECT_EQ(counts.null_releases, 1);
  // A reply release entry may not give back a data buffer.
  Ordinal<void (*)(const char*, char*)>(6)("Common", second);
  EXPECT_EQ(kst_client::kv::Buffers().bad_releases, 1);
  Ordinal<ReleaseFn>(3)(second);
  EXPECT_EQ(kst_client::kv::Buffers().live, 0);
}

TEST(KvStandIn, ListsGoOutAtCrLfAndComeBackAtBlankSemicolon) {
  kst_client::RegisterKv();
  std::string text = "a\r\nb<+Rx7Ytsc/>c\r\n";
  char error[256];
  ASSERT_EQ(Ordinal<SetTextFn>(211)("L", text.data(), static_cast<int>(text.size()), error), 0);
  ASSERT_EQ(Data().List("L")->size(), 3u);
  EXPECT_EQ((*Data().List("L"))[1], "b\r\nc");
  EXPECT_EQ(Read(210, "L"), "a ;b<+Rx7Ytsc/>c ;");
}

TEST(KvStandIn, TableQueries) {
  kst_client::RegisterKv();
  Data().SetIni("T", "[LOUSDPPS]\r\n01=One\r\n02=Two\r\n[LOUSDPPS.01]\r\n011=A\r\n");
  struct Case {
    const char* name;
    int ordinal;
    const char* section;
    const char* arg;
    const char* expected;
  } cases[] = {
      {"value of a code", 308, "LOUSDPPS", "02", "Two"},
      {"value of a missing code", 308, "LOUSDPPS", "09", ""},
      {"code of a value", 309, "LOUSDPPS", "One", "01"},
      {"code of a missing value", 309, "NONE", "One", ""},
  };
  for (const auto& c : cases) {
    char* buffer = nullptr;
    int length = 0;
    char error[256];
    ASSERT_EQ(Ordinal<int (*)(const char*, const char*, const char*, char**, int*, char*)>(c.ordinal)(
                  "T", c.section, c.arg, &buffer, &length, error),
              0)
        << c.name;
    EXPECT_EQ(std::string(buffer, length), c.expected) << c.name;
    Ordinal<ReleaseFn>(3)(buffer);
  }
  EXPECT_EQ(ReadField(311, "T", "LOUSDPPS"), "01\r\n02");  // no CR LF after the last child
  EXPECT_EQ(ReadField(311, "T", "LOUSDPPS.02"), "");
  EXPECT_EQ(ReadField(306, "T", "LOUSDPPS"), "01=One ;02=Two");
  EXPECT_EQ(ReadField(306, "NONE", "LOUSDPPS"), "ERR:kv: no table \"NONE\"");
}

TEST(KvStandIn, SectionOfASectionedTextIsReplacedInPlace) {
  kst_client::RegisterKv();
  Data().SetText("X", "[A]\r\nK=1 ;\r\n[B]\r\nK=2 ;\r\n");
  std::string lines = "K=3 ;L=4\r\nK=5\r\n";
  char error[256];
  ASSERT_EQ(Ordinal<int (*)(const char*, const char*, const char*, int, char*)>(356)(
                "X", "A", lines.data(), static_cast<int>(lines.size()), error),
            0);
  EXPECT_EQ(Read(350, "X"), "[A]\r\nK=3 ;L=4\r\nK=5\r\n[B]\r\nK=2 ;\r\n");
  EXPECT_EQ(ReadField(355, "X", "B"), "K=2 ;\r\n");
  EXPECT_EQ(ReadField(355, "X", "C"), "");
}

// A section written into a text of three: first, middle, last, a new one,
// emptied, into an empty section, into an unknown item; each written as
// the module may send it (LF or CR LF, blank lines, the last line without
// its break). The whole text and every section read back as written.
TEST(KvStandIn, ASectionWrittenAnywhereLeavesTheOthersAsTheyWere) {
  kst_client::RegisterKv();
  const std::string three = "[A]\r\nK=1 ;\r\n[E]\r\n[B]\r\nK=2 ;\r\nL=2\r\n[C]\r\nK=3 ;\r\n";
  const struct {
    const char* name;
    const char* key;
    const char* section;
    std::string lines;
    std::string text;
  } cases[] = {
      {"the first", "X", "A", "N=1\nM=1", "[A]\r\nN=1\r\nM=1\r\n[E]\r\n[B]\r\nK=2 ;\r\nL=2\r\n[C]\r\nK=3 ;\r\n"},
      {"the middle, longer", "X", "B", "\r\nN=1 ;\r\n \r\nN=2 ;\r\nN=3 ;\r\n",
       "[A]\r\nK=1 ;\r\n[E]\r\n[B]\r\nN=1 ;\r\nN=2 ;\r\nN=3 ;\r\n[C]\r\nK=3 ;\r\n"},
      {"the middle, shorter", "X", "B", "N", "[A]\r\nK=1 ;\r\n[E]\r\n[B]\r\nN\r\n[C]\r\nK=3 ;\r\n"},
      {"the last", "X", "C", "N=3\r\n", "[A]\r\nK=1 ;\r\n[E]\r\n[B]\r\nK=2 ;\r\nL=2\r\n[C]\r\nN=3\r\n"},
      {"a new one", "X", "D", "N=4", three + "[D]\r\nN=4\r\n"},
      {"a new one, empty", "X", "D", "", three + "[D]\r\n"},
      {"emptied", "X", "B", " \t\r\n", "[A]\r\nK=1 ;\r\n[E]\r\n[B]\r\n[C]\r\nK=3 ;\r\n"},
      {"an empty one", "X", "E", "N=5", "[A]\r\nK=1 ;\r\n[E]\r\nN=5\r\n[B]\r\nK=2 ;\r\nL=2\r\n[C]\r\nK=3 ;\r\n"},
      {"an unknown item", "Y", "A", "N=1\r\n", "[A]\r\nN=1\r\n"},
  };
  using SetSectionFn = int (*)(const char*, const char*, const char*, int, char*);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data().Clear();
    Data().SetText("X", three);
    char error[256] = {};
    ASSERT_EQ(Ordinal<SetSectionFn>(356)(c.key, c.section, c.lines.data(), static_cast<int>(c.lines.size()), error), 0);
    EXPECT_EQ(Read(350, c.key), c.text);
    // Every section reads back as the text holds it, a second write of one
    // finds it where the first left it.
    for (const auto& section : kst_client::kv::ParseSectionedText(c.text))
      EXPECT_EQ(ReadField(355, c.key, section.name.c_str()), section.body) << section.name;
    ASSERT_EQ(Ordinal<SetSectionFn>(356)(c.key, "C", "Z=9", 3, error), 0);
    auto sections = kst_client::kv::ParseSectionedText(c.text);
    auto last = std::find_if(sections.begin(), sections.end(), [](const auto& s) { return s.name == "C"; });
    if (last == sections.end()) last = sections.insert(sections.end(), {"C", ""});
    last->body = "Z=9\r\n";
    EXPECT_EQ(Read(350, c.key), kst_client::kv::ComposeSectionedText(sections));
  }
}

// The store's text is handed out as it is held: a buffer stays as it was
// handed out when the store is written after, a second buffer of the same
// text is a buffer of its own, and each comes back once.
TEST(KvStandIn, ATextHandedOutStaysAsItWasAfterAWrite) {
  kst_client::RegisterKv();
  Data().SetText("X", "[A]\r\nK=1\r\n");
  const auto before = kst_client::kv::Buffers();
  char* first = nullptr;
  char* second = nullptr;
  int length = 0;
  char error[256] = {};
  ASSERT_EQ(Ordinal<GetTextFn>(350)("X", &first, &length, error), 0);
  ASSERT_EQ(Ordinal<GetTextFn>(350)("X", &second, &length, error), 0);
  EXPECT_NE(first, second);
  ASSERT_EQ(Ordinal<int (*)(const char*, const char*, const char*, int, char*)>(356)("X", "A", "K=2", 3, error), 0);
  Data().SetText("X", "[B]\r\n");
  EXPECT_STREQ(first, "[A]\r\nK=1\r\n");
  EXPECT_STREQ(second, "[A]\r\nK=1\r\n");
  Ordinal<ReleaseFn>(3)(first);
  EXPECT_STREQ(second, "[A]\r\nK=1\r\n");
  Ordinal<ReleaseFn>(3)(second);
  const auto after = kst_client::kv::Buffers();
  EXPECT_EQ(after.handed_out - before.handed_out, 2);
  EXPECT_EQ(after.live, before.live);
  EXPECT_EQ(Read(350, "X"), "[B]\r\n");
}

TEST(KvStandIn, InjectedFailureWithAndWithoutText) {
  kst_client::RegisterKv();
  Data().SetItem("K", "v");
  kst_client::kv::FailOrdinal(160, "host says no");
  int result = 0;
  EXPECT_EQ(Read(160, "K", &result), "host says no");
  EXPECT_EQ(result, -1);
  kst_client::kv::FailOrdinal(160, std::nullopt);
  char* buffer = nullptr;
  int length = 0;
  char error[256];
  std::memset(error, 'Z', sizeof error);
  EXPECT_EQ(Ordinal<GetTextFn>(160)("K", &buffer, &length, error), -1);
  EXPECT_EQ(error[0], 'Z');  // nothing written
  kst_client::kv::ClearFailures();
  EXPECT_EQ(Read(160, "K"), "v");
}

TEST(KvStandIn, ModuleCallAnswersFromTheInstalledModule) {
  kst_client::RegisterKv();
  kst_client::kv::SetModule("Common", [](const std::string& command, const std::string& request) {
    return kst_client::kv::ModuleAnswer{0, command + "|" + request, ""};
  });
  using CallFn = int (*)(const char*, const char*, const char*, char**, char*);
  char* reply = nullptr;
  char error[256] = {};
  ASSERT_EQ(Ordinal<CallFn>(5)("Common", "4", "[data]", &reply, error), 0);
  EXPECT_STREQ(reply, "4|[data]");
  Ordinal<void (*)(const char*, char*)>(6)("Common", reply);
  EXPECT_EQ(kst_client::kv::Buffers().live, 0);
  EXPECT_NE(Ordinal<CallFn>(5)("Other", "4", "", &reply, error), 0);
  EXPECT_STREQ(error, "kv: module \"Other\" is not loaded");
}

}  // namespace
