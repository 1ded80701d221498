#include "app/window/window_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/system_colors.h"

using namespace plat::ui;

namespace {

// A sign: whether a point of the unit square (0,0 top-left) lies on it.
using Shape = std::function<bool(double x, double y)>;

constexpr double kBadgeRadius = 0.47;
constexpr double kRim = 0.07;  // the darker edge of the badge
constexpr int kSubsamples = 4;  // per pixel and direction

bool inCircle(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool inRect(double x, double y, double left, double top, double right, double bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Inside the triangle a, b, c (either winding).
bool inTriangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
    auto side = [&](double px, double py, double qx, double qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

bool play(double x, double y) { return inTriangle(x, y, 0.38, 0.27, 0.38, 0.73, 0.76, 0.5); }

bool list(double x, double y) {
    for (double top : {0.28, 0.45, 0.62}) {
        if (inRect(x, y, 0.42, top, 0.75, top + 0.10) || inCircle(x, y, 0.31, top + 0.05, 0.065)) return true;
    }
    return false;
}

bool eject(double x, double y) {
    return inTriangle(x, y, 0.25, 0.57, 0.75, 0.57, 0.5, 0.24) || inRect(x, y, 0.25, 0.64, 0.75, 0.75);
}

bool info(double x, double y) {
    return inCircle(x, y, 0.5, 0.29, 0.085) || inRect(x, y, 0.43, 0.42, 0.57, 0.76);
}

bool gear(double x, double y) {
    const double dx = x - 0.5, dy = y - 0.5;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double tooth = std::remainder(std::atan2(dy, dx), std::numbers::pi / 4);
    const bool onTooth = r <= 0.37 && std::abs(tooth) < 0.2;
    return r >= 0.12 && (r <= 0.28 || onTooth);
}

// A USB drive: the plug above the body.
bool drive(double x, double y) {
    return inRect(x, y, 0.36, 0.38, 0.64, 0.78) || (inRect(x, y, 0.41, 0.2, 0.59, 0.38) && !inRect(x, y, 0.46, 0.25, 0.54, 0.31));
}

Color mix(Color a, Color b, double t) {
    auto channel = [t](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * t)); };
    return rgb(channel(red(a), red(b)), channel(green(a), green(b)), channel(blue(a), blue(b)));
}

// The badge with its sign, sampled kSubsamples^2 times per pixel. A pixel that the badge covers
// less than half is transparent; an edge pixel covered more than half is blended with the button
// face, so that the round edge looks smooth on the buttons. A pixel at least half on the sign is
// white.
Icon drawBadge(int id, int size, Color face, const Shape& sign) {
    auto image = std::make_shared<IconImage>();
    image->id = id;
    image->color = Bitmap(size, size, rgb(0, 0, 0));
    image->mask = Mask{size, size, std::vector<bool>(static_cast<size_t>(size) * size, true)};
    const Color rim = mix(face, rgb(0, 0, 0), 0.35);
    const Color background = sysColor(SysColor::BtnFace);
    const double step = 1.0 / (size * kSubsamples);
    // lit from above: lighter at the top, darker at the bottom; one shade per row of samples
    std::vector<Color> lit(static_cast<size_t>(size) * kSubsamples);
    for (size_t row = 0; row < lit.size(); ++row) {
        const double y = (row + 0.5) * step;
        lit[row] = mix(face, y < 0.5 ? rgb(255, 255, 255) : rgb(0, 0, 0), std::abs(0.5 - y) * 0.45);
    }
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0;
            int covered = 0, onSign = 0;
            for (int sy = 0; sy < kSubsamples; ++sy) {
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    const double x = (px * kSubsamples + sx + 0.5) * step, y = (py * kSubsamples + sy + 0.5) * step;
                    if (!inCircle(x, y, 0.5, 0.5, kBadgeRadius)) continue;
                    ++covered;
                    const Color c = inCircle(x, y, 0.5, 0.5, kBadgeRadius - kRim) ? lit[py * kSubsamples + sy] : rim;
                    onSign += sign(x, y) ? 1 : 0;
                    r += red(c), g += green(c), b += blue(c);
                }
            }
            const int samples = kSubsamples * kSubsamples;
            if (covered * 2 < samples) continue;
            // the sign is drawn with whole pixels, which keeps it sharp at 16 x 16
            const Color average = onSign * 2 >= covered
                                      ? rgb(255, 255, 255)
                                      : rgb(static_cast<int>(r / covered), static_cast<int>(g / covered),
                                            static_cast<int>(b / covered));
            image->color.at(px, py) = mix(background, average, static_cast<double>(covered) / samples);
            image->mask.bits[static_cast<size_t>(py) * size + px] = false;
        }
    }
    return image;
}

struct IconResource {
    int id;
    int width, height;  // the icon's own size
    Color face;
    bool (*sign)(double, double);  // nullptr: a plain picture
};

constexpr IconResource kIcons[] = {
    {128, 32, 32, rgb(0, 96, 200), drive},      // application
    {130, 32, 32, rgb(30, 150, 60), play},      // Start
    {133, 16, 16, rgb(30, 150, 60), play},
    {131, 32, 32, rgb(215, 140, 20), list},     // Report (Result)
    {135, 16, 16, rgb(215, 140, 20), list},
    {136, 32, 32, rgb(40, 100, 190), eject},    // Eject
    {139, 16, 16, rgb(40, 100, 190), eject},
    {140, 32, 32, rgb(20, 140, 160), info},     // Get Info
    {141, 16, 16, rgb(20, 140, 160), info},
    {149, 32, 32, rgb(110, 110, 125), gear},    // Settings
    {165, 32, 32, rgb(0, 96, 200), nullptr},    // title picture of the template
    {184, 370, 55, rgb(0, 96, 200), nullptr},   // title pictures of the two builds
    {185, 370, 55, rgb(0, 150, 100), nullptr},
};

}  // namespace

void InstallWindowIcons() {
    installIconLoader([](int id, int width, int height) -> Icon {
        for (const auto& icon : kIcons) {
            if (icon.id != id) continue;
            const int w = width > 0 ? width : icon.width, h = height > 0 ? height : icon.height;
            if (icon.sign == nullptr || w != h) return makePlainIcon(id, w, h, icon.face);
            return drawBadge(id, w, icon.face, icon.sign);
        }
        return {};
    });
}
