// Stand-in tooling: the client's enciphered property files, made from a
// profile's parameter tables.
//
// On the home platform the client keeps its system parameter tables as
// enciphered files in its property folder ("SYS:LOCALFILE:PROPDIR"), and
// TSysProperty::LoadWithKey of the module reads them back through the
// cryptography library. A profile holds the same tables as plain text
// (kv/tables/SYS.PROP.<NAME>.ini, kv/texts/SYS.PROP.<NAME>.txt);
// WritePropertyFiles enciphers the eleven that have a file of their own
// with the VUDivod.Dll stand-in's file layout (entry 30, the installation
// key of its current settings) under the client's file names.
//
// The files hold simplified Chinese (GBK) whatever the desktop's code page:
// the loader converts them to the language library's character set itself.
// Each file is saved atomically (the stand-in's own save). A table the
// profile lacks gets no file.
//
// Header only, so the kv stand-in does not depend on the vudivod stand-in;
// whoever calls it (the host shell, module tests) links both.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "client/kv/kv_profile.h"
#include "client/kv/kv_store.h"
#include "client/vudivod/vudivod.h"
#include "platform/files/native_path.h"

namespace kst_client::kv {

// Table item -> file name of the property folder; false: a TIniPlus text.
struct PropertyFile {
  const char* table;
  const char* file;
  bool ini;
};
inline constexpr PropertyFile kPropertyFiles[] = {
    {"SYS:PROP:FLDDEF", "flddef.ini", true},
    {"SYS:PROP:CITY", "city.ini", true},
    {"SYS:PROP:NEWCITY", "newcity.ini", true},
    {"SYS:PROP:HOSTPARAM", "hostparam.ini", true},
    {"SYS:PROP:NEWHOSTPARAM", "newhostparam.ini", true},
    {"SYS:PROP:SYSPARAM", "sysparam.ini", true},
    {"SYS:PROP:FINANCEFMT", "financefmt.ini", true},
    {"SYS:PROP:REPCONTENT", "repcontent.ini", false},
    {"SYS:PROP:REPDESCRIPT", "repdescript.ini", false},
    {"SYS:PROP:LC", "international.ini", false},
    {"SYS:PROP:UNISYSPARAM", "unisysparam.ini", false},
};

// Enciphers the profile's parameter tables into prop_dir, or, when prop_dir
// is empty, into the profile's "SYS:LOCALFILE:PROPDIR" under the current
// machine folder. The folder is created. Returns the number of files
// written; throws std::runtime_error when the profile is missing, has no
// property folder item, or a file cannot be written.
inline int WritePropertyFiles(const std::string& profile_folder, std::string prop_dir = "") {
  namespace fs = std::filesystem;
  Store store;
  LoadProfile(profile_folder, 936, store);
  if (prop_dir.empty()) {
    std::optional<std::string> item = store.Item("SYS:LOCALFILE:PROPDIR");
    if (!item) throw std::runtime_error("profile has no SYS:LOCALFILE:PROPDIR: " + profile_folder);
    prop_dir = ExpandMachineFolder(*item);
  }
  const fs::path folder = kst::NativePath(prop_dir);
  std::error_code ec;
  fs::create_directories(folder, ec);
  int written = 0;
  for (const PropertyFile& p : kPropertyFiles) {
    std::string text;
    if (p.ini) {
      const Store::IniTable* table = store.Ini(p.table);
      if (!table) continue;
      text = table->text;
    } else {
      std::optional<std::string> records = store.Text(p.table);
      if (!records) continue;
      text = std::move(*records);
    }
    const std::string target = (folder / p.file).string();
    if (!kst_client::vudivod::WriteEncryptedFile(target, text))
      throw std::runtime_error("cannot write property file " + target);
    ++written;
  }
  return written;
}

}  // namespace kst_client::kv
