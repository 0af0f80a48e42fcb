/*
 * dcl.h - the stand-in host's reader of DCL, the dialog control language
 * in which a program describes its dialogs.
 *
 * A DCL file is a list of definitions "name : base { body }".  A body holds
 * attributes (key = "x"; width = 12; is_default = true;) and child tiles,
 * written ": kind { body }" (an anonymous tile of a kind or of a prototype)
 * or "name;" (a tile defined elsewhere used as it stands).  A definition
 * whose base is "dialog" is a dialog; any other definition is a prototype
 * that later tiles may build on.  Comments are // to the line end and
 * slash-star ... star-slash.
 *
 * The reader resolves every tile down to one of the primitive kinds
 * (dialog, row, column, boxed_row, boxed_column, radio_row, radio_column,
 * boxed_radio_row, boxed_radio_column, edit_box, button, toggle,
 * radio_button, text, spacer, ...): a tile built on a prototype starts as a
 * copy of it, its own attributes override the prototype's and its own
 * children follow the prototype's.  The host's standard tiles (ok_cancel,
 * ok_cancel_help, ok_cancel_help_errtile, errtile, ok_only, spacer_0,
 * spacer_1, ...) are predefined the same way.
 */
#ifndef MERAVI_PLATFORM_DCL_H
#define MERAVI_PLATFORM_DCL_H

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct DclTile {
    std::string kind;   // primitive kind: "button", "edit_box", "row" ...
    std::vector<std::pair<std::string, std::string>> attrs;   // name, value (strings unquoted)
    std::vector<DclTile> children;
    int line = 0;       // where the tile was written

    const std::string *attr(const std::string &name) const;
    void setAttr(const std::string &name, const std::string &value);
    bool flag(const std::string &name) const;   // attribute "true"
};

struct DclFile {
    std::string path;
    std::map<std::string, DclTile> definitions;   // by name: dialogs and prototypes

    const DclTile *dialog(const std::string &name) const;   // a definition of kind "dialog"
};

// Parses DCL text.  On failure returns false with one line per error,
// "FILE, line N: message", in errors.
bool parseDcl(const std::string &text, const std::string &fileName, DclFile &out,
              std::vector<std::string> &errors);

} // namespace platform

#endif
