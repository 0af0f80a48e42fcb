/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "driver/run.h"
// Defines the run's global values with their starting contents, and gives its functions bodies
// that do nothing or return zero or false. Output arguments are left untouched, so a caller still
// holds whatever it put there before the call.
std::string plotFileName; double userScale = 1.0; std::string baseLayer; std::string defaultStyleFont = "monotxt.shx";
// Values follow the field order of ConversionSettings: pages 1 to 99, threshold 90, raster mode 2,
// colour 8. The last four flags are not listed and therefore start at 0.
const ConversionSettings settingsAtLoad = {0.0, 0.0, 1, 99, 90, 0, 2, 1, 0.025, 8};
ConversionSettings settings = settingsAtLoad;
short acadVersion; double elevation; short userCancelled; FILE *plotFile;
PointSinkFn pointSink; LabelSinkFn labelSink; PolygonSinkFn polygonSink; TextSinkFn textSink;

bool inLimitsPass() { return false; }
void beginCommand() {  }
short runConversion() { return 0; }
short reportError(const char *format, ...) { return 0; }
void clearProgressLine() {  }
short createTextStyle(const char *styleName, const char *fontFile, double widthFactor,
                      double obliqueAngle) { return 0; }
void measurePlot(double &height, double &width) {  }
short readAcadVersion() { return 0; }
short tableHasSymbol(const char *table, const char *name) { return 0; }
int getVarShort(const char *name, short &out) { return 0; }
int getVarReal(const char *name, double &out) { return 0; }
int getVarPoint(const char *name, ads_point out) { return 0; }
int getVarString(const char *name, std::string &out) { return 0; }
