// Utility: date texts, hexadecimal text and registry access.
//
// FormatDateTime reads the first 14 bytes of a stamp as YYYYMMDDhhmmss (a
// shorter stamp is padded with "0", nothing is validated) and writes
//   digits set:            YYYYMMDD-hh        or YYYYMMDD-hh:mm:ss
//   digits clear, slash:   YYYY/MM/DD hh      or YYYY/MM/DD hh:mm:ss
//   both clear:            YYYY年MM月DD日hh时 or ...hh时mm分ss秒
// (the second form of each row with the time flag set); the Chinese words are
// Big5 when the system's ANSI code page is 950, else GBK.
//
// The registry routines report every failure by their result only and always
// close a key they opened. ReadRegistryValues gives false and leaves the
// record untouched when the key cannot be opened; otherwise it clears the
// record and stores every value as name -> its data up to the first NUL,
// reading names and data through 256-byte buffers: a value whose data does
// not fit is left out, a name that does not fit stops the reading with false
// (the values read so far stay). WriteRegistryValues creates the key when
// missing and writes each field, in key order, as a REG_SZ value with its NUL;
// it stops with false at the first value that cannot be written.
#pragma once

#include <string>

#include "core/record_text.h"
#include "platform/win32/win_types.h"

class QVProperty;

namespace Utility {

std::string FormatDateTime(const std::string& stamp, bool digits, bool time, bool slash);

// Upper-case hexadecimal, two characters per byte.
std::string BytesToHex(const std::string& bytes);

bool ReadRegistryValues(HKEY root, const std::string& sub_key, Property& record);
bool ReadRegistryValues(HKEY root, const std::string& sub_key, QVProperty& record);
bool WriteRegistryValues(HKEY root, const std::string& sub_key, const Property& record);

}  // namespace Utility
