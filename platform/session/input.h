/*
 * input.h - the user's input as the stand-in host plays it.
 *
 * Input comes from a host script (a file, the lines generated from the
 * meravi command line, or the keyboard of an interactive session).  The
 * script follows the host's script convention - a blank or a line end is
 * Enter, a line starting with ";" is a comment - and adds directive lines
 * starting with ">" for what scripts cannot say:
 *
 *   > tile KEY VALUE      set a dialog tile's value and fire its action
 *   > press KEY           press a dialog button (fire its action)
 *   > answer TEXT         TEXT (the rest of the line after one blank) as one
 *                         answer, blanks and quotes included; nothing: Enter
 *   > move X,Y            pointer moved (drag sample, grread type 5)
 *   > pick X,Y            pointer picked a point (grread type 3)
 *   > key NAME|CHAR       one key: ENTER, ESC, BACKSPACE, SPACE or a character
 *   > break [N]           the user presses Ctrl+Break (at the Nth poll from now, default 1st)
 *   > cancel              Esc at the current prompt or dialog
 *   > ucs X,Y[,Z] ANGLE   set the current UCS: origin and x axis angle in degrees
 *   > set NAME VALUE      set a system variable
 *
 * Plain tokens answer prompts; a token in double quotes may hold blanks.
 * Where the program waits for keys (grread), a plain token is typed
 * character by character and followed by Enter.
 */
#ifndef MERAVI_PLATFORM_INPUT_H
#define MERAVI_PLATFORM_INPUT_H

#include <string>

namespace platform {

enum class InputKind {
    Text,    // a token: text
    Enter,   // an empty answer (an explicit empty line / "" token)
    Tile,    // text = key, value = value
    Press,   // text = key
    Move,    // pt
    Pick,    // pt
    Key,     // key = character code (13 Enter, 27 Esc, 8 Backspace, 32 space)
    Break,   // count = polls to wait
    Cancel,
    Ucs,     // pt = origin, value = angle (degrees) as text
    Set,     // text = name, value = value
    End,     // end of input
};

struct InputItem {
    InputKind kind = InputKind::End;
    std::string text;
    std::string value;
    double pt[3] = {0, 0, 0};
    int key = 0;
    int count = 1;
    int line = 0;   // script line, for messages
};

// The next item without taking it / take it.  Session directives (> ucs,
// > set) are applied by the session as they are met and never returned.
const InputItem &peekInput();
InputItem takeInput();
bool inputAtEnd();

} // namespace platform

#endif
