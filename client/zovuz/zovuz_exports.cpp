// The export table of the ZOVUZ.dll stand-in.
#include <cstdlib>

#include "client/support/bookkeeping.h"
#include "client/zovuz/zovuz.h"
#include "platform/win32/libraries.h"

namespace {

constexpr int kErrorTextSize = 256;

void PutError(char* error, const char* text) { kst_client::support::WriteErrorText(error, kErrorTextSize, text); }

int SDKXmlComm(const char* xml, char** reply, int* length, char* error) {
  if (reply) *reply = nullptr;
  if (length) *length = 0;
  PutError(error, "The bank host is not connected.");
  return -1;
}

// Replies are handed out with malloc by the exchange; null is accepted.
void SDKFreeBuffer(char* reply, char* error) { std::free(reply); }

// Entries bound but never called by the module.
int NotProvided() { return -1; }

}  // namespace

namespace kst_client {

void RegisterZovuz() {
  using kst::libraries::Entry;
  struct Named {
    const char* name;
    int ordinal;
  };
  static constexpr Named kUnused[] = {
      {"SDKInit", 1},
      {"SDKLogin", 100},
      {"SDKLogout", 110},
      {"SDKGetAccInfo", 200},
      {"SDKGetAccInfoA", 201},
      {"SDKGetTransInfo", 210},
      {"SDKGetTransInfoA", 211},
      {"SDKListMode", 220},
      {"SDKListAccount", 230},
      {"SDKPayment", 300},
      {"SDKDirectPayment", 310},
      {"SDKDirectGroupPayment", 320},
      {"SDKGetPaymentInfo", 330},
      {"SDKQueryAgentList", 400},
      {"SDKAgentRequest", 410},
      {"SDKGetAgentInfo", 420},
      {"SDKGetAgentDetail", 430},
      {"SDKCreditApply", 500},
      {"SDKCreditCancel", 510},
      {"SDKCreditAuth", 520},
      {"SDKCreditQuery", 530},
      {"SDKCreditBnfQuery", 540},
      {"SDKCreditQueryCancel", 550},
      {"SDKCreditQueryAuth", 560},
      {"SDKGetOrderStatus", 600},
      {"SDKGetNewNotice", 1000},
      {"SDKVerifySignature", 1100},
      {"SDKGetSysInfo", 1200},
      {"SDKSetAlive", 1300},
      {"SDKSetConfig", 1400},
  };
  std::vector<kst::libraries::Export> exports;
  for (const auto& e : kUnused) exports.push_back(Entry(e.name, e.ordinal, NotProvided));
  exports.push_back(Entry("SDKFreeBuffer", 2000, SDKFreeBuffer));
  exports.push_back(Entry("SDKXmlComm", 3000, SDKXmlComm));
  kst::libraries::Register("ZOVUZ.dll", std::move(exports));
}

}  // namespace kst_client
