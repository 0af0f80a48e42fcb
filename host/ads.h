/*
 * ads.h - the host interface of Meravi.
 *
 * Everything the program needs from the CAD host passes through the
 * operations, types and codes declared here: the request loop, system
 * variables, host commands, entity lists, user input, temporary vectors,
 * object snaps, coordinate conversion, DCL dialogs and messages.  The
 * program includes this header and nothing of the host's implementation;
 * the stand-in host in platform/ implements every operation.
 *
 * Conventions kept by every operation:
 *   - results are status codes (RTNORM success, RTCAN cancelled by the
 *     user, RTERROR, RTREJ, RTKWORD); nothing throws across this interface;
 *   - entity lists carry world coordinates and angles in radians;
 *   - a string handed out in a resbuf (ads_getvar, ads_getfiled, ads_entget)
 *     belongs to the caller, who frees it with ads_relrb (lists) or free()
 *     (a lone rstring).
 */
#ifndef MERAVI_HOST_ADS_H
#define MERAVI_HOST_ADS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef double ads_real;
typedef ads_real ads_point[3];   /* x, y, z */
typedef long ads_name[2];        /* an entity name: the drawing's handle in [0] */
typedef ads_real ads_matrix[4][4];

/* Coordinate index names. */
enum { X = 0, Y = 1, Z = 2 };

struct ads_binary {
    short clen;
    char *buf;
};

union ads_u_val {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    char *rstring;
    long rlname[2];
    long rlong;
    struct ads_binary rbinary;
};

/* One node of a typed value list.  restype is a result type code (RTSHORT,
 * RTSTR ...) in argument lists, or a DXF group code in entity lists (0 is
 * written as RTDXF0 by ads_buildlist callers). */
struct resbuf {
    struct resbuf *rbnext;
    short restype;
    union ads_u_val resval;
};

/* Result type codes. */
#define RTNONE    5000 /* no result / end of an argument list */
#define RTREAL    5001
#define RTPOINT   5002 /* 2D point (z ignored) */
#define RTSHORT   5003
#define RTANG     5004
#define RTSTR     5005
#define RTENAME   5006
#define RTPICKS   5007
#define RTORINT   5008
#define RT3DPOINT 5009
#define RTLONG    5010
#define RTVOID    5014
#define RTLB      5016
#define RTLE      5017
#define RTDOTE    5018
#define RTNIL     5019
#define RTDXF0    5020 /* group 0 (entity type) in entity lists */
#define RTT       5021

/* Status codes. */
#define RTNORM    5100
#define RTERROR  (-5001)
#define RTCAN    (-5002)
#define RTREJ    (-5003)
#define RTFAIL   (-5004)
#define RTKWORD  (-5005)

/* Requests handed out by ads_link. */
#define RQSUBR   3
#define RQXLOAD  100
#define RQXUNLD  101

/* Replies to a request. */
#define RSRSLT   1
#define RSERR    3

/* ---- Link and command registration ---------------------------------- */

/* Reads the host's command line and prepares the session.  Keeps argv[0]
 * as the program's own file path (see ads_apppath). */
int ads_init(int argc, char *argv[]);
/* Hands the last reply to the host and waits for the next request. */
int ads_link(int reply);
int ads_defun(const char *name, short funcNumber);
int ads_regfunc(int (*handler)(void), int funcNumber);
int ads_undef(const char *name, short funcNumber);
int ads_retvoid(void);
int ads_retnil(void);
/* The program's own file path as the host gave it at load. */
const char *ads_apppath(void);

/* ---- System variables --------------------------------------------- */

int ads_getvar(const char *name, struct resbuf *result);
int ads_setvar(const char *name, const struct resbuf *value);

/* ---- Host commands ------------------------------------------------- */

/* Runs a host command from typed arguments (RTSTR, RTREAL, RTSHORT,
 * RTPOINT, RT3DPOINT, RTENAME) ended by RTNONE.  ads_command(RTNONE)
 * alone cancels a command still waiting for input. */
int ads_command(int type, ...);
int ads_cmd(const struct resbuf *args);

/* ---- Entities ------------------------------------------------------ */

/* Builds a list from (code, value) pairs ended by RTNONE: RTDXF0 or a
 * group code first, then the value typed by the code's range (0-9 string,
 * 10-18 point, 38-59 real, 60-79 short, 90-99 long, 1000-1009 string,
 * 1010-1059 real or point, 1070 short, 1071 long) or by the result type
 * (RTSTR, RTREAL, RTSHORT, RTPOINT, RT3DPOINT, RTLONG).  NULL when out of
 * memory. */
struct resbuf *ads_buildlist(int code, ...);
struct resbuf *ads_newrb(int type);
int ads_relrb(struct resbuf *list);
int ads_entmake(const struct resbuf *list);
int ads_entlast(ads_name result);
struct resbuf *ads_entget(const ads_name entity);
int ads_entmod(const struct resbuf *list);
int ads_entdel(const ads_name entity);
/* Table entry by name: "LAYER", "STYLE", "BLOCK", "LTYPE".  NULL when
 * the table does not hold the name. */
struct resbuf *ads_tblsearch(const char *table, const char *symbol, int setnext);

/* ---- Input --------------------------------------------------------- */

/* cronly 0: the answer ends at the first blank; non-zero: at line end.
 * The buffer holds at least 133 bytes, as the host's string prompt does. */
int ads_getstring(int cronly, const char *prompt, char *result);
int ads_getreal(const char *prompt, ads_real *result);
int ads_getpoint(const ads_point base, const char *prompt, ads_point result);
int ads_getinput(char *result);
int ads_getfiled(const char *title, const char *defaultName, const char *extension,
                 int flags, struct resbuf *result);
/* Pointer and keyboard input.  track bit 1 reports drag samples (type 5);
 * type 2 is a key (result->resval.rint), 3 a pick (rpoint). */
int ads_grread(int track, int *type, struct resbuf *result);
/* Temporary vectors: RTSHORT colour then pairs of RTPOINT, colour 256 is
 * XOR ink. */
int ads_grvecs(const struct resbuf *vlist, ads_matrix mat);
int ads_osnap(const ads_point point, const char *mode, ads_point result);
int ads_prompt(const char *text);
int ads_usrbrk(void);
/* result holds at least 512 bytes; a path that does not fit is not found. */
int ads_findfile(const char *name, char *result);
int ads_distof(const char *text, int units, ads_real *result);
int ads_rtos(ads_real value, int units, int precision, char *result);

/* ---- Dialogs (DCL) ------------------------------------------------- */

typedef void *ads_hdlg;
typedef void *ads_htile;

typedef struct {
    ads_hdlg dialog;
    ads_htile tile;
    char *value;
    void *client_data;
    int reason;
    long x, y;
} ads_callback_packet;

typedef void (*CLIENTFUNC)(ads_callback_packet *cpkt);

#define NULLCB ((CLIENTFUNC)0)

/* ads_mode_tile modes */
#define MODE_ENABLE   0
#define MODE_DISABLE  1
#define MODE_SETFOCUS 2
#define MODE_SETSEL   3
#define MODE_FLIP     4

int ads_load_dialog(const char *dclfile, int *dcl_id);
int ads_unload_dialog(int dcl_id);
int ads_new_dialog(const char *dlgname, int dcl_id, CLIENTFUNC def_callback, ads_hdlg *hdlg);
int ads_start_dialog(ads_hdlg hdlg, int *status);
int ads_done_dialog(ads_hdlg hdlg, int status);
int ads_set_tile(ads_hdlg hdlg, const char *key, const char *value);
int ads_get_tile(ads_hdlg hdlg, const char *key, char *value, int maxlen);
int ads_get_attr_string(ads_htile tile, const char *attr, char *value, int len);
int ads_mode_tile(ads_hdlg hdlg, const char *key, short mode);

/* ---- Messages and AutoLISP ----------------------------------------- */

int ads_printf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
int ads_alert(const char *text);
/* Calls a host function: the list's first RTSTR names it ("acad_helpdlg"). */
int ads_invoke(const struct resbuf *args, struct resbuf **result);

/* ---- Geometry ------------------------------------------------------ */

ads_real ads_angle(const ads_point p1, const ads_point p2);
ads_real ads_distance(const ads_point p1, const ads_point p2);
void ads_polar(const ads_point base, ads_real angle, ads_real dist, ads_point result);
/* from/to are RTSHORT codes 0 world, 1 current UCS; disp non-zero treats
 * the point as a displacement. */
int ads_trans(const ads_point pt, const struct resbuf *from, const struct resbuf *to,
              int disp, ads_point result);

/* Point helpers in the host's style. */
#define ads_point_set(a, b) ((b)[X] = (a)[X], (b)[Y] = (a)[Y], (b)[Z] = (a)[Z])

#ifdef __cplusplus
}
#endif

#endif
