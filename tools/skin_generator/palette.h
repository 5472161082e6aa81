#pragma once

#include <QColor>

// The skin's colours in one place: blues for the window and the action buttons, orange for
// the active tab, green for adding, red for deleting, greys for disabled faces.
namespace palette {

// Window frame.
inline const QColor outline{0x0b, 0x2a, 0x4a};
inline const QColor frameLight{0x27, 0x6a, 0xad};
inline const QColor frameDark{0x1a, 0x52, 0x8c};
inline const QColor titleTop{0x5c, 0xad, 0xee};
inline const QColor titleBottom{0x3b, 0x8c, 0xd8};
inline const QColor bandTop{0x1b, 0x51, 0x8b};
inline const QColor bandBottom{0x12, 0x3c, 0x6b};
inline const QColor titleShadow{0x0d, 0x3a, 0x66, 120};

// Page panel and output-folder bar.
inline const QColor panel{0xff, 0xff, 0xff};
inline const QColor panelEdge{0xa9, 0xb7, 0xc5};
inline const QColor separator{0x4f, 0x62, 0x76};
inline const QColor barTop{0xf2, 0xf4, 0xf6};
inline const QColor barBottom{0xdc, 0xe2, 0xe8};
inline const QColor recessTop{0xb4, 0xbf, 0xca};
inline const QColor recessBottom{0xd6, 0xdd, 0xe4};
inline const QColor recessEdge{0x93, 0xa1, 0xaf};

// Action buttons (blue pills).
inline const QColor actionTop{0x45, 0xa2, 0xf2};
inline const QColor actionBottom{0x15, 0x66, 0xc0};
inline const QColor actionEdge{0x0e, 0x4d, 0x93};

// Tabs.
inline const QColor tabTop{0xff, 0xa8, 0x3e};
inline const QColor tabBottom{0xec, 0x73, 0x0e};
inline const QColor tabEdge{0xc2, 0x5a, 0x06};

// Small buttons of the output-folder bar.
inline const QColor lightTop{0xff, 0xff, 0xff};
inline const QColor lightBottom{0xe0, 0xe8, 0xf0};
inline const QColor lightEdge{0x8a, 0x9d, 0xb1};
inline const QColor hoverEdge{0x3d, 0x8b, 0xd9};
inline const QColor ink{0x1d, 0x35, 0x52};

// Merge list buttons.
inline const QColor greenTop{0x66, 0xcf, 0x6a};
inline const QColor greenBottom{0x2c, 0x9a, 0x3b};
inline const QColor greenEdge{0x21, 0x77, 0x2c};
inline const QColor red{0xe0, 0x3c, 0x31};
inline const QColor redEdge{0x9c, 0x1f, 0x17};
inline const QColor blueTop{0x4c, 0xa6, 0xf2};
inline const QColor blueBottom{0x17, 0x69, 0xc4};
inline const QColor blueEdge{0x10, 0x55, 0xa0};

// Disabled faces.
inline const QColor greyTop{0xc6, 0xcb, 0xd0};
inline const QColor greyBottom{0x9c, 0xa3, 0xaa};
inline const QColor greyEdge{0x86, 0x8e, 0x96};

// Yellow of the About question mark, the folder and the padlock.
inline const QColor yellow{0xff, 0xd0, 0x3a};
inline const QColor folderBack{0xe0, 0xa1, 0x22};
inline const QColor folderFront{0xff, 0xd4, 0x5c};
inline const QColor folderEdge{0xb5, 0x7d, 0x0f};
inline const QColor arrowGreen{0x2e, 0xa8, 0x3c};

// Split page.
inline const QColor splitPage{0xe5, 0xf0, 0xf9};
inline const QColor splitFrameFill{0xd8, 0xec, 0xfc};
inline const QColor splitFrameBorder{0x98, 0xcd, 0xf1};
inline const QColor splitCaption{0x1c, 0x5b, 0x96};

} // namespace palette
