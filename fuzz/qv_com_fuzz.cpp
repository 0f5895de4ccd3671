// The communication wrapper reading what REVav.Dll returns: replies of the
// record exchange into each container, files, certificates, web replies,
// record texts and arrays of server files, on success and on failure. Any
// reply is read without a fault, and every buffer the library hands out is
// given back once, through the right entry, with the library's contract kept.
// Input: first byte (the method, and whether the library succeeds), then
// NUL-separated: name, error text, and the library's outputs separated by
// 0x1E (the record exchange's reply is the first).
#include <string>
#include <vector>

#include "client/revav/revav.h"
#include "comm/qv_com.h"
#include "core/qv_ini_plus.h"
#include "core/t_exception.h"
#include "core/t_ini.h"
#include "core/t_ini_plus.h"
#include "fuzz/fuzz_support.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace {

namespace revav = kst_client::revav;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

void Call(TQVCom& com, int method, const std::string& name) {
  TIniPlus request, reply;
  request.PutField("REQ", "NAME", name, 0);
  std::string first, second, third, text;
  switch (method) {
    case 0: com.Comm(1001, name, request, reply); break;
    case 1: {
      QVIniPlus qv_request, qv_reply;
      qv_request.PutField("REQ", "NAME", name, 0);
      com.Comm(1001, QVString(name), qv_request, qv_reply);
      break;
    }
    case 2: {
      QVString qv_reply;
      com.Comm(1001, QVString(name), QVString(name), qv_reply, true);
      break;
    }
    case 3: {
      TIni ini;
      com.GetIni(name, ini);
      break;
    }
    case 4: com.GetFile(name, text, true); break;
    case 5: com.Com(7, name, name, text); break;
    case 6: com.GetCert(name); break;
    case 7: com.GetDoubleCert(name, first, second, third); break;
    case 8: com.CertLogin(name, name, request, reply); break;
    case 9: com.SetCertRelation(name, name, request, reply); break;
    case 10: {
      std::map<std::string, std::string> record;
      com.DataToProperty(name, name, record);
      break;
    }
    case 11: com.CofaceCom(3, name, request, name, reply); break;
    case 12: com.CommString(4, name, name, text); break;
    case 13: {
      std::vector<std::string> names = Split(name, ','), contents;
      com.ReadSvrFiles(names, contents);
      break;
    }
    case 14: com.HttpCom(name, name, name, text, first); break;
    case 15: com.RequestUrl(name, name, text); break;
    case 16: com.NeedRenewCert(name); break;
    default:
      com.TestCom(name);
      com.GetSpeed();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kst::ResetProcessState();
  kst_fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  const bool ok = !(choice & 0x80);
  const std::string name = in.Piece();
  const std::string error = in.Piece();
  const std::vector<std::string> outputs = Split(in.Rest(), '\x1e');

  revav::Register();
  revav::SetSpeed(choice);
  revav::SetCommHandler([&](const revav::CommRequest&, std::string& reply, std::string& error_text) {
    reply = outputs[0];
    error_text = error;
    return ok;
  });
  revav::Answer answer = ok ? revav::Success(outputs) : revav::Failure(error, choice & 0x40);
  if (choice & 0x40) answer.code = -1;
  for (int ordinal : {7, 11, 13, 14, 15, 16, 20, 23, 25, 26, 27, 29, 30, 31, 33}) revav::Queue(ordinal, answer);

  {
    TQVCom com(LoadLibraryA(revav::kFileName));
    try {
      Call(com, (choice & 0x3F) % 18, name);
    } catch (const TException&) {
    }
  }
  FUZZ_CHECK(revav::Outstanding() == 0);
  FUZZ_CHECK(revav::Faults().empty());
  return 0;
}
