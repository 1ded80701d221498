/*
 * Turns a drive's state into lines of text and back, and keeps that text in a file that stays
 * open. Saving runs from serialize to pwrite; loading reads the whole file and hands each line to
 * readField, which picks the parser by the line's first word. The two directions must agree: a key
 * that serialize writes and readField does not know makes the whole load fail. open has to succeed
 * before load or save, since both work on its descriptor and length_.
 */
#include "emulator/drive_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "device/byte_order.h"
#include "emulator/hex_text.h"

namespace emu {
namespace {

// The password may hold blanks; it is kept as hexadecimal too.
std::string textToHex(const std::string& text) {
    // An empty password becomes "-", because the reader takes the value with >> and would fail on
    // a line that ends after the key.
    return text.empty() ? "-" : hexOf(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool hexToText(const std::string& hex, std::string& text) {
    text.clear();
    if (hex == "-") return true;
    // Two digits make one byte, so an odd count is refused, and so is text longer than
    // kPasswordMaxLength bytes, before anything is resized.
    if (hex.size() % 2 || hex.size() > 2 * proto::kPasswordMaxLength) return false;
    text.resize(hex.size() / 2);
    return bytesOf(hex, reinterpret_cast<uint8_t*>(text.data()), text.size());
}

bool readField(DriveState& s, const std::string& key, std::istringstream& in) {
    std::string value;
    if (isIspKey(key)) {
        // An ISP value is the whole rest of the line, blanks included; the plain fields below take
        // one word.
        std::getline(in >> std::ws, value);
        return readIspField(s.isp, key, value);
    }
    if (key == "page") {
        std::string name;
        Page page{};
        in >> name >> value;
        // A page that does not parse is never stored. A name that comes twice keeps the later
        // page.
        if (!bytesOf(value, page)) return false;
        s.pages[name] = page;
        return true;
    }
    if (key == "infoblock") return in >> value && bytesOf(value, s.infoBlock);
    if (key == "flashid") return in >> value && bytesOf(value, s.flashId);
    if (key == "inquirysignature") return in >> value && bytesOf(value, s.inquirySignature);
    if (key == "password") return in >> value && hexToText(value, s.password);
    if (key.rfind("sec", 0) == 0) return readSecurityField(s.security, key, in);
    // Every key left by now holds a decimal number; an unknown key ends in false even when its
    // number reads well.
    unsigned long number = 0;
    if (!(in >> number)) return false;
    if (key == "chipenables") s.chipEnables = static_cast<uint8_t>(number);
    else if (key == "blocks") s.physicalBlocks = static_cast<uint32_t>(number);
    else if (key == "passwordstate") s.passwordState = static_cast<uint8_t>(number);
    else if (key == "publicsize") s.configuredPublicSize = static_cast<uint32_t>(number);
    else if (key == "writeprotect") s.writeProtect = number != 0;
    else if (key == "led") s.ledOn = number != 0;
    else if (key == "statuscode") s.statusCodeByte = static_cast<uint8_t>(number);
    else return false;
    return true;
}

}  // namespace

const Page* DriveState::page(const std::string& name) const {
    auto it = pages.find(name);
    return it == pages.end() ? nullptr : &it->second;
}

uint64_t DriveState::physicalSectors() const {
    const Page* rd = page(proto::kPageRd);
    // Without an "RD" page the unit is 0, and so is the result.
    uint32_t unit = rd ? little16(rd->data() + proto::rd::kUnitSectors) : 0;
    return static_cast<uint64_t>(physicalBlocks) * unit * chipEnables;
}

uint64_t DriveState::formattedSectors() const {
    const Page* rd = page(proto::kPageRd);
    if (!rd) return 0;
    uint64_t blocks = little16(rd->data() + proto::rd::kBlocksPerCe);
    uint64_t unit = little16(rd->data() + proto::rd::kUnitSectors);
    uint8_t interleave = (*rd)[proto::rd::kInterleave];
    // An interleave of 0 or 0xFF counts as 1: 8192 blocks of 256 sectors then give 2097152
    // sectors.
    return blocks * unit * (interleave == 0 || interleave == 0xFF ? 1 : interleave);
}

std::string serialize(const DriveState& s) {
    std::ostringstream out;
    out << "infoblock " << hexOf(s.infoBlock) << "\n";
    out << "flashid " << hexOf(s.flashId) << "\n";
    out << "chipenables " << unsigned(s.chipEnables) << "\n";
    out << "blocks " << s.physicalBlocks << "\n";
    out << "passwordstate " << unsigned(s.passwordState) << "\n";
    out << "password " << textToHex(s.password) << "\n";
    out << "publicsize " << s.configuredPublicSize << "\n";
    out << "writeprotect " << int(s.writeProtect) << "\n";
    out << "led " << int(s.ledOn) << "\n";
    out << "statuscode " << unsigned(s.statusCodeByte) << "\n";
    out << "inquirysignature " << hexOf(s.inquirySignature) << "\n";
    out << serializeIsp(s.isp);
    // The name is read back with >>, so a page name must not hold blanks.
    for (const auto& [name, page] : s.pages) out << "page " << name << " " << hexOf(page) << "\n";
    out << serializeSecurity(s.security);
    return out.str();
}

std::optional<DriveState> deserialize(const std::string& text) {
    DriveState s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::istringstream in(line);
        std::string key;
        in >> key;
        // One bad line rejects the whole text, so no half-read state gets out; a field without a
        // line keeps its default.
        if (!readField(s, key, in)) return std::nullopt;
    }
    return s;
}

StateFile::~StateFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool StateFile::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    length_ = uint64_t(st.st_size);
    return true;
}

std::optional<DriveState> StateFile::load() const {
    std::string text(length_, '\0');
    for (size_t got = 0; got < text.size();) {
        const ssize_t n = ::pread(fd_, text.data() + got, text.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the file is shorter than length_; going on would parse the zero
        // bytes that text was filled with.
        if (n <= 0) return std::nullopt;
        got += size_t(n);
    }
    return deserialize(text);
}

bool StateFile::save(const DriveState& state) {
    const std::string text = serialize(state);
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    // Cuts only after the new text is written in full. When 900 bytes replace 1000, the last 100
    // old bytes would otherwise be parsed as further lines at the next load.
    if (text.size() < length_ && ::ftruncate(fd_, off_t(text.size())) != 0) return false;
    length_ = text.size();
    return true;
}

}  // namespace emu
