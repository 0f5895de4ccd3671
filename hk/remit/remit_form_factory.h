// RemitFormFactory: the receiver panels of the remittance window by
// RemitType, made on first request and kept: GetForm answers the same panel
// for the same type, and null (storing nothing) for a type outside 0 to 3.
// A panel is made without owner and without parent, not shown.
//
// The factory owns every panel it made and deletes them, in ascending order
// of type, when it is itself deleted; the window that owns the factory
// never deletes a panel.
#pragma once

#include <map>

#include "hk/remit/remit_form_interface_frm.h"

using MapRemitForm = std::map<RemitType, TRemitFormInterfaceFrm*>;

class RemitFormFactory : public MapRemitForm {
 public:
  RemitFormFactory() = default;
  ~RemitFormFactory();
  RemitFormFactory(const RemitFormFactory&) = delete;
  RemitFormFactory& operator=(const RemitFormFactory&) = delete;

  TRemitFormInterfaceFrm* GetForm(RemitType type);
};
