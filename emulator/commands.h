// The controller's command handlers, one group per file; runCommand picks the handler.
#pragma once

#include "emulator/controller.h"

namespace emu {

void runCommand(Controller& c, const Request& r, Reply& reply);

// Standard SCSI commands.
void inquiry(Controller& c, const Request& r, Reply& reply);
void testUnitReady(Controller& c, const Request& r, Reply& reply);
void requestSense(Controller& c, const Request& r, Reply& reply);
void modeSense10(Controller& c, const Request& r, Reply& reply);
void readCapacity10(Controller& c, const Request& r, Reply& reply);
void startStopUnit(Controller& c, const Request& r, Reply& reply);

// Sector transfers: READ(10)/WRITE(10) and the vendor form 06 0A / 06 0B.
void standardTransfer(Controller& c, const Request& r, Reply& reply);
void vendorTransfer(Controller& c, const Request& r, Reply& reply);

// Information pages: 06 05 and 06 06.
void readPage(Controller& c, const Request& r, Reply& reply);
void writePage(Controller& c, const Request& r, Reply& reply);

// Queries and device control under 06.
void flashId(Controller& c, const Request& r, Reply& reply);
void directOperation(Controller& c, const Request& r, Reply& reply);
void led(Controller& c, const Request& r, Reply& reply);
void readFlashPage(Controller& c, const Request& r, Reply& reply);
void preformat(Controller& c, const Request& r, Reply& reply);

// NAND flash test (06 0E) and flash-detail block (06 B5).
void nandTest(Controller& c, const Request& r, Reply& reply);
void flashDetail(Controller& c, const Request& r, Reply& reply);

// ISP (06 B0-B4, 06 BF) and the burner's ID block (06 B5 short, 06 03 with [9] bit 0, 06 B7).
void ispJump(Controller& c, const Request& r, Reply& reply);
void ispStatus(Controller& c, const Request& r, Reply& reply);
void ispProgram(Controller& c, const Request& r, Reply& reply);
void ispSwitchMode(Controller& c, const Request& r, Reply& reply);
void ispWritePage(Controller& c, const Request& r, Reply& reply);
void idBlockInfoPage(Controller& c, const Request& r, Reply& reply);
void readIdBlockCopy(Controller& c, const Request& r, Reply& reply);
void eraseIdBlock(Controller& c, const Request& r, Reply& reply);

// Disk status (0D) and password (0E).
void diskStatus(Controller& c, const Request& r, Reply& reply);
void setPassword(Controller& c, const Request& r, Reply& reply);

// Security-area commands (FF) of a domain drive, and the secure session among them (FF 80-8B).
void securityCommand(Controller& c, const Request& r, Reply& reply);
void sessionCommand(Controller& c, const Request& r, Reply& reply);

}  // namespace emu
