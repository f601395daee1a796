// The headers every source of the application includes first.
#if !defined(AFX_STDAFX_H__INCLUDED_)
#define AFX_STDAFX_H__INCLUDED_

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>

#include "mylib.h"
#include "greet.h"

#endif
