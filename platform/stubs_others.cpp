/*
 * STUB - placeholders for host functions that other parts of the stand-in
 * provide, so that the tree links while they are being written.  Each
 * owner deletes the stubs of their part (and this file with the last):
 *   dialogs: DCL dialogs, ads_getfiled, ads_invoke, ads_rtos, ads_distof,
 *            ads_grread, ads_grvecs, ads_osnap
 *   hatch:   registerHatchCommand (platform/commands_run.h)
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "host/ads.h"
#include "platform/commands_run.h"

// ---- dialogs --------------------------------------------------------------
int ads_load_dialog(const char *dclfile, int *dcl_id) { if (dcl_id) *dcl_id = -1; return RTERROR; }
int ads_unload_dialog(int dcl_id) { return RTERROR; }
int ads_new_dialog(const char *dlgname, int dcl_id, CLIENTFUNC def_callback, ads_hdlg *hdlg) { return RTERROR; }
int ads_start_dialog(ads_hdlg hdlg, int *status) { if (status) *status = 0; return RTERROR; }
int ads_done_dialog(ads_hdlg hdlg, int status) { return RTERROR; }
int ads_set_tile(ads_hdlg hdlg, const char *key, const char *value) { return RTERROR; }
int ads_get_tile(ads_hdlg hdlg, const char *key, char *value, int maxlen) { return RTERROR; }
int ads_get_attr_string(ads_htile tile, const char *attr, char *value, int len) { return RTERROR; }
int ads_mode_tile(ads_hdlg hdlg, const char *key, short mode) { return RTERROR; }
int ads_getfiled(const char *title, const char *defaultName, const char *extension,
                 int flags, struct resbuf *result) { return RTERROR; }
int ads_invoke(const struct resbuf *args, struct resbuf **result) { return RTERROR; }
int ads_rtos(ads_real value, int units, int precision, char *result) { return RTERROR; }
int ads_distof(const char *text, int units, ads_real *result) { return RTERROR; }
int ads_grread(int track, int *type, struct resbuf *result) { return RTERROR; }
int ads_grvecs(const struct resbuf *vlist, ads_matrix mat) { return RTNORM; }
int ads_osnap(const ads_point point, const char *mode, ads_point result) { return RTERROR; }

// ---- hatch ------------------------------------------------------------------
void platform::registerHatchCommand() {}
