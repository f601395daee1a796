// The samples' Windows application: shows its resource string with the library's sum and
// the DLL's greeting, then ends.
#include "StdAfx.h"
#include "resource.h"

int APIENTRY WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    char title[64];
    char greeting[64];
    LoadStringA(instance, IDS_APP_TITLE, title, sizeof title);
    LoadStringA(instance, IDS_GREETING, greeting, sizeof greeting);
    char text[256];
    sprintf(text, "%s: %d, %s (%s)", greeting, mylib_add(2, 3), greet_message(), mylib_name());
    OutputDebugStringA(text);
    return 0;
}
