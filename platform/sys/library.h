// Dynamic libraries, loaded only from the program's own folder under a fixed file name: never
// from a search path, never from a name that holds a folder.
#pragma once

#include <string>

namespace plat {

class Library {
public:
    Library() = default;
    ~Library();  // unloads
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads programFolder()/fileName. A name that is empty, holds "/" or "\" or "..", is refused
    // without touching the file system. The result is not open on failure; error (optional)
    // receives the reason.
    static Library openFromProgramFolder(const std::string& fileName, std::string* error = nullptr);

    bool isOpen() const { return handle_ != nullptr; }
    explicit operator bool() const { return isOpen(); }
    // The address of an exported symbol, or nullptr (also when not open).
    void* symbol(const char* name) const;
    template <class F>
    F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }
    // Unloads now; then not open.
    void close();

    // True when fileName is a plain file name that openFromProgramFolder would try.
    static bool acceptableName(const std::string& fileName);

private:
    void* handle_ = nullptr;
};

}  // namespace plat
