/*
 * Declares high(), which callers can use without including low/Low.h.
 */
#pragma once

int high();
