/*
 * runner.h - the stand-in host's dialog runner: DCL files loaded with
 * ads_load_dialog, dialogs made from them with ads_new_dialog and run by
 * ads_start_dialog on the user's input.
 *
 * While a dialog is open, the runner takes dialog actions from the input
 * (platform/session/input.h):
 *   > tile KEY VALUE   the tile's value becomes VALUE (an edit box keeps at
 *                      most edit_limit characters; a radio button set to 1
 *                      clears the other buttons of its radio row or column)
 *                      and the dialog's default callback fires with the tile
 *                      and its value;
 *   > press KEY        the callback fires for the tile (a button) with its
 *                      value;
 *   > cancel           Esc: the dialog's cancel button acts, as on the host;
 *                      if the dialog is still open then, it closes with
 *                      status 0.
 * In a batch session, when the next item is no dialog action (the end of
 * the input, or an answer for a later prompt), nobody is left to work the
 * dialog: it is cancelled as by Esc and the item stays for the next prompt.
 * A person at the keyboard who types something else is told how to work
 * the dialog, which stays open.
 *
 * Tests can see each dialog as it opened and closed, and every
 * ads_mode_tile call.
 */
#ifndef MERAVI_PLATFORM_DIALOG_H
#define MERAVI_PLATFORM_DIALOG_H

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct DialogSnapshot {
    std::string name;
    std::string action;     // the key acted on ("" as the dialog opened or closed)
    bool closing = false;   // true: as it closed
    int status = 0;         // closing: the done_dialog status
    std::vector<std::pair<std::string, std::string>> values;   // keyed tiles: key, value
    std::string focus;      // key of the tile holding the focus

    const std::string *value(const std::string &key) const;
};

// Every dialog as it opened, after each action, and as it closed, since
// resetDialogHistory.
const std::vector<DialogSnapshot> &dialogHistory();
// Every ads_mode_tile call: "DIALOG KEY MODE".
const std::vector<std::string> &modeTileLog();
// Forgets the history and the log, closes nothing.
void resetDialogHistory();

// The file at path, its letters in any case (each part of the path is
// matched without regard to case, as on the host's file system); empty
// when there is none.
std::string findFileAnyCase(const std::string &path);

} // namespace platform

#endif
