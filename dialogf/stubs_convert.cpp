/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "dialogf/convert.h"

int convertPoint(ads_point point, short toWorld) { return 0; }
char * squeezeBlanks(char *text) { return nullptr; }
std::string pathPart(const char *path, int parts) { return std::string(); }
short fileExists(const char *name) { return 0; }
