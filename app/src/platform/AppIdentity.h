#pragma once
// Who the program is to the desktop. The settings, the notifications and the window manager name
// it alike: its name (also the name of its settings and vault folders), its organisation, and its
// application id, which names its desktop entry, its icon and its AppStream metadata (installed
// from app/desktop) and is the desktop file name that the program gives the window system.

namespace orvanta::identity {

inline constexpr const char *kApplicationName = "Orvanta Wallet";
inline constexpr const char *kOrganizationName = "Orvanta";
inline constexpr const char *kOrganizationDomain = "orvanta.org";
inline constexpr const char *kApplicationId = "org.orvanta.Wallet";

} // namespace orvanta::identity
