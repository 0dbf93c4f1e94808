// The desktop host's own texts for the planner, written once: the application's name
// and the main window's menus ("&" marks the letter that Alt opens the menu with).
// The screen's texts are the screen's; Qt's own come from its translations.
#pragma once

namespace host::planner::texts {

inline constexpr const char* kAppName = "Planejador";

inline constexpr const char* kFileMenu = "&Arquivo";
inline constexpr const char* kQuit = "Sai&r";
inline constexpr const char* kPlanningMenu = "&Planejamento";
inline constexpr const char* kOpenScreen = "Planejamento de Equipe";
inline constexpr const char* kWindowMenu = "&Janela";
inline constexpr const char* kCascade = "Em &cascata";
inline constexpr const char* kTile = "&Lado a lado";
// An open window in the window menu: %1 its number (its Alt letter), %2 its title.
inline constexpr const char* kWindowEntry = "&%1 %2";

}  // namespace host::planner::texts
