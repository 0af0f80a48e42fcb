/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "host/ads.h"

// Gives the host's ads_ functions bodies that do no work, so that callers link: status functions
// and measurements return 0, pointer functions return null, and no argument is read or output
// parameter written. No state is kept between calls. A real definition of one of these functions
// has to replace its line here, since two definitions of it would not link.
int ads_init(int argc, char *argv[]) { return 0; }
int ads_link(int reply) { return 0; }
int ads_defun(const char *name, short funcNumber) { return 0; }
int ads_regfunc(int (*handler)(void), int funcNumber) { return 0; }
int ads_undef(const char *name, short funcNumber) { return 0; }
int ads_retvoid(void) { return 0; }
int ads_retnil(void) { return 0; }
const char * ads_apppath(void) { return nullptr; }
int ads_getvar(const char *name, struct resbuf *result) { return 0; }
int ads_setvar(const char *name, const struct resbuf *value) { return 0; }
int ads_command(int type, ...) { return 0; }
int ads_cmd(const struct resbuf *args) { return 0; }
// Null is the result callers test for: writeRectSolid and writeRun return on it before
// ads_entmake, with no list to release.
struct resbuf * ads_buildlist(int code, ...) { return nullptr; }
struct resbuf * ads_newrb(int type) { return nullptr; }
int ads_relrb(struct resbuf *list) { return 0; }
int ads_entmake(const struct resbuf *list) { return 0; }
// The name stays unset; fillRectangle uses it only when the status equals RTNORM.
int ads_entlast(ads_name result) { return 0; }
struct resbuf * ads_entget(const ads_name entity) { return nullptr; }
int ads_entmod(const struct resbuf *list) { return 0; }
int ads_entdel(const ads_name entity) { return 0; }
struct resbuf * ads_tblsearch(const char *table, const char *symbol, int setnext) { return nullptr; }
int ads_getstring(int cronly, const char *prompt, char *result) { return 0; }
int ads_getreal(const char *prompt, ads_real *result) { return 0; }
int ads_getpoint(const ads_point base, const char *prompt, ads_point result) { return 0; }
// Leaves the buffer as the caller filled it, which is why endRasterBlock initialises name first.
int ads_getinput(char *result) { return 0; }
int ads_prompt(const char *text) { return 0; }
int ads_usrbrk(void) { return 0; }
int ads_findfile(const char *name, char *result) { return 0; }
int ads_printf(const char *format, ...) { return 0; }
int ads_alert(const char *text) { return 0; }
ads_real ads_angle(const ads_point p1, const ads_point p2) { return 0; }
ads_real ads_distance(const ads_point p1, const ads_point p2) { return 0; }
// With no status to test, a caller cannot tell that result was left unset.
void ads_polar(const ads_point base, ads_real angle, ads_real dist, ads_point result) {  }
int ads_trans(const ads_point pt, const struct resbuf *from, const struct resbuf *to,
              int disp, ads_point result) { return 0; }
