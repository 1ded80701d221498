/*
 * Loads one sibling library from the program's own folder and hands out two of its entry points.
 * LoadTimingLibrary and FreeTimingLibrary change the library handle and both pointers under one
 * mutex; the two getters read the atomic pointers without taking it.
 */
#include "device/timing_library.h"

#include <atomic>
#include <mutex>

#include "records/globals.h"
#include "platform/sys/debug.h"
#include "platform/sys/library.h"
#include "platform/sys/messagebox.h"

namespace {

// Bound on the user-interface thread while parameters load; worker threads only read the
// entry points.
std::mutex bindLock;
plat::Library library;
std::atomic<DllGetTimingFunction> getTiming{nullptr};
std::atomic<DoPreformatFunction> doPreformat{nullptr};

constexpr const char* kMessageCaption = "TXK461MP";

}  // namespace

int LoadTimingLibrary() {
    std::lock_guard<std::mutex> hold(bindLock);
    // Loads are not counted: a repeated call returns 0 here, and a single FreeTimingLibrary undoes
    // them together.
    if (library) return 0;
    ParameterData.QuartzLibrary = kTimingLibraryName;
    std::string why;
    library = plat::Library::openFromProgramFolder(kTimingLibraryName, &why);
    if (!library) {
        plat::debugOut("---- Load DLL fail----");
        plat::debugOut("%s", why.c_str());
        plat::messageBox(std::string(kTimingLibraryName) + "Not Exists", kMessageCaption,
                         plat::mb::Ok);
        return kTimingLibraryMissing;
    }
    getTiming = library.function<DllGetTimingFunction>("DllGetTiming");
    doPreformat = library.function<DoPreformatFunction>("DoPreformat");
    return 0;
}

void FreeTimingLibrary() {
    std::lock_guard<std::mutex> hold(bindLock);
    // Cleared before the close, so that a getter called meanwhile gives null and not an address in
    // an unloaded library.
    getTiming = nullptr;
    doPreformat = nullptr;
    library.close();
}

DllGetTimingFunction BoundDllGetTiming() { return getTiming.load(); }
DoPreformatFunction BoundDoPreformat() { return doPreformat.load(); }
