#pragma once
// Resource ids of Vesk.exe, shared by Vesk.rc and the code.

#define IDI_APP_ICON 101
