#include "app/window/window_icons.h"

#include "platform/ui/image.h"

using namespace plat::ui;

namespace {

struct IconResource {
    int id;
    int width, height;  // the icon's own size
    Color face;
};

constexpr IconResource kIcons[] = {
    {128, 32, 32, rgb(0, 96, 200)},    // application
    {130, 32, 32, rgb(0, 160, 0)},     // Start
    {133, 16, 16, rgb(0, 160, 0)},
    {131, 32, 32, rgb(200, 160, 0)},   // Report
    {135, 16, 16, rgb(200, 160, 0)},
    {136, 32, 32, rgb(200, 40, 40)},   // Eject
    {139, 16, 16, rgb(200, 40, 40)},
    {140, 32, 32, rgb(0, 120, 200)},   // Get Info
    {141, 16, 16, rgb(0, 120, 200)},
    {149, 32, 32, rgb(120, 120, 120)}, // Settings
    {165, 32, 32, rgb(0, 96, 200)},    // title picture of the template
    {184, 370, 55, rgb(0, 96, 200)},   // title pictures of the two builds
    {185, 370, 55, rgb(0, 150, 100)},
};

}  // namespace

void InstallWindowIcons() {
    installIconLoader([](int id, int width, int height) -> Icon {
        for (const auto& icon : kIcons) {
            if (icon.id == id) {
                return makePlainIcon(id, width > 0 ? width : icon.width, height > 0 ? height : icon.height, icon.face);
            }
        }
        return {};
    });
}
