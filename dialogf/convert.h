/*
 * convert.h - point conversion between the current UCS and the WCS, and
 * the small text and path utilities.
 */
#ifndef MERAVI_DIALOGF_CONVERT_H
#define MERAVI_DIALOGF_CONVERT_H

#include <string>

#include "host/ads.h"

int convertPoint(ads_point point, short toWorld);
char *squeezeBlanks(char *text);
// parts: 1 drive, 2 directory, 4 file name, 8 extension; in capitals.
std::string pathPart(const char *path, int parts);
short fileExists(const char *name);

#endif
