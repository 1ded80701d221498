// A storage backend for device-layer tests: drives by letter and by physical-drive number that
// record every command and answer from a script (then from their default answer), with a
// responder for drives that must act on the data (a sector store, a corrupting read-back).
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/storage/storage.h"

namespace fake {

// One scripted reply. A transport error means the command itself did not get through; a SCSI
// status with sense data means the drive answered and refused. The factories fill the members by
// position, so a change in member order has to be carried into them.
struct Answer {
    int transportError = 0;
    uint8_t status = 0;
    std::vector<uint8_t> data;    // sent to the host for a data-in command
    std::vector<uint8_t> sense;

    static Answer good(std::vector<uint8_t> bytes = {}) { return {0, 0, std::move(bytes), {}}; }
    static Answer scsi(uint8_t status, std::vector<uint8_t> sense = {}) {
        return {0, status, {}, std::move(sense)};
    }
    static Answer failed(int error) { return {error, 0, {}, {}}; }
};

// Holds copies of the CDB and the data sent, because the pointers in a command belong to the
// caller and may no longer be valid when a test looks at the log.
struct Recorded {
    std::vector<uint8_t> cdb;
    int direction = 0;
    uint32_t length = 0;
    uint32_t timeoutSeconds = 0;
    bool nullBuffer = false;
    std::vector<uint8_t> dataOut;   // what the host sent (data-out commands)
};

// The state of one drive. It lives in the backend and not in the handle, so the script, the log
// and the counters carry on when code under test closes the drive and opens it again.
struct Drive {
    std::deque<Answer> script;
    Answer defaultAnswer = Answer::good();
    // When set, answers instead of the script (the command's buffer may be read and written).
    std::function<Answer(const plat::storage::Command&)> responder;
    std::vector<Recorded> commands;
    // One result per attempt, taken from the front: lockResults of {5, 0} makes the first lock
    // fail with 5 and the second succeed, and further ones succeed too.
    std::deque<int> lockResults, dismountResults, unlockResults;   // then 0
    int locks = 0, dismounts = 0, unlocks = 0;
    int opens = 0, openHandles = 0;
    plat::storage::Identity identity;

    // A responder takes precedence and leaves the script untouched. Scripted answers are used once
    // each, in order; the default answer is returned as a copy, so it serves any number of
    // commands.
    Answer next(const plat::storage::Command& command) {
        if (responder) return responder(command);
        if (script.empty()) return defaultAnswer;
        Answer a = std::move(script.front());
        script.pop_front();
        return a;
    }
    static int take(std::deque<int>& results) {
        if (results.empty()) return 0;
        int r = results.front();
        results.pop_front();
        return r;
    }
};

// Keeps a reference to the backend's drive, so the backend must outlive its handles. openHandles
// falls back to 0 only when every handle has been destroyed, which lets a test find one left open.
class Handle : public plat::storage::Handle {
public:
    explicit Handle(Drive& drive) : drive_(drive) {
        ++drive_.opens;
        ++drive_.openHandles;
    }
    ~Handle() override { --drive_.openHandles; }

    plat::storage::Reply execute(const plat::storage::Command& c) override {
        Recorded r;
        r.cdb.assign(c.cdb, c.cdb + c.cdbLength);
        r.direction = c.direction;
        r.length = c.length;
        r.timeoutSeconds = c.timeoutSeconds;
        r.nullBuffer = c.buffer == nullptr;
        if (c.direction == plat::storage::kDataOut && c.buffer)
            r.dataOut.assign(static_cast<uint8_t*>(c.buffer), static_cast<uint8_t*>(c.buffer) + c.length);
        // The command is logged before the answer is fetched, because a responder may write to the
        // buffer; the log then still holds what the host sent.
        drive_.commands.push_back(std::move(r));
        Answer a = drive_.next(c);
        plat::storage::Reply reply;
        reply.transportError = a.transportError;
        reply.status = a.status;
        reply.senseLength = static_cast<uint32_t>(std::min<size_t>(a.sense.size(), plat::storage::kSenseLength));
        std::copy_n(a.sense.begin(), reply.senseLength, reply.sense);
        if (c.direction == plat::storage::kDataIn && c.buffer) {
            // The smaller of answer and request is copied: a 528-byte answer to a 512-byte read
            // delivers 512. With a shorter answer the rest of the caller's buffer keeps its old
            // content, and transferred tells how much is new.
            reply.transferred = static_cast<uint32_t>(std::min<size_t>(a.data.size(), c.length));
            std::copy_n(a.data.begin(), reply.transferred, static_cast<uint8_t*>(c.buffer));
        }
        return reply;
    }
    int lock() override { ++drive_.locks; return Drive::take(drive_.lockResults); }
    int dismount() override { ++drive_.dismounts; return Drive::take(drive_.dismountResults); }
    int unlock() override { ++drive_.unlocks; return Drive::take(drive_.unlockResults); }

private:
    Drive& drive_;
};

// Letters and physical drives are separate sets: a command sent through a letter never appears in
// the log of a physical drive, even if a test means both as one device.
class Backend : public plat::storage::Backend {
public:
    // The first mention creates the drive and thereby makes the letter present. References stay
    // valid while further drives are added, since std::map does not move its elements.
    Drive& letter(char l) { return letters_[l]; }
    Drive& physical(int n) { return physicals_[n]; }

    uint32_t presentLetters() override {
        uint32_t mask = 0;
        for (auto& [l, d] : letters_) mask |= plat::storage::letterBit(l);
        return mask;
    }
    std::optional<plat::storage::Identity> identity(char l) override {
        auto it = letters_.find(l);
        if (it == letters_.end()) return std::nullopt;
        return it->second.identity;
    }
    std::optional<plat::storage::Identity> physicalIdentity(int n) override {
        auto it = physicals_.find(n);
        if (it == physicals_.end()) return std::nullopt;
        return it->second.identity;
    }
    std::unique_ptr<plat::storage::Handle> openLetter(char l) override {
        // Attempts on absent letters count here too, while a drive's own opens counter rises only
        // when a handle is made.
        ++letterOpens_;
        auto it = letters_.find(l);
        return it == letters_.end() ? nullptr : std::make_unique<Handle>(it->second);
    }
    std::unique_ptr<plat::storage::Handle> openPhysical(int n) override {
        auto it = physicals_.find(n);
        return it == physicals_.end() ? nullptr : std::make_unique<Handle>(it->second);
    }
    int letterOpens() const { return letterOpens_; }

private:
    std::map<char, Drive> letters_;
    std::map<int, Drive> physicals_;
    int letterOpens_ = 0;
};

}  // namespace fake
