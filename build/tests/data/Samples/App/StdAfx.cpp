// Creates the precompiled header of the application.
#include "StdAfx.h"
