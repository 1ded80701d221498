// The customer's identity of a drive (USB ids and strings, SCSI inquiry texts, firmware release)
// from the parameter file's customer texts: written into an "INFO" page by production runs,
// compared with a drive's pages by QC runs.
//
// GetDefaultVidPid rewrites the vendor and product id texts it is given. FillCustomerInfo and
// CheckCustomerInfo apply it to a copy of their texts that belongs to the calling slot, so the
// process-wide TParameterData::CustomerInfo is only read, and each slot uses the ids it derived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records/customer_info_strings.h"

// For the maker's or the customer's vendor id, the customer's vendor id and the product ids of
// the partition mode: 0; 1 no texts; 2 the vendor id is no number or above 0xFFFF; 3 a mode
// without default ids; 16 not the main controller.
int GetDefaultVidPid(uint16_t controllerCode, uint8_t mode, TCustomerInfoStrings* strings);

// Writes the customer fields of page (form 1 or 2; form 2 also the second vendor id and the HID
// product id): 0; 1 bad arguments; 2 no default ids; 3-6 an id that is no 16-bit number
// (vendor, product, second vendor, HID product); 7 no product text in modes 21 and 25.
int FillCustomerInfo(uint8_t form, uint16_t controllerCode, uint8_t mode, uint8_t* page,
                     const TCustomerInfoStrings* strings);

// QC runs (qcFlag non-zero): compares the drive's information block and "INFO" page with the
// texts; "NA", "NCMP", "0" and 255 leave their field out. 0 when the drive matches, else 1 with
// the reason in *errCode (3003, 3052-3066, 3185).
int CheckCustomerInfo(uint8_t form, uint16_t controllerCode, uint8_t mode, uint8_t qcFlag,
                      const uint8_t* infoBlock, const uint8_t* infoPage, const TCustomerInfoStrings* strings,
                      uint16_t* errCode);

// Fills buffer from its first zero byte (or from length) up to length with fill, and ends it with
// a zero at length; the buffer holds length + 1 bytes.
void PadWithChar(char* buffer, std::size_t length, char fill);

// Appends the string-table text of id and "\r\n" to text, when id has a text.
void AppendResourceLine(unsigned id, std::string& text);
