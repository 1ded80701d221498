#include "platform/sys/library.h"

#include "platform/fs/fs.h"

#include <dlfcn.h>

namespace plat {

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
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

}  // namespace plat
