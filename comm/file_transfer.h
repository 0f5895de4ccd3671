// TFileTransfer: downloads an attachment of a request by its file number.
//
// The constructor reads the attachment types of the system parameter
// section "FILETRANSFER" into `types` (key: the type's Chinese name; value:
// "type:filter:kind:maxlen", missing pieces read as empty); the download
// itself does not use the table. Host failures leave the constructor as
// TException.
//
// ReceiveFile sends "NTRCVIFS" (section "NTIFSNBRY", IFSNBR = the number)
// through g_REVav, joins the "FILDTA" pieces of "NTFILDTAY" in order and
// decodes the first FILLEN ("NTRCVIFSZ") characters as Base64. FILLEN is a
// decimal number with an optional sign, or hexadecimal after "0x". Refused
// with TException("QVMF113"), writing nothing: a missing, non-numeric or
// negative FILLEN, one beyond 32 bits or above the text's length, 0 while
// pieces were sent, and text that decodes to nothing. The bytes replace the file at localPath only
// when completely written (QVUtil::WriteFile); a failed write is
// TException("QVMF114") and leaves the old file as it was. Exchange failures
// pass through unchanged.
#pragma once

#include <map>
#include <string>

#include "core/record_text.h"

using MapString2D = std::map<std::string, Property>;

class TFileTransfer {
 public:
  TFileTransfer();
  virtual ~TFileTransfer() = default;

  void ReceiveFile(const std::string& fileNumber, const std::string& localPath);

  // The suffixes a file-dialog filter names: the tails after "*." of the
  // patterns of every second piece, joined by ";".
  static std::string SuffixesOf(const std::string& filter);

  MapString2D types;
};
