// Fuzz target: the attachment download's reading of the host's reply
// (TFileTransfer::ReceiveFile over a scripted communication library): any
// reply either writes a file or is refused with an error, and every buffer
// the library hands out is given back.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "client/kv/kv.h"
#include "client/revav/revav.h"
#include "comm/file_transfer.h"
#include "comm/qv_com.h"
#include "core/t_exception.h"
#include "fuzz/fuzz_support.h"
#include "host/kv.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/win32/libraries.h"

namespace {

std::string reply_text;

std::string SetUp() {
  kst_client::RegisterKv();
  KV::Instance(LoadLibraryA("kv.dll"));
  kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM", "[FILETRANSFER]\r\n");
  kst_client::revav::Register();
  g_REVav = new TQVCom(LoadLibraryA(kst_client::revav::kFileName));
  g_SysProperty = new TSysProperty("Quovan");
  g_SysInfo = new SysInfo;
  kst_client::revav::SetCommHandler([](const kst_client::revav::CommRequest&, std::string& reply, std::string&) {
    reply = reply_text;
    return true;
  });
  const auto dir = std::filesystem::temp_directory_path() / ("download_fuzz_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / "file.bin").string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string target = SetUp();
  reply_text.assign(reinterpret_cast<const char*>(data), size);
  std::filesystem::remove(target);
  try {
    TFileTransfer().ReceiveFile("F001", target);
    FUZZ_CHECK(std::filesystem::exists(target));
  } catch (const TException&) {
    FUZZ_CHECK(!std::filesystem::exists(target));
  }
  FUZZ_CHECK(kst_client::revav::Outstanding() == 0);
  return 0;
}
