// The backend that shows real windows with FLTK 1.3: one window per open dialog, one widget per
// control, each drawn by its control through the Painter.
#pragma once

#include <map>
#include <memory>

#include "platform/ui/backend.h"

namespace plat::ui::fltk {

class DialogWindow;

class FltkBackend : public Backend {
public:
    FltkBackend();
    ~FltkBackend() override;

    void opened(Dialog& dialog) override;
    void closing(Dialog& dialog) override;
    void dialogChanged(Dialog& dialog) override;
    void invalidate(Control& control) override;
    void waitEvents(uint32_t ms) override;
    void wake() override;
    void waitPainting(uint32_t ms) override;
    Size screenSize() override;
    int captionHeight() override { return 22; }
    int trackPopupMenu(Dialog& owner, const std::vector<MenuItem>& items, Point at) override;

private:
    std::map<Dialog*, std::unique_ptr<DialogWindow>> windows_;
};

// Whether a display can be opened (FLTK ends the program when it cannot).
bool displayAvailable();

// Installs an FLTK backend for the process, with message boxes shown through it.
FltkBackend& install();

}  // namespace plat::ui::fltk
