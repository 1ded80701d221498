/*
 * Finds the handler for a command and runs it. The first CDB byte selects the handler, and for the
 * vendor opcode the second byte does. What has no handler of its own ends in unknown, so the
 * lookup never yields a null pointer and each command gets an answer through the reply.
 */
#include "emulator/commands.h"

namespace emu {
namespace {

using Handler = void (*)(Controller&, const Request&, Reply&);

// Vendor commands the controller accepts and answers with GOOD, moving zeros for data in.
void acceptOnly(Controller&, const Request& r, Reply& reply) {
    static const uint8_t zeros[2048] = {};
    // sendIn cuts to the shorter side: a request for 512 bytes gets 512 zeros, one for 4096 gets
    // 2048. Without data in, nothing is moved.
    Controller::sendIn(r, reply, zeros, sizeof zeros);
}

void unknown(Controller& c, const Request& r, Reply& reply) { c.fail(r, reply, kInvalidOpcode); }

Handler vendorHandler(uint8_t sub) {
    switch (sub) {
    case proto::kSubReadInfoBlock: return readPage;
    case proto::kSubWriteInfoBlock: return writePage;
    case proto::kSubVendorRead:
    case proto::kSubVendorWrite: return vendorTransfer;
    case proto::kSubFlashId: return flashId;
    case proto::kSubDirectOp: return directOperation;
    case proto::kSubLed: return led;
    case proto::kSubReadPage: return readFlashPage;
    case proto::kSubPreformat: return preformat;
    case proto::kSubNandTest: return nandTest;
    case proto::kSubIdBlockPage: return flashDetail;
    case proto::kSubBurnerErase: return eraseIdBlock;
    case proto::isp::kSubJump: return ispJump;
    case proto::isp::kSubStatus: return ispStatus;
    case proto::isp::kSubProgramPass0:
    case proto::isp::kSubProgramPass1: return ispProgram;
    case proto::isp::kSubSwitchMode: return ispSwitchMode;
    case proto::isp::kSubWritePage: return ispWritePage;
    case proto::kSubVendor01:
    case proto::kSubVendor1D:
    case proto::kSubVendor30:
    case proto::kSubVendor33:
    case proto::kSubVendor55:
    case proto::kSubSwitchSecurity: return acceptOnly;
    default: return unknown;
    }
}

Handler handlerOf(const Request& r) {
    switch (r.cdb[0]) {
    case proto::kOpTestUnitReady: return testUnitReady;
    case proto::kOpRequestSense: return requestSense;
    case proto::kOpInquiry: return inquiry;
    case proto::kOpStartStopUnit: return startStopUnit;
    case proto::kOpReadCapacity10: return readCapacity10;
    case proto::kOpRead10:
    case proto::kOpWrite10: return standardTransfer;
    case proto::kOpModeSense10: return modeSense10;
    // A vendor command of one byte carries no subcommand; without the length check the byte behind
    // it would be taken for one.
    case proto::kOpVendor: return r.cdbLength >= 2 ? vendorHandler(r.cdb[1]) : unknown;
    case proto::kOpDiskStatus: return diskStatus;
    case proto::kOpSetPassword: return setPassword;
    case proto::kOpSecurity: return securityCommand;
    default: return unknown;
    }
}

}  // namespace

// Sense data wait for the command right after the error: any other command drops them.
void runCommand(Controller& c, const Request& r, Reply& reply) {
    // This must come before the handler runs, since a failing handler stores its new sense in the
    // same place through fail. The LUN indexes luns unchecked here, so the caller must have
    // checked it, as Drive::execute does.
    if (r.cdb[0] != proto::kOpRequestSense) c.luns[r.lun].pendingSense = SenseData{};
    handlerOf(r)(c, r, reply);
}

}  // namespace emu
