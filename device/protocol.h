// The controller's command protocol: operation codes, sub-operations, markers, page names,
// page offsets and the fixed values of the vendor commands. The host commands and the
// controller emulator both take them from here, so the two cannot drift apart.
#pragma once

#include <cstdint>

namespace proto {

// Standard SCSI operation codes.
inline constexpr uint8_t kOpTestUnitReady = 0x00;
inline constexpr uint8_t kOpRequestSense = 0x03;
inline constexpr uint8_t kOpInquiry = 0x12;
inline constexpr uint8_t kOpStartStopUnit = 0x1B;
inline constexpr uint8_t kOpReadCapacity10 = 0x25;
inline constexpr uint8_t kOpRead10 = 0x28;
inline constexpr uint8_t kOpWrite10 = 0x2A;
inline constexpr uint8_t kOpModeSense10 = 0x5A;

// Vendor operation codes.
inline constexpr uint8_t kOpVendor = 0x06;        // sub-operation in byte 1
inline constexpr uint8_t kOpDiskStatus = 0x0D;    // [4] = kDiskStatusSelect
inline constexpr uint8_t kOpSetPassword = 0x0E;
inline constexpr uint8_t kOpSecurity = 0xFF;

// Sub-operations of kOpVendor (byte 1).
inline constexpr uint8_t kSubVendor01 = 0x01;
inline constexpr uint8_t kSubReadPage = 0x03;
inline constexpr uint8_t kSubReadInfoBlock = 0x05;
inline constexpr uint8_t kSubWriteInfoBlock = 0x06;
inline constexpr uint8_t kSubVendorRead = 0x0A;
inline constexpr uint8_t kSubVendorWrite = 0x0B;
inline constexpr uint8_t kSubLed = 0x0D;
inline constexpr uint8_t kSubNandTest = 0x0E;
inline constexpr uint8_t kSubVendor1D = 0x1D;
inline constexpr uint8_t kSubVendor30 = 0x30;
inline constexpr uint8_t kSubVendor33 = 0x33;
inline constexpr uint8_t kSubPreformat = 0x35;
inline constexpr uint8_t kSubVendor55 = 0x55;
inline constexpr uint8_t kSubFlashId = 0x56;
inline constexpr uint8_t kSubDirectOp = 0xA0;
inline constexpr uint8_t kSubIdBlockPage = 0xB5;
inline constexpr uint8_t kSubBurnerErase = 0xB7;
inline constexpr uint8_t kSubSwitchSecurity = 0xF2;

// Byte 2 of the information-block write: which block is written.
inline constexpr uint8_t kWriteInfoPage = 0x01;      // "INFO", 512 bytes
inline constexpr uint8_t kWriteInfoPair = 0x02;      // "INFO" then "IF2F", 1024 bytes
inline constexpr uint8_t kWriteTempInfoBlock = 0x03; // the preformat's temporary block, 512 bytes

// The information-block read: six name bytes at [2..7], [8] = kReadInfoFlag.
inline constexpr uint8_t kReadInfoFlag = 0x80;
inline constexpr uint32_t kPageNameOffset = 2;
inline constexpr uint32_t kPageNameLength = 6;

// Named pages. An all-zero name reads the controller's own information block.
inline constexpr const char* kPageInfo = "INFO";
inline constexpr const char* kPageRd = "RD";
inline constexpr const char* kPageIf2f = "IF2F";
inline constexpr const char* kPageIf2r = "IF2R";
inline constexpr uint32_t kPageReadLength = 528;   // a 512-byte page and 16 further bytes
inline constexpr uint32_t kPageWriteLength = 512;
inline constexpr uint32_t kPagePairWriteLength = 1024;
inline constexpr const char* kNoInfoText = "NO INFO";
inline constexpr uint32_t kNoInfoLength = 7;

// Signature of a valid page and of the preformat command.
inline constexpr const char* kSignature = "TaRnEx";
inline constexpr uint32_t kSignatureLength = 6;
inline constexpr const char* kSignatureShort = "TSB";   // preformat of an "INFO" page with byte 398 'T'

// Sector transfers. Standard form: READ(10)/WRITE(10) with the two marker bytes.
inline constexpr uint8_t kMarkerFirst = 'T';       // CDB byte 6
inline constexpr uint8_t kMarkerSecond = 'R';      // CDB byte 9
inline constexpr uint32_t kMarkerFirstOffset = 6;
inline constexpr uint32_t kMarkerSecondOffset = 9;
// Vendor form: 06 0A / 06 0B, [9] = 'V', [10] = 'R' or 'W', [11] = area byte.
inline constexpr uint8_t kVendorTransferTag = 'V';
inline constexpr uint8_t kVendorReadTag = 'R';
inline constexpr uint8_t kVendorWriteTag = 'W';
inline constexpr uint32_t kAreaByteOffset = 11;
inline constexpr uint8_t kAreaPlain = 0;           // device sectors from the start of the flash
inline constexpr uint8_t kAreaCiphered = 1;        // the same sectors through the controller's cipher
inline constexpr uint32_t kSectorSize = 512;
inline constexpr uint32_t kMaxTransferSectors = 128;

// START STOP UNIT byte 4.
inline constexpr uint8_t kStartStopEject = 0x02;
inline constexpr uint8_t kStartStopLoad = 0x03;

// MODE SENSE: the write-protect bit of the header's device-specific parameter (byte 3).
inline constexpr uint8_t kWriteProtectBit = 0x80;

// The LED command: 06 0D 01, [8..10] = "LED".
inline constexpr uint8_t kLedOn = 0x01;
inline constexpr const char* kLedText = "LED";

// Direct operation: 16-byte 06 A0, [4] = kDirectOpSelect, [5] = operation.
inline constexpr uint8_t kDirectOpSelect = 0x08;
inline constexpr uint8_t kDirectOpStatus = 0x01;
inline constexpr uint32_t kDirectOpReplyLength = 8;
inline constexpr uint32_t kFlashIdReplyLength = 512;

// Preformat command bytes (06 35).
inline constexpr uint8_t kPreformatWordTag = 0xC6;
inline constexpr uint8_t kPreformatSubCode = 0x0C;
inline constexpr uint8_t kPreformatTempBlockBit = 0x80;   // use the temporary information block

// Disk status (0D, [4] = kDiskStatusSelect, [5] = operation, [6..9] = value little-endian).
inline constexpr uint8_t kDiskStatusSelect = 0x08;
inline constexpr uint8_t kDiskStatusRead = 0;
inline constexpr uint8_t kDiskStatusClearUnopened = 1;    // clears state kPasswordClosed
inline constexpr uint8_t kDiskStatusConfigureSize = 2;    // value: public size in sectors
inline constexpr uint32_t kDiskStatusReplyLength = 8;
inline constexpr uint8_t kPasswordNone = 0xA0;
inline constexpr uint8_t kPasswordClosed = 0xA1;          // set, private area not open
inline constexpr uint8_t kPasswordOpen = 0xA2;            // set, private area open
inline constexpr uint8_t kDiskBusy = 0xB0;

// Password command (0E, [2] = operation, [3..4] = kPasswordConfirm when confirmed).
inline constexpr uint8_t kPasswordOperationChange = 1;
inline constexpr uint16_t kPasswordConfirm = 0x5AA5;
inline constexpr uint32_t kPasswordRecordLength = 512;
inline constexpr uint32_t kPasswordCurrentOffset = 0;
inline constexpr uint32_t kPasswordNewOffset = 16;
inline constexpr uint32_t kPasswordMaxLength = 16;

// The 0D command with byte 5 = 1: [10] = kVendor0DGuard, [11] = argument.
inline constexpr uint8_t kVendor0DGuard = 0x5A;

// Security switch steps (06 F2).
inline constexpr uint8_t kSecurityStep1 = 0xD0;
inline constexpr uint16_t kSecurityStep1Value = 0x4B61;
inline constexpr uint8_t kSecurityStep2 = 0xA1;
inline constexpr uint8_t kSecurityStep3 = 0xA3;
inline constexpr uint8_t kSecurityStep3Value[9] = {0x3C, 0x91, 0x07, 0xE2, 0x5D, 0x18, 0xA4, 0x6F, 0xC3};

// Controller codes: the four-digit model number in BCD, the first two digits in the low byte.
inline constexpr uint16_t kControllerCodeK461 = 0x6104;
inline constexpr uint16_t kControllerCodeK603 = 0x0306;
inline constexpr uint16_t kControllerCodeK604 = 0x0406;
inline constexpr uint16_t kControllerCodeK606 = 0x0606;
inline constexpr uint16_t kControllerCodeK608 = 0x0806;
inline constexpr uint16_t kControllerCodeK456 = 0x5604;

// Offsets of the information block (all-zero name) and of the "INFO" page, which share the
// layout of their customer fields.
namespace info {
inline constexpr uint32_t kVid = 8;                 // 16-bit little-endian
inline constexpr uint32_t kPid = 10;
inline constexpr uint32_t kSerialSwitch = 16;       // 0: no serial number
inline constexpr uint32_t kManufacturerLength = 44;
inline constexpr uint32_t kManufacturerText = 46;
inline constexpr uint32_t kProductLength = 70;
inline constexpr uint32_t kProductText = 72;
inline constexpr uint32_t kSerialLength = 96;       // 2 + 2 x characters
inline constexpr uint32_t kSerialType = 97;
inline constexpr uint32_t kSerialText = 98;         // interleaved, see serial decoding
inline constexpr uint32_t kSerialMaxChars = 24;
inline constexpr uint32_t kSampleMark1 = 146;       // 0x12 and 'V' on a sample device
inline constexpr uint32_t kSampleMark2 = 147;
inline constexpr uint32_t kFirmwareMajor = 148;
inline constexpr uint32_t kFirmwareMinor = 149;
inline constexpr uint32_t kFirmwareBuild = 150;
inline constexpr uint32_t kFirmwareYear = 151;      // year - 2000
inline constexpr uint32_t kFirmwareMonth = 152;
inline constexpr uint32_t kFirmwareDay = 153;
inline constexpr uint32_t kFlashType = 154;
inline constexpr uint32_t kFlashCountCode = 155;
inline constexpr uint32_t kInquiryProduct = 156;    // 16 characters
inline constexpr uint32_t kMode = 172;              // "INFO": partition mode
inline constexpr uint32_t kFlashDeviceId = 172;     // information block: NAND device-ID byte
inline constexpr uint32_t kInquiryVendor = 176;     // 8 characters
inline constexpr uint32_t kInquiryRevision = 184;   // 4 characters
inline constexpr uint32_t kSignature = 196;
inline constexpr uint32_t kUsbPort = 245;           // 0x11 on a USB 1.1 port
inline constexpr uint32_t kControllerCode = 382;    // 16-bit little-endian
inline constexpr uint32_t kLun = 385;
inline constexpr uint32_t kDeviceMode = 390;
inline constexpr uint32_t kFlashParam = 396;
inline constexpr uint32_t kFirmwareExtra = 397;
inline constexpr uint32_t kFirmwareSignature = 450; // 16-bit little-endian kFirmwareSignatureWord
inline constexpr uint32_t kFirmwareForm = 452;
inline constexpr uint32_t kFirmwareFormMinor = 453;
inline constexpr uint32_t kControllerType = 454;    // kControllerTypeMain
inline constexpr uint32_t kPreformatMarker = 502;   // "TR", then the hidden size (32-bit big-endian)
inline constexpr uint32_t kHiddenSize = 504;
inline constexpr uint32_t kPublicSize = 508;        // 32-bit big-endian
inline constexpr uint16_t kFirmwareSignatureWord = 0xFECA;
inline constexpr uint8_t kControllerTypeMain = 0x15;
}  // namespace info

// Offsets of the "RD" (flash configuration) page; 16-bit values little-endian.
namespace rd {
inline constexpr uint32_t kValid = 0;               // kRdValid
inline constexpr uint32_t kChips = 1;
inline constexpr uint32_t kPagesPerBlock = 2;
inline constexpr uint32_t kUnitSectors = 4;
inline constexpr uint32_t kBlocksPerChip = 6;
inline constexpr uint32_t kLayout = 13;             // 0xAD or 0xDD: per-die block counts
inline constexpr uint32_t kPreformatSupport = 16;   // 'S', 'W', 2
inline constexpr uint32_t kBlocksPerCe = 21;
inline constexpr uint32_t kDie0Blocks = 25;
inline constexpr uint32_t kDie1Blocks = 29;
inline constexpr uint32_t kDie0Extra = 31;
inline constexpr uint32_t kDie1Extra = 33;
inline constexpr uint32_t kInterleave = 35;
inline constexpr uint32_t kFirstAreaSize = 38;      // in units of 1024 sectors
inline constexpr uint32_t kDieWords = 60;           // big-endian per-die words
inline constexpr uint8_t kRdValid = 0xA5;
}  // namespace rd

// Security-area commands: FF, sub-operation in byte 1, byte 2 as given; 12-byte CDBs; fields
// little-endian unless stated. Only controllers of the domain family answer them.
namespace sec {
inline constexpr uint8_t kDomainFamilyCode = 3;   // information-block byte 155 of that family
inline constexpr uint8_t kReadTable = 0x00;       // FF 00 00: [3..4] index, [5..8] length, [9] kTableTag
inline constexpr uint8_t kTableTag = 0x02;
inline constexpr uint8_t kOpenSlot = 0x00;        // FF 00 01: [3] slot
inline constexpr uint8_t kOpenSlotSelect = 0x01;
inline constexpr uint8_t kCommand01 = 0x01;       // FF 01 01: out 12
inline constexpr uint8_t kCommand01Select = 0x01;
inline constexpr uint8_t kReadInfo = 0x21;        // FF 21: [3..6] kInfoLength
inline constexpr uint8_t kWrite25 = 0x25;         // out 4: a, b, word
inline constexpr uint8_t kWrite26 = 0x26;         // out 3: a, word
inline constexpr uint8_t kWrite42 = 0x42;         // [3] a, [4..7] address, [8..11] count, big-endian
inline constexpr uint8_t kWriteSector = 0x60;     // [3..4] sector
inline constexpr uint8_t kReadSector = 0x61;      // [3..4] sector, [5..8] value
inline constexpr uint8_t kWriteKeyedSector = 0x62;  // [3..4] sector, [5..11] key
inline constexpr uint8_t kReadKeyedSector = 0x63;
inline constexpr uint8_t kBindKey = 0x64;
inline constexpr uint8_t kArmKey = 0x65;
inline constexpr uint8_t kKeyed66 = 0x66;
inline constexpr uint8_t kKeyed67 = 0x67;
inline constexpr uint8_t kKeyed69 = 0x69;
inline constexpr uint8_t kReadPassword = 0xA0;    // [3] slot, in 16
inline constexpr uint8_t kWritePassword = 0xA2;   // [3] slot, out 20
inline constexpr uint8_t kQuery = 0xA3;           // [3] a, [4..7] value, [8] type, in 4
inline constexpr uint8_t kWriteKey = 0xA4;        // [3] slot, out 16
inline constexpr uint8_t kCommandA5 = 0xA5;       // [3] slot
inline constexpr uint8_t kWriteA7 = 0xA7;         // [3] slot, out 16
inline constexpr uint8_t kGetRandom = 0xE2;       // in kRandomLength
inline constexpr uint32_t kSectorOffset = 3;
inline constexpr uint32_t kSlotOffset = 3;
inline constexpr uint32_t kValueOffset = 5;
inline constexpr uint32_t kKeyOffset = 5;
inline constexpr uint32_t kKeyLength = 7;
inline constexpr uint8_t kSlotCount = 9;          // slots 0-8

// Tables of FF 00 00.
inline constexpr uint16_t kTableHidden = 8;       // 64 bytes: [6..7] hidden request sectors
inline constexpr uint32_t kTableHiddenLength = 64;
inline constexpr uint32_t kTableHiddenSectors = 6;
inline constexpr uint16_t kTableRetries = 12;     // 512 bytes: [0] 12, [6..9] retry count
inline constexpr uint32_t kTableRetriesLength = 512;
inline constexpr uint32_t kTableRetriesCount = 6;

// FF 21 reply: [0] LUN count, then one entry per LUN from byte 1.
inline constexpr uint32_t kInfoLength = 512;
inline constexpr uint32_t kInfoCopyLength = 65;
inline constexpr uint32_t kInfoLunCount = 0;
inline constexpr uint32_t kInfoFirstEntry = 1;
inline constexpr uint32_t kInfoEntryLength = 8;
inline constexpr uint32_t kInfoEntryKind = 0;        // 2 removable, 3 CD-ROM
inline constexpr uint32_t kInfoEntryFlags = 2;       // bit 0 write protect
inline constexpr uint32_t kInfoEntrySize = 4;        // sectors
inline constexpr uint8_t kInfoKindRemovable = 2;
inline constexpr uint8_t kInfoKindCdRom = 3;
inline constexpr uint8_t kInfoWriteProtectBit = 0x01;
inline constexpr uint8_t kWrite25WriteProtect = 2;   // FF 25 with b = 2: write protect of LUN a

// Password records: written as a 32-bit value and 16 password bytes; read as four words.
inline constexpr uint32_t kPasswordRecordLength = 20;
inline constexpr uint32_t kPasswordTextOffset = 4;
inline constexpr uint32_t kPasswordTextLength = 16;
inline constexpr uint32_t kPasswordReplyLength = 16;
inline constexpr uint32_t kPasswordWordSize = 0;     // byte offsets of the four words
inline constexpr uint32_t kPasswordWordValue = 4;
inline constexpr uint32_t kPasswordWordOpen = 8;
inline constexpr uint32_t kPasswordWordReserved = 12;
inline constexpr uint32_t kSlotKeyLength = 16;
inline constexpr uint32_t kRandomLength = 64;

// The secure session, FF 80 to FF 8B: 64-byte little-endian numbers.
inline constexpr uint8_t kSessionOpen = 0x80;            // [3] kSessionOpenSelect
inline constexpr uint8_t kSessionOpenSelect = 0x01;
inline constexpr uint8_t kSessionDeviceKey = 0x81;       // in: device n, device e
inline constexpr uint8_t kSessionHostKey = 0x82;         // out: host n, host e
inline constexpr uint8_t kSessionChallenge = 0x83;       // out: CH
inline constexpr uint8_t kSessionDeviceAnswer = 0x84;    // in: CH ^ device d
inline constexpr uint8_t kSessionDeviceChallenge = 0x85; // in: DC
inline constexpr uint8_t kSessionHostAnswer = 0x86;      // out: DC ^ host d
inline constexpr uint8_t kSessionHostRandom = 0x87;      // out: HR ^ device e
inline constexpr uint8_t kSessionDeviceRandom = 0x88;    // in: DR ^ host e
inline constexpr uint8_t kSessionClose = 0x89;
inline constexpr uint8_t kSessionReadType = 0x8A;        // [3] b, [4] type; in: type, b
inline constexpr uint8_t kSessionSetType = 0x8B;         // [3] b, [4] type
inline constexpr uint32_t kSessionNumberLength = 64;
inline constexpr uint32_t kSessionKeyPairLength = 128;
inline constexpr uint32_t kSessionTypeReplyLength = 8;
inline constexpr uint32_t kSessionKeyLength = 16;
}  // namespace sec

// Offsets of the device configuration record ("IF2R", "IF2F"), device byte order (big-endian).
namespace record {
inline constexpr uint32_t kDomainCount = 8;          // entries per field below
inline constexpr uint32_t kDomainKinds = 8;          // 8 bytes: kKind... or 0 without a domain
inline constexpr uint32_t kLunNumbers = 16;          // 8 bytes: the LUN of each domain
inline constexpr uint32_t kDomainSizes = 32;         // 8 x u32
inline constexpr uint32_t kDomainStarts = 64;        // 8 x u32
inline constexpr uint32_t kHiddenIndex = 114;        // 114-116: 0xFF without a hidden domain
inline constexpr uint32_t kHiddenRequestSectors = 117;  // u16
inline constexpr uint32_t kMarker = 119;
inline constexpr uint32_t kNumberRetries = 120;      // u32
inline constexpr uint32_t kSecurityFlags = 129;
inline constexpr uint32_t kTakenLength = 132;        // what the device takes over of a record written
inline constexpr uint32_t kDeviceSizes = 398;        // 8 x u32, filled by the device
inline constexpr uint32_t kDeviceStarts = 430;       // 8 x u32, filled by the device
inline constexpr uint32_t kTotalSectors = 462;       // u32
inline constexpr uint32_t kUnitSectors = 468;        // u16
inline constexpr uint32_t kSignature = 510;          // 88 00
inline constexpr uint8_t kMarkerValue = 'd';
inline constexpr uint8_t kKindHidden = 1;
inline constexpr uint8_t kKindRemovable = 2;
inline constexpr uint8_t kKindCdRom = 3;
inline constexpr uint8_t kSignatureBytes[2] = {0x88, 0x00};
}  // namespace record

// The hidden area's sectors and their keystream (a 16-bit shift register). Every writer and
// reader of the hidden area shares these values.
namespace hidden {
inline constexpr uint8_t kKeystreamTaps[3] = {0, 5, 14};   // bits XORed into bit 15 at each step
inline constexpr uint16_t kKeystreamSeedConstant = 0x5A3C;
inline constexpr uint32_t kKeystreamWarmUp = 64;
inline constexpr uint32_t kSeedByte = 511;        // the seed of a sector scrambled with a random one
inline constexpr uint32_t kMarkByte = 510;        // kMark in every plain sector that carries data
inline constexpr uint8_t kMark = 0x88;
inline constexpr uint32_t kDeviceKeySector = 18;  // n, e, d, 64 bytes each, little-endian
inline constexpr uint32_t kBigNumberLength = 64;
}  // namespace hidden

// NAND flash test (06 0E, [2] = operation) and the flash-detail block (06 B5).
namespace nand {
inline constexpr uint8_t kEnterTestMode = 0x00;
inline constexpr uint8_t kLeaveTestMode = 0x0F;
inline constexpr uint8_t kReadPages = 0x08;       // [3] ce [4] zone [5..6] block [7] page [8] count [9] flag
inline constexpr uint8_t kBlock = 0x0D;           // [3] ce [4] zone [5..6] block [9] flag
inline constexpr uint8_t kReadId = 0x90;
inline constexpr uint8_t kReWrite = 0x91;         // [3] ce [4..6] kReWriteGuard [8] old [9] new (GB)
inline constexpr const char* kReWriteGuard = "TaR";
inline constexpr uint8_t kBlockReadProtectQuery = 0x80;
inline constexpr uint8_t kBlockEraseBeforeUse = 0x40;
inline constexpr uint8_t kBlockEraseAfterUse = 0x00;
inline constexpr uint32_t kPagesPerRead = 4;
inline constexpr uint32_t kRawPageLength = 8568;  // 8192 data bytes and 376 spare bytes
inline constexpr uint32_t kReadRecordLength = 8704;
inline constexpr uint32_t kReadReplyLength = kPagesPerRead * kReadRecordLength;
inline constexpr uint32_t kReadIdLength = 512;
inline constexpr uint32_t kIdEntryLength = 8;
inline constexpr uint32_t kFlashDetailLength = 1088;
}  // namespace nand

// Defaults of the "INFO" page that a domain drive's information write starts from, and the fixed
// marker of its configuration record.
namespace domain {
inline constexpr uint16_t kDefaultVendorId = 0x5D31;
inline constexpr uint16_t kDefaultProductId = 0x0A47;
inline constexpr const char* kDefaultProductText = "DOMAIN DRIVE";       // 12 characters
inline constexpr const char* kDefaultSerialText = "0000000000000001";    // 16 characters
inline constexpr char kDefaultInquiryVendor = 'K';
inline constexpr uint8_t kConfigMarker = 'd';                            // record byte 119
}  // namespace domain

// In-system programming (ISP) of the controller's own program: 16-byte 06 Bx commands. The
// burner program goes into the boot ROM's ISP, the firmware into the burner's ISP, two banks.
namespace isp {
inline constexpr uint8_t kSubStatus = 0xB0;        // 8 bytes, byte 0 the ISP status
inline constexpr uint8_t kSubProgramPass0 = 0xB1;  // [2] type, [3..4] sector, [7..8] count, big-endian
inline constexpr uint8_t kSubProgramPass1 = 0xB2;
inline constexpr uint8_t kSubSwitchMode = 0xB3;    // [2] mode
inline constexpr uint8_t kSubWritePage = 0xB4;     // the 512 data bytes of the ID-block page
inline constexpr uint8_t kSubJump = 0xBF;          // [4] = kSelect, as for the status
inline constexpr uint8_t kSelect = 0x08;
inline constexpr uint32_t kStatusLength = 8;
inline constexpr uint8_t kStatusInIsp = 0x9C;
inline constexpr uint8_t kStatusConfigTaken = 0x55;  // a configuration sector or the ID-block page
inline constexpr uint8_t kStatusCodePass0 = 0xA5;
inline constexpr uint8_t kStatusCodePass1 = 0x5A;
// Block types: the burner's configuration sector and code; bank b of the firmware takes its
// configuration sector as 2b + 1 and its code as 2b; kTypeReadBack + 2b reads bank b back.
inline constexpr uint8_t kTypeBurnerConfig = 3;
inline constexpr uint8_t kTypeBurnerCode = 2;
inline constexpr uint8_t kTypeReadBack = 0x10;     // also the data-in bit of the type
inline constexpr uint8_t kModeRunBurner = 0;
inline constexpr uint8_t kModeRunFirmware = 3;
inline constexpr uint32_t kBankCount = 2;
inline constexpr uint32_t kChunkBytes = 0x10000;   // the most code one command carries
inline constexpr uint32_t kChunkSectors = 128;
inline constexpr uint32_t kBankBytes = 0x20000;
// 06 03 with this bit of [9] reads ID-block copy [3] with its spare bytes.
inline constexpr uint8_t kReadPageIdBlock = 0x01;
// The ID-block page: 512 data bytes and 26 spare bytes; the burner's information page (06 B5,
// 528 bytes) has the same mark, copy count and flags.
inline constexpr uint32_t kIdBlockLength = 538;
inline constexpr uint32_t kIdBlockDataLength = 512;
inline constexpr uint32_t kIdBlockInfoLength = 528;
inline constexpr const char* kIdBlockMark = "TxNanFId";
inline constexpr uint32_t kIdBlockMarkLength = 8;
inline constexpr uint32_t kIdBlockCopies = 496;
inline constexpr uint32_t kIdBlockFlags = 497;     // two flag bytes
inline constexpr uint32_t kIdBlockSpareMark = 512; // 'I', 'D'
inline constexpr uint32_t kIdBlockSpareState = 517;
}  // namespace isp

}  // namespace proto
