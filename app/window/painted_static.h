// A static control without text of its own that its window paints into.
#pragma once

#include <functional>

#include "platform/ui/controls.h"

class PaintedStatic : public plat::ui::StaticText {
public:
    void setPainter(std::function<void(plat::ui::Painter&)> paint) { paint_ = std::move(paint); }
    void paint(plat::ui::Painter& p) override {
        if (paint_) {
            paint_(p);
        }
    }

private:
    std::function<void(plat::ui::Painter&)> paint_;
};
