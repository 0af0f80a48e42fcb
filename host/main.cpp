/*
 * main.cpp - STUB process entry; replaced by the request loop.
 */
#include "host/ads.h"
int main(int argc, char *argv[]) { ads_init(argc, argv); return 0; }
