#include "platform/sys/library.h"

#include "platform/fs/fs.h"

#include <dlfcn.h>

#include <mutex>

namespace plat {

namespace {

// The loader keeps a lock of its own, which the thread sanitizer cannot see; threads that load
// and release libraries at the same time are ordered by this one too, so every load and release
// is seen in one order.
std::mutex& loaderLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

bool Library::acceptableName(const std::string& fileName) {
    return !fileName.empty() && fileName.find('/') == std::string::npos &&
           fileName.find('\\') == std::string::npos && fileName.find("..") == std::string::npos &&
           fileName.find('\0') == std::string::npos;
}

Library Library::openFromProgramFolder(const std::string& fileName, std::string* error) {
    Library lib;
    if (!acceptableName(fileName)) {
        if (error) *error = "refused library name \"" + fileName + "\"";
        return lib;
    }
    std::string path = fs::programFolder() + "/" + fileName;
    std::lock_guard guard(loaderLock());
    dlerror();
    lib.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle_ && error) {
        const char* why = dlerror();
        *error = why ? why : ("cannot load " + path);
    }
    return lib;
}

Library::~Library() { close(); }

Library::Library(Library&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

void* Library::symbol(const char* name) const {
    if (!handle_ || !name) return nullptr;
    return ::dlsym(handle_, name);
}

void Library::close() {
    if (handle_) {
        std::lock_guard guard(loaderLock());
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

}  // namespace plat
