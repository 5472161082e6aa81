#pragma once

// Addresses and names shown in the About box and in the protected-file warning, kept in
// one place so they can be changed together.
namespace product {

// The desktop id: the name of the installed desktop entry, icon and AppStream component.
inline constexpr char desktopId[] = "com.ostrelle.Quirevane";

inline constexpr char makerLabel[] = "Maker:";
inline constexpr char makerHomePage[] = "https://www.ostrelle.example/";
inline constexpr char supportLabel[] = "Support:";
inline constexpr char supportEmail[] = "support@ostrelle.example";
inline constexpr char helpPage[] = "https://www.ostrelle.example/quirevane/help/";

// The tool recommended for DRM-protected files. (Files locked with a password are opened
// in the program itself.)
inline constexpr char drmToolName[] = "Ostrelle DRM Remover";
inline constexpr char drmToolPage[] = "https://www.ostrelle.example/drm-remover/";

} // namespace product
