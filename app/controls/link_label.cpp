/*
 * Keeps the look of a label in fields that the setters change and paint reads. A font setter edits
 * LogFont, ReconstructFont copies it to Font and hands it to the control, and Redraw asks for a
 * new paint. Setters return the label itself, so calls can be chained. Flashing is driven by a
 * timer that flips FlashOn, and a click goes to the parent only while the notify style is set.
 */
#include "app/controls/link_label.h"

#include <algorithm>

#include "platform/ui/system_colors.h"

using namespace plat::ui;

CLinkLabel::CLinkLabel()
    : TextColor(sysColor(SysColor::WindowText)), HiliteColor(rgb(255, 255, 255)), FaceBrush(sysColor(SysColor::BtnFace)) {}

CLinkLabel& CLinkLabel::SetBkColor(Color color, Color endColor, int gradient) {
    BackColor = color;
    GradientEndColor = endColor;
    GradientOn = gradient;
    // With a gradient the brush stays empty, which also makes flashing text use black in its
    // hidden phase, as there is no single background colour.
    BackBrush.reset();
    if (!gradient) {
        BackBrush = color;
    }
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetTextColor(Color color) {
    TextColor = color;
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetText(const std::string& text) {
    setText(text);
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontBold(int on) {
    LogFont.weight = on ? 700 : 400;
    ReconstructFont();
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontUnderline(int on) {
    LogFont.underline = on != 0;
    ReconstructFont();
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontItalic(int on) {
    LogFont.italic = on != 0;
    ReconstructFont();
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontName(const std::string& name, int charset) {
    // Keeps at most 31 characters, the room a Windows LOGFONT has for a face name before its
    // terminating null.
    LogFont.face = name.substr(0, 31);
    LogFont.charset = charset;
    ReconstructFont();
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontSize(int points) {
    LogFont.height = pointsToPixels(points);
    ReconstructFont();
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetRotationAngle(int degrees, int on) {
    // Angles are held in tenths of a degree, so 90 degrees is stored as 900.
    LogFont.escapement = LogFont.orientation = degrees * 10;
    Rotated = on;
    ReconstructFont();
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetSunken(int on) {
    modifyExStyle(on ? 0 : ws::ExStaticEdge, on ? ws::ExStaticEdge : 0);
    return *this;
}

CLinkLabel& CLinkLabel::SetBorder(int on) {
    modifyStyle(on ? 0 : ws::Border, on ? ws::Border : 0);
    return *this;
}

CLinkLabel& CLinkLabel::SetTransparent(int on) {
    Transparent = on;
    modifyExStyle(0, ws::ExTransparent);
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetFont3D(int on, int type) {
    Font3D = on;
    Font3DType = type;
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetText3DHiliteColor(Color color) {
    HiliteColor = color;
    Redraw();
    return *this;
}

CLinkLabel& CLinkLabel::SetLink(int on, int notify) {
    NotifyParent = notify;
    modifyStyle(on ? 0 : ss::Notify, on ? ss::Notify : 0);
    return *this;
}

CLinkLabel& CLinkLabel::SetLinkCursor(int cursor) {
    LinkCursor = cursor;
    return *this;
}

CLinkLabel& CLinkLabel::startFlash(int on, int type) {
    // Stops a running timer before a restart, so a new flash begins with a full interval.
    if (TimerRunning) {
        killTimer(kFlashTimer);
    }
    if (on) {
        // Starts in the phase with FlashOn 0, so flashing text is hidden until the first tick, 500
        // ms later.
        FlashOn = 0;
        TimerRunning = 1;
        setTimer(kFlashTimer, kFlashMs);
        FlashType = type;
    }
    return *this;
}

CLinkLabel& CLinkLabel::FlashText(int on) {
    startFlash(on, 1);
    if (!on) {
        // Without this, a stop in the hidden phase would leave later paints drawing the text in
        // the background colour.
        FlashType = 0;
    }
    return *this;
}

CLinkLabel& CLinkLabel::FlashBackground(int on) { return startFlash(on, 2); }

void CLinkLabel::ReconstructFont() {
    Font = LogFont;
    setFont(Font);
}

void CLinkLabel::Redraw() { invalidate(); }

void CLinkLabel::PreSubclassWindow() {
    // Starts from the font the control has when it is attached; font attributes set before that
    // are overwritten.
    LogFont = font();
    ReconstructFont();
}

void CLinkLabel::OnSysColorChange() {
    FaceBrush = sysColor(SysColor::BtnFace);
    Redraw();
}

void CLinkLabel::GradientFill(Painter& p, const Rect& r, Color start, Color end, int bands) {
    // Never more bands than pixels, so each is at least one pixel wide; d is at least 1, which
    // keeps the divisions valid for an empty or one-pixel rectangle.
    int n = std::min(bands, r.width());
    int d = n < 2 ? 1 : n;
    // Channels are scaled by 256 to keep fractions in integers. From 0 to 255 in 100 bands the
    // step is 65280 / 100 = 652, so band 50 gets 32600 / 256 = 127.
    int channel[3] = {red(start) * 256, green(start) * 256, blue(start) * 256};
    const int step[3] = {(red(end) - red(start)) * 256 / d, (green(end) - green(start)) * 256 / d,
                         (blue(end) - blue(start)) * 256 / d};
    int bandWidth = r.width() / d;
    int left = r.left;
    for (int i = 0; i < n; ++i) {
        // The last band takes up the rounding rest: 250 pixels in 100 bands give 2 pixels each,
        // and the last runs from 198 to 250.
        int right = i == n - 1 ? r.right : left + bandWidth;
        p.fill({left, r.top, right, r.bottom}, rgb(channel[0] / 256, channel[1] / 256, channel[2] / 256));
        left = right;
        for (int c = 0; c < 3; ++c) {
            channel[c] += step[c];
        }
    }
}

unsigned CLinkLabel::textFormat(const std::string& text) const {
    uint32_t s = style();
    if (s & ss::CenterImage) {
        // Vertical centring works only on a single line, so a text with a line break is centred
        // just horizontally.
        bool oneLine = text.find("\r\n") == std::string::npos;
        return fmt::Center | (oneLine ? fmt::VCenter | fmt::SingleLine : 0u);
    }
    switch (s & ss::TypeMask) {
    case ss::Center: return fmt::Center | fmt::WordBreak;
    case ss::Right: return fmt::Right | fmt::WordBreak;
    case ss::LeftNoWordWrap: return fmt::Left;
    default: return fmt::Left | fmt::WordBreak;
    }
}

void CLinkLabel::paint(Painter& p) {
    Rect r = clientRect();
    std::string t = text();
    p.setFont(Font);
    if (!Transparent) {
        if (GradientOn) {
            GradientFill(p, r, BackColor, GradientEndColor, kGradientBands);
        } else {
            p.fill(r, BackBrush.value_or(FaceBrush));
        }
    }
    Color color = TextColor;
    if (FlashOn == 0 && FlashType == 1) {
        color = BackBrush.value_or(rgb(0, 0, 0));
    }
    // Rotated text is drawn about the centre of the label and skips the alignment flags and the 3D
    // copy.
    if (Rotated) {
        p.drawStringRotated(t, {r.width() / 2, r.height() / 2}, Font.escapement, color);
        return;
    }
    unsigned format = textFormat(t);
    p.text(t, r, format, color);
    if (Font3D) {
        // The highlight copy is drawn over the text, one pixel up and left for type 0, otherwise
        // one pixel down and right.
        int d = Font3DType == 0 ? -1 : 1;
        p.text(t, r.offset(d, d), format, HiliteColor);
    }
}

void CLinkLabel::mouseDown(Point) {
    if (style() & ss::Notify) {
        notifyParent(kClickNotify);
    }
}

void CLinkLabel::onTimer(int id) {
    if (id == kFlashTimer) {
        FlashOn = !FlashOn;
        Redraw();
    }
}
