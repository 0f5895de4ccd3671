// The simulated bank's files: its attachments, handed out through the
// communication library's record exchange (not XML): the stand-in reads and
// writes the record text with its own few lines, not the module's containers.
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/zovuz.h"

namespace kst_client::zovuz {
namespace {

// The value of `field` in a "[SECTION]\r\nF=v ;G=w ;\r\n" text; "" when absent.
std::string FieldOf(const std::string& text, const std::string& field) {
  for (std::size_t at = text.find(field + "="); at != std::string::npos; at = text.find(field + "=", at + 1)) {
    if (at > 0 && text[at - 1] != '\n' && text[at - 1] != ';') continue;
    const std::size_t start = at + field.size() + 1;
    const std::size_t end = text.find(" ;", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return "";
}

std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

bool AnswerRecordExchange(int, const std::string& name, const std::string& request, std::string& reply,
                          std::string& error) {
  if (name != "NTRCVIFS") {
    error = "E01 interface not answered here: " + name;
    return false;
  }
  const std::string number = FieldOf(request, "IFSNBR");
  const auto rows = Bank().Select("SELECT CONTENT FROM ATTACHMENT WHERE FILNBR = ?", {number});
  if (number.empty() || rows.empty()) {
    error = "E07 no such attachment: " + number;
    return false;
  }
  const std::string text = Base64(rows[0][0].second);
  reply = "[NTFILDTAY]\r\n";
  for (std::size_t at = 0; at < text.size(); at += 76) reply += "FILDTA=" + text.substr(at, 76) + " ;\r\n";
  reply += "[NTRCVIFSZ]\r\nFILLEN=" + std::to_string(text.size()) + " ;\r\n";
  return true;
}

}  // namespace kst_client::zovuz
