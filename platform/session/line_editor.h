/*
 * line_editor.h - the keyboard of an interactive session: a line with
 * editing and history (GNU readline: arrow keys, Ctrl-R, the history kept
 * between sessions in ~/.meravi_history), or plain lines when standard
 * input is not a terminal.
 */
#ifndef MERAVI_PLATFORM_LINE_EDITOR_H
#define MERAVI_PLATFORM_LINE_EDITOR_H

#include <string>

namespace platform {

enum class KeyboardLine {
    Line,        // line holds what was typed
    Cancelled,   // Ctrl-C: the prompt is cancelled (the break is not kept)
    End,         // Ctrl-D or the end of input
};

// prompt: what the command line shows before the cursor now (it is shown
// again by the editor when it redraws the line).
KeyboardLine readKeyboardLine(const std::string &prompt, std::string &line);

} // namespace platform

#endif
