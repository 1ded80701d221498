// Window and control styles, values as on Windows, for the styles the system's templates and
// controls use.
#pragma once

#include <cstdint>

namespace plat::ui {

namespace ws {
inline constexpr uint32_t TabStop = 0x00010000;
inline constexpr uint32_t VScroll = 0x00200000;
inline constexpr uint32_t HScroll = 0x00100000;
inline constexpr uint32_t Border = 0x00800000;
inline constexpr uint32_t Disabled = 0x08000000;
inline constexpr uint32_t Hidden = 0x40000000;  // not a Windows bit: the template hides the control
// Extended styles.
inline constexpr uint32_t ExTransparent = 0x00000020;
inline constexpr uint32_t ExStaticEdge = 0x00020000;
}  // namespace ws

namespace bs {
inline constexpr uint32_t PushButton = 0x0;
inline constexpr uint32_t DefPushButton = 0x1;
inline constexpr uint32_t CheckBox = 0x2;
inline constexpr uint32_t AutoCheckBox = 0x3;
inline constexpr uint32_t GroupBox = 0x7;
inline constexpr uint32_t OwnerDraw = 0xB;
inline constexpr uint32_t TypeMask = 0x1F;
inline constexpr uint32_t LeftText = 0x20;
}  // namespace bs

namespace ss {
inline constexpr uint32_t Left = 0x0;
inline constexpr uint32_t Center = 0x1;
inline constexpr uint32_t Right = 0x2;
inline constexpr uint32_t Icon = 0x3;
inline constexpr uint32_t LeftNoWordWrap = 0xC;
inline constexpr uint32_t TypeMask = 0x1F;
inline constexpr uint32_t NoPrefix = 0x80;
inline constexpr uint32_t Notify = 0x100;
inline constexpr uint32_t CenterImage = 0x200;
inline constexpr uint32_t RealSizeImage = 0x800;
}  // namespace ss

namespace es {
inline constexpr uint32_t Multiline = 0x4;
inline constexpr uint32_t Password = 0x20;
inline constexpr uint32_t AutoHScroll = 0x80;
inline constexpr uint32_t ReadOnly = 0x800;
}  // namespace es

namespace lbs {
inline constexpr uint32_t Sort = 0x2;
inline constexpr uint32_t NoIntegralHeight = 0x100;
}  // namespace lbs

namespace cbs {
inline constexpr uint32_t DropDownList = 0x3;
inline constexpr uint32_t AutoHScroll = 0x40;
inline constexpr uint32_t Sort = 0x100;
}  // namespace cbs

// Notification codes a control sends its dialog.
namespace notify {
inline constexpr int Clicked = 0;     // BN_CLICKED
inline constexpr int SelChange = 1;   // LBN_SELCHANGE, CBN_SELCHANGE
inline constexpr int DoubleClicked = 5;
}  // namespace notify

// Dialog results and the ids of the OK and Cancel buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Virtual key codes.
namespace vk {
inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Return = 0x0D;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
}  // namespace vk

}  // namespace plat::ui
