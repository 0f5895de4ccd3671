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
// The client keeps its page templates enciphered as well: the profile's
// "formats/" holds them as plain UTF-8 files, and WriteFormatFiles converts
// each to the desktop's code page (Big5 on a code-page-950 desktop, else
// GBK) and enciphers it with the format key of the module's settings
// (registry "HKEY_LOCAL_MACHINE\SOFTWARE\ZRK\Kestrum", "FormatKey") into
// "<property folder>/formats/<name>", where Common::ReadFormatFile reads it.
// CopyProfileImages copies the profile's "image/" (the logo of the pages)
// into the image folder ("SYS:LOCALFILE:IMGDIR") as it is.
//
// Header only, so the kv stand-in does not depend on the vudivod stand-in;
// whoever calls it (the host shell, module tests) links both.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "client/kv/kv_profile.h"
#include "client/kv/kv_store.h"
#include "client/kv/kv_text.h"
#include "client/vudivod/vudivod.h"
#include "platform/desktop/desktop_settings.h"
#include "platform/files/native_path.h"
#include "platform/win32/registry.h"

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

namespace detail {

// The regular files of a profile's subfolder, in name order; none when the
// folder is absent. Throws when the profile itself is missing.
inline std::vector<std::filesystem::path> ProfileFiles(const std::string& profile_folder, const char* subfolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(profile_folder, ec)) throw std::runtime_error("no profile folder: " + profile_folder);
  std::vector<fs::path> files;
  const fs::path folder = fs::path(profile_folder) / subfolder;
  if (!fs::is_directory(folder, ec)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string ReadProfileFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes bytes into folder/name through `save`; a failure is an exception
// naming the file and the reason (whose folder it is and what lets this
// user in, where this user is denied it).
template <class Save>
void SaveInto(const std::filesystem::path& folder, const std::filesystem::path& name, const char* what, Save save) {
  const std::string target = (folder / name).string();
  errno = 0;
  if (save(target)) return;
  const int error = errno;
  // A member of a group that shares the machine folder is told whose the
  // file's folder is and what lets them in.
  const std::string denied = error == EACCES ? kst::WhyThisUserMayNot(target, W_OK) : "";
  // A link refused at the name (or on its way) is named, with where it
  // points, not only "Too many levels of symbolic links".
  const std::string link = error == ELOOP ? kst::LinkOnTheWay(target) : "";
  if (!link.empty()) throw std::runtime_error(std::string("cannot write ") + what + " " + target + ": " + link);
  throw std::runtime_error(std::string("cannot write ") + what + " " + target + ": " + std::strerror(error) +
                           (denied.empty() ? "" : ": " + denied));
}

}  // namespace detail

// The folder a local-folder item of the profile names ("SYS:LOCALFILE:PROPDIR",
// "SYS:LOCALFILE:IMGDIR" ...) under the current machine folder, read from
// `loaded` or else from the profile itself. Throws std::runtime_error when
// the profile is missing or lacks the item.
inline std::string ProfileLocalFolder(const std::string& profile_folder, const std::string& item,
                                      const Store* loaded = nullptr) {
  Store own;
  if (!loaded) {
    LoadProfile(profile_folder, 936, own);
    loaded = &own;
  }
  std::optional<std::string> value = loaded->Item(item);
  if (!value) throw std::runtime_error("profile has no " + item + ": " + profile_folder);
  return ExpandMachineFolder(*value);
}

// Enciphers the profile's parameter tables into prop_dir, or, when prop_dir
// is empty, into the profile's "SYS:LOCALFILE:PROPDIR" under the current
// machine folder. The folder is created. Returns the number of files
// written; throws std::runtime_error when the profile is missing, has no
// property folder item, or a file cannot be written.
inline int WritePropertyFiles(const std::string& profile_folder, std::string prop_dir = "") {
  namespace fs = std::filesystem;
  Store store;
  LoadProfile(profile_folder, 936, store);
  if (prop_dir.empty()) prop_dir = ProfileLocalFolder(profile_folder, "SYS:LOCALFILE:PROPDIR", &store);
  const fs::path folder = kst::NativePath(prop_dir);
  kst::MakeFolders(folder.string());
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
    detail::SaveInto(folder, p.file, "property file",
                     [&](const std::string& target) { return kst_client::vudivod::WriteEncryptedFile(target, text); });
    ++written;
  }
  return written;
}

// The key the module's cryptography wrapper reads its templates with.
// Throws std::runtime_error when the registry holds none.
inline std::string FormatKey() {
  const char* const path = "SOFTWARE\\ZRK\\Kestrum";
  std::optional<kst::registry::StoredValue> value = kst::registry::GetValue(HKEY_LOCAL_MACHINE, path, "FormatKey");
  std::string key = value ? value->bytes.substr(0, value->bytes.find('\0')) : std::string();
  if (key.empty())
    throw std::runtime_error(std::string("the registry holds no FormatKey under HKEY_LOCAL_MACHINE\\") + path);
  return key;
}

// Enciphers every file of the profile's "formats/" into prop_dir's
// "formats" folder, or, when prop_dir is empty, the profile's property
// folder's; the folder is created. Returns the number of files written (0
// for a profile without "formats/"); throws std::runtime_error when the
// profile is missing, a file cannot be read or written, or no format key is
// set.
inline int WriteFormatFiles(const std::string& profile_folder, std::string prop_dir = "") {
  namespace fs = std::filesystem;
  const std::vector<fs::path> files = detail::ProfileFiles(profile_folder, "formats");
  if (files.empty()) return 0;
  if (prop_dir.empty()) prop_dir = ProfileLocalFolder(profile_folder, "SYS:LOCALFILE:PROPDIR");
  const std::string key = FormatKey();
  const int code_page = kst::desktop::CurrentSettings().ansi_code_page == 950 ? 950 : 936;
  const fs::path folder = fs::path(kst::NativePath(prop_dir)) / "formats";
  kst::MakeFolders(folder.string());
  for (const fs::path& file : files) {
    const std::string text = FromUtf8(detail::ReadProfileFile(file), code_page, file.string());
    detail::SaveInto(folder, file.filename(), "page template", [&](const std::string& target) {
      return kst_client::vudivod::WriteFormatFile(target, key, text);
    });
  }
  return static_cast<int>(files.size());
}

// Copies every file of the profile's "image/" into img_dir, or, when img_dir
// is empty, the profile's image folder; the folder is created and each file
// is saved atomically. Returns the number of files copied (0 for a profile
// without "image/"); throws std::runtime_error as WriteFormatFiles does.
inline int CopyProfileImages(const std::string& profile_folder, std::string img_dir = "") {
  namespace fs = std::filesystem;
  const std::vector<fs::path> files = detail::ProfileFiles(profile_folder, "image");
  if (files.empty()) return 0;
  if (img_dir.empty()) img_dir = ProfileLocalFolder(profile_folder, "SYS:LOCALFILE:IMGDIR");
  const fs::path folder = kst::NativePath(img_dir);
  kst::MakeFolders(folder.string());
  for (const fs::path& file : files) {
    const std::string bytes = detail::ReadProfileFile(file);
    detail::SaveInto(folder, file.filename(), "picture",
                     [&](const std::string& target) { return kst::WriteFileAtomic(target, bytes); });
  }
  return static_cast<int>(files.size());
}

}  // namespace kst_client::kv
