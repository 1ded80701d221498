#include <cstring>
#include <string>

#include "emulator/commands.h"
#include "emulator/security_domain.h"

namespace emu {
namespace {

constexpr uint8_t kNoName[proto::kPageNameLength] = {};

std::string pageName(const uint8_t* cdb) {
    const char* p = reinterpret_cast<const char*>(cdb + proto::kPageNameOffset);
    return std::string(p, strnlen(p, proto::kPageNameLength));
}

bool isKnownPage(const std::string& name) {
    return name == proto::kPageInfo || name == proto::kPageRd || name == proto::kPageIf2f ||
           name == proto::kPageIf2r;
}

Page noInfoReply() {
    Page page{};
    std::memcpy(page.data(), proto::kNoInfoText, proto::kNoInfoLength);
    return page;
}

bool takeOut(Controller& c, const Request& r, Reply& reply, uint32_t length) {
    if (r.direction == plat::storage::kDataOut && r.data && r.length >= length) return true;
    c.fail(r, reply, kInvalidFieldInCdb);
    return false;
}

void store(Controller& c, const std::string& name, const uint8_t* bytes) {
    Page page{};
    std::memcpy(page.data(), bytes, proto::kPageWriteLength);
    c.state.pages[name] = page;
    c.stateChanged = true;
}

}  // namespace

// An all-zero name reads the controller's own information block, with this LUN's number.
void readPage(Controller& c, const Request& r, Reply& reply) {
    Page page;
    if (std::memcmp(r.cdb + proto::kPageNameOffset, kNoName, sizeof kNoName) == 0) {
        page = c.infoBlock;
        page[proto::info::kLun] = r.lun;
    } else {
        std::string name = pageName(r.cdb);
        const Page* stored = isKnownPage(name) ? c.state.page(name) : nullptr;
        page = stored ? *stored : noInfoReply();
    }
    Controller::sendIn(r, reply, page.data(), proto::kPageReadLength);
}

// 01 writes "INFO", 02 "INFO" and "IF2F" from 1024 bytes (a domain drive puts the record of the
// second half in force at once), 03 the temporary block that a preformat with the
// temporary-block bit takes as its new "INFO" page.
void writePage(Controller& c, const Request& r, Reply& reply) {
    switch (r.cdb[2]) {
    case proto::kWriteInfoPage:
        if (takeOut(c, r, reply, proto::kPageWriteLength)) store(c, proto::kPageInfo, r.data);
        return;
    case proto::kWriteInfoPair:
        if (!takeOut(c, r, reply, proto::kPagePairWriteLength)) return;
        store(c, proto::kPageInfo, r.data);
        store(c, proto::kPageIf2f, r.data + proto::kPageWriteLength);
        if (isDomainDrive(c.state)) takeRecord(c.state, r.data + proto::kPageWriteLength);
        return;
    case proto::kWriteTempInfoBlock:
        if (takeOut(c, r, reply, proto::kPageWriteLength)) store(c, kTempBlockName, r.data);
        return;
    default:
        c.fail(r, reply, kInvalidFieldInCdb);
    }
}

}  // namespace emu
