#pragma once
// The launcher's show command. No Linux launcher passes one, so it reads as
// normal; the values keep the launcher's numbering.
enum class ShowCommand { Normal = 1, Maximized = 3, Minimized = 7 };

ShowCommand launcherShowCommand();
