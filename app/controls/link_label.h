// A static text that paints itself: text and background colours, a gradient background, font
// attributes changed at run time, flashing text, raised or sunken text, rotated text,
// transparency, and a click that reaches the parent. Opening the text with the shell is not
// offered: a click always notifies the parent (code kClickNotify).
#pragma once

#include <optional>
#include <string>

#include "platform/ui/controls.h"

class CLinkLabel : public plat::ui::StaticText {
public:
    using Color = plat::ui::Color;

    static constexpr int kClickNotify = 0x8200;
    static constexpr int kFlashTimer = 1;
    static constexpr uint32_t kFlashMs = 500;
    static constexpr int kGradientBands = 100;

    CLinkLabel();

    virtual CLinkLabel& SetBkColor(Color color, Color endColor = 0, int gradient = 0);
    virtual CLinkLabel& SetTextColor(Color color);
    virtual CLinkLabel& SetText(const std::string& text);
    virtual CLinkLabel& SetFontBold(int on);
    CLinkLabel& SetFontUnderline(int on);
    CLinkLabel& SetFontItalic(int on);
    CLinkLabel& SetFontName(const std::string& name, int charset = 0);
    CLinkLabel& SetFontSize(int points);
    CLinkLabel& SetRotationAngle(int degrees, int on);
    CLinkLabel& SetSunken(int on);
    CLinkLabel& SetBorder(int on);
    CLinkLabel& SetTransparent(int on);
    CLinkLabel& SetFont3D(int on, int type = 0);
    CLinkLabel& SetText3DHiliteColor(Color color);
    CLinkLabel& SetLink(int on, int notify);
    CLinkLabel& SetLinkCursor(int cursor);
    CLinkLabel& FlashText(int on);
    CLinkLabel& FlashBackground(int on);

    void ReconstructFont();
    void Redraw();
    void PreSubclassWindow();
    void OnSysColorChange();
    // Bands of colour from left to right, at most `bands` of them, the last reaching the right
    // edge.
    static void GradientFill(plat::ui::Painter& p, const plat::ui::Rect& r, Color start, Color end, int bands);

    void onAttach() override { PreSubclassWindow(); }
    int cursorShape() const override { return LinkCursor; }
    void paint(plat::ui::Painter& p) override;
    void mouseDown(plat::ui::Point at) override;
    void onTimer(int id) override;

    Color TextColor;
    Color HiliteColor;
    Color FaceBrush;
    std::optional<Color> BackBrush;
    plat::ui::Font LogFont;
    plat::ui::Font Font;
    int FlashOn = 0;
    int TimerRunning = 0;
    int Transparent = 0;
    int Font3D = 0;
    int NotifyParent = 0;
    int Rotated = 0;
    int FlashType = 0;
    int LinkCursor = 0;
    int Font3DType = 0;
    int GradientOn = 0;
    Color GradientEndColor = 0;
    Color BackColor = 0;

private:
    unsigned textFormat(const std::string& text) const;
    CLinkLabel& startFlash(int on, int type);
};
