// Stand-in for ZOVUZ.dll, the client's SDK library.
//
// It exports the 32 entries the module binds, each under its "SDK..." name
// and its ordinal. This folder grows in steps: the export table and the
// release entry are here (zovuz_exports.cpp); the XML exchange and the
// simulated bank host it answers from are added beside them as units of
// their own (the exchange, the bank's state loaded from the profile, the
// request log). Until the exchange exists, SDKXmlComm fails with an error
// text. The 30 entries the module binds but never calls answer -1.
#pragma once

namespace kst_client {

// Registers the export table under "ZOVUZ.dll".
void RegisterZovuz();

}  // namespace kst_client
