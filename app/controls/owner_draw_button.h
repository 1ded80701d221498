// A push button that draws itself: a background in one of six state colours, a 3-D or flat frame,
// an icon or a bitmap beside, above or over the caption, and the caption. A flat button shows its
// frame only while the mouse is over it. It can also act as a check box, open a popup menu, show
// a hover cursor and a tooltip, and take its background from the parent window.
//
// A link text set on the button is kept, but a click opens nothing: the click reaches the parent
// as every click does, and the parent decides.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/menu.h"

class COwnerDrawButton : public plat::ui::Button {
public:
    using Color = plat::ui::Color;
    using Rect = plat::ui::Rect;
    using Painter = plat::ui::Painter;

    // Image alignments.
    static constexpr uint8_t kAlignLeft = 0, kAlignAbove = 1, kAlignRight = 2, kAlignOver = 3;
    // Out images derived from the in image instead of given.
    static constexpr int kOutDarker = -3, kOutGray = -2, kOutNone = 0;
    // State colours.
    static constexpr uint8_t kBackIn = 0, kTextIn = 1, kBackOut = 2, kTextOut = 3, kBackFocus = 4, kTextFocus = 5;

    COwnerDrawButton();
    ~COwnerDrawButton() override;

    int SetIconIds(int inId, int outId);
    int SetIconIdsSized(int inId, int inWidth, int inHeight, int outId, int outWidth, int outHeight);
    // out is used when outKind is kOutNone (a null out is no out icon); kOutDarker and kOutGray
    // derive it from the in icon.
    int SetIconHandles(plat::ui::Icon in, plat::ui::Icon out, int outKind = kOutNone);
    int SetBitmapIds(int inId, Color inTransparent, int outId, Color outTransparent);
    int SetBitmapHandles(std::shared_ptr<plat::ui::Bitmap> in, Color inTransparent,
                         std::shared_ptr<plat::ui::Bitmap> out, Color outTransparent, int outKind = kOutNone);
    int SetFlatLook(int flag, int repaint);
    int SetImageAlign(uint8_t alignment, int repaint);
    int SetPressOffsetStyle(uint8_t style, int repaint);
    int SetChecked(int check, int repaint);
    int IsChecked() const { return Checked; }
    int ResetColors(int repaint);
    int SetStateColor(uint8_t index, Color color, int repaint);
    int GetStateColor(uint8_t index, Color* color) const;
    int ShadeStateColor(uint8_t index, int16_t shade, int repaint);
    int SetTrackAlways(int flag);
    int SetHoverCursor(int cursorId, int repaint);
    int SetFlatBorder(int flag, int repaint);
    int SetFlatFocus(int flag, int repaint);
    int SetTipText(const std::string& text, int activate);
    int SetTipTextId(unsigned stringId, int activate);
    int EnableTip(int activate);
    int UseBalloonTip();
    int CreateTip();
    int IsDefaultButton() const { return DefaultButton; }
    int UseParentBackground(int repaint);
    int CaptureBackground(Painter* painter);
    int SetLink(const std::string& text);
    const char* GetLink() const { return Link; }
    int SetPopupMenu(int menuId, plat::ui::Dialog* target, int repaint);
    // Called with the submenu before it opens, and the value given here.
    int SetPopupCallback(std::function<void(plat::ui::Menu& submenu, intptr_t lParam)> callback, intptr_t lParam);
    int FitToImage();
    int ReleaseImages(int destroy);

    // The framework's messages, as calls.
    void SetCheck(int state);            // BM_SETCHECK
    int GetCheck() const { return IsChecked(); }  // BM_GETCHECK
    void SetButtonStyle(uint32_t style); // BM_SETSTYLE
    unsigned GetDlgCode() const;         // WM_GETDLGCODE
    void OnSysColorChange();             // WM_SYSCOLORCHANGE
    void OnActivate(bool active);        // WM_ACTIVATE
    void OnCancelMode();                 // WM_CANCELMODE
    void EndHover();

    // Painting steps, in this order of the class's virtual operations.
    virtual int DrawBackground(Painter& p, Rect& r);
    virtual int DrawFrame(Painter& p, const Rect& r);
    virtual int DrawIconImage(Painter& p, bool hasCaption, const Rect& item, Rect& caption, bool pressed,
                              bool disabled);
    virtual int DrawBitmapImage(Painter& p, bool hasCaption, const Rect& item, Rect& caption, bool pressed,
                                bool disabled);
    virtual int DrawCaption(Painter& p, const std::string& caption, const Rect& item, Rect& captionRect,
                            bool pressed, bool disabled);
    Rect PlaceImage(bool hasCaption, const Rect& item, Rect& caption, bool pressed, int w, int h) const;

    // Derived images.
    static plat::ui::Mask MakeMask(plat::ui::Bitmap& bitmap, int width, int height, Color transparent);
    static plat::ui::Bitmap MakeGrayBitmap(const plat::ui::Bitmap& bitmap, int width, int height, Color transparent);
    static plat::ui::Bitmap MakeDarkBitmap(const plat::ui::Bitmap& bitmap, int width, int height, Color transparent);
    static plat::ui::Icon MakeGrayIcon(const plat::ui::Icon& icon);
    static plat::ui::Icon MakeDarkIcon(const plat::ui::Icon& icon);
    static Color DarkenColor(Color color, double factor);

    // The control's side: attach, paint and input.
    void onAttach() override;
    int cursorShape() const override { return HoverCursor; }
    void paint(Painter& p) override;
    void mouseMove(plat::ui::Point at) override;
    void mouseLeave() override;
    void mouseDown(plat::ui::Point at) override;
    void mouseUp(plat::ui::Point at) override;
    void focusChanged(bool gained) override;
    void enabledChanged(bool enabled) override;
    void windowActivated(bool active) override { OnActivate(active); }

    // State, in the class's member order.
    int GrayDisabledBitmap = 1;
    int ImageMarginX = 3, ImageMarginY = 3;
    int PressOffsetX = 1, PressOffsetY = 1;
    int Flat = 1;
    int Hovering = 0;
    int Transparent = 0;
    int Pressed = 0, Focused = 0, Disabled = 0;
    int DefaultButton = 0;
    int CheckBoxStyle = 0;
    uint8_t ImageAlign = kAlignLeft;
    int FlatBorder = 1;
    int FlatFocus = 0;
    Color StateColors[6] = {};
    plat::ui::Dialog* PopupTarget = nullptr;
    int PopupTracking = 0;
    std::optional<plat::ui::Menu> PopupMenu;
    int HoverCursor = 0;
    struct Tooltip {
        bool created = false;
        bool hasTool = false;
        bool active = false;
        int maxWidth = 0;
        std::string text;
    } Tip;
    std::optional<plat::ui::Bitmap> Background;
    int TrackAlways = 1;
    int Checked = 0;
    int TipStyle = 0;
    char Link[260] = {};
    struct IconRecord {
        plat::ui::Icon handle;
        int width = 0, height = 0;
    } Icons[2];
    struct BitmapRecord {
        std::shared_ptr<plat::ui::Bitmap> handle;
        int width = 0, height = 0;
        plat::ui::Mask mask;
        Color transparent = 0;
    } Bitmaps[2];
    std::function<void(plat::ui::Menu&, intptr_t)> PopupCallback;
    intptr_t PopupCallbackParam = 0;

protected:
    void clicked() override;

private:
    void repaintIf(int repaint);
    void applyTooltip();
    void DrawItem(Painter& p, const Rect& item, bool selected, bool focus, bool disabled);
    void PaintParentBackground(Painter& p);
    bool showsInImage(bool pressed) const;
    bool leftHeld_ = false;
};
