/*
 * Each RemitType's receiver panel is made at its first GetForm call and kept in the map the
 * factory itself is. Later calls return that same panel, and the destructor frees every stored
 * panel.
 */
#include "hk/remit/remit_form_factory.h"

#include "hk/remit/foreign_receive_info_frm.h"
#include "hk/remit/from_hk_receive_info_frm.h"
#include "hk/remit/inside_receive_info_frm.h"
#include "hk/remit/local_receive_info_frm.h"

RemitFormFactory::~RemitFormFactory() {
  for (auto& [type, form] : *this)
    if (form != nullptr) form->Free();
}

TRemitFormInterfaceFrm* RemitFormFactory::GetForm(RemitType type) {
  if (auto found = find(type); found != end()) return found->second;
  TRemitFormInterfaceFrm* form = nullptr;
  switch (type) {
    case rtInBank: form = Create<TInsideReceiveInfoFrm>(nullptr); break;
    case rtOverseas: form = Create<TForeignReceiveInfoFrm>(nullptr); break;
    case rtToMainland: form = Create<TFromHKReceiveInfoFrm>(nullptr); break;
    case rtHongKongLocal: form = Create<TLocalReceiveInfoFrm>(nullptr); break;
    // A type outside the four gets null and stores nothing, so asking for it again misses again.
    default: return nullptr;
  }
  emplace(type, form);
  return form;
}
