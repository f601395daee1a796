/*
 * Declares low(), the function high/High.cpp calls from the folder above.
 */
#pragma once

int low();
