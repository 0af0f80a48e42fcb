/*
 * runner.cpp - ads_load_dialog, ads_new_dialog, ads_start_dialog,
 * ads_done_dialog, ads_unload_dialog and the tile operations, run on the
 * user's input (see runner.h for the actions).
 */
#include "platform/dialog/runner.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "host/ads.h"
#include "platform/dialog/dcl.h"
#include "platform/session/input.h"
#include "platform/session/messages.h"
#include "platform/session/session.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Used for an edit_box without an edit_limit attribute; the limit counts bytes of the value.
const int kDefaultEditLimit = 132;

// One tile of a dialog being run, taken out of the DCL tree. The value and the disabled mark
// change as the dialog is worked, while def keeps the attributes as parsed. Its address goes to
// callbacks as the tile handle, so it must not move.
struct RunTile {
    std::string key;
    std::string kind;
    std::string value;
    DclTile def;         // attributes (children dropped)
    // Index into Dialog::tiles, -1 for the dialog tile itself. It stays right because tiles are
    // only appended, in flatten, and not removed or reordered.
    int parent = -1;     // index of the enclosing tile
    bool disabled = false;
};

// The address of a Dialog is the handle the program holds; the unique_ptr in dialogs keeps it
// fixed while that list grows.
struct Dialog {
    std::string name;
    std::vector<std::unique_ptr<RunTile>> tiles;
    CLIENTFUNC callback = nullptr;
    bool started = false;
    // Only ends the loop in ads_start_dialog; the dialog itself lives on until that loop has
    // finished with it.
    bool done = false;
    int status = 0;
    std::string focus;
};

// Dialogs copy what they need from these files, so unloading one leaves the dialogs already made
// from it intact.
std::map<int, std::unique_ptr<DclFile>> loadedFiles;
int nextDclId = 1;
std::vector<std::unique_ptr<Dialog>> dialogs;   // made, not yet ended; last is on top
std::vector<DialogSnapshot> history;
std::vector<std::string> modeLog;

bool isRadioCluster(const std::string &kind) {
    return kind == "radio_row" || kind == "radio_column" || kind == "boxed_radio_row" ||
           kind == "boxed_radio_column";
}

bool isButton(const std::string &kind) {
    return kind == "button" || kind == "image_button";
}

// Lays the tile tree out parent first, so a parent's index is known before its children need it. A
// dialog holding a radio_row of two buttons and then a text gives 0 dialog, 1 row, 2 and 3 buttons
// (parent 1), 4 text (parent 0).
void flatten(const DclTile &t, int parent, Dialog &d) {
    auto rt = std::make_unique<RunTile>();
    if (const std::string *k = t.attr("key"))
        rt->key = *k;
    rt->kind = t.kind;
    if (const std::string *v = t.attr("value"))
        rt->value = *v;
    else if (t.kind == "toggle" || t.kind == "radio_button")
        rt->value = "0";
    rt->def.kind = t.kind;
    rt->def.attrs = t.attrs;
    rt->def.line = t.line;
    // flag() is false for a missing attribute too, so the second test keeps a tile without
    // is_enabled enabled.
    rt->disabled = t.flag("is_enabled") == false && t.attr("is_enabled") != nullptr;
    rt->parent = parent;
    int index = int(d.tiles.size());
    d.tiles.push_back(std::move(rt));
    for (const DclTile &c : t.children)
        flatten(c, index, d);
}

// The handle is only compared, not followed, until it matches a dialog in the list; null or an
// unknown handle gives nullptr.
Dialog *dialogOf(ads_hdlg h) {
    for (auto &d : dialogs)
        if (d.get() == h)
            return d.get();
    return nullptr;
}

// Tiles without a key are stored with an empty one, so an empty key must be refused or it would
// match the first of them. With duplicate keys the first tile in tree order wins.
RunTile *tileOf(Dialog &d, const std::string &key) {
    if (key.empty())
        return nullptr;
    for (auto &t : d.tiles)
        if (t->key == key)
            return t.get();
    return nullptr;
}

// A tile handle does not say which dialog it belongs to, so all dialogs are searched before the
// pointer may be cast and read.
bool liveTile(const void *p) {
    for (auto &d : dialogs)
        for (auto &t : d->tiles)
            if (t.get() == p)
                return true;
    return false;
}

int indexOf(const Dialog &d, const RunTile *t) {
    for (size_t i = 0; i < d.tiles.size(); ++i)
        if (d.tiles[i].get() == t)
            return int(i);
    return -1;
}

// A tile's value changes; radio buttons keep their cluster consistent.
void setValue(Dialog &d, RunTile &t, const std::string &value) {
    // Only "1" affects other tiles. With buttons A and B in radio_row R, setting B to "1" turns A
    // to "0" and makes R's value "B"; setting B to "0" changes B alone.
    if (t.kind == "radio_button") {
        t.value = value;
        if (value == "1" && t.parent >= 0 && isRadioCluster(d.tiles[t.parent]->kind)) {
            for (auto &other : d.tiles)
                if (other.get() != &t && other->kind == "radio_button" &&
                    other->parent == t.parent)
                    other->value = "0";
            d.tiles[t.parent]->value = t.key;
        }
        return;
    }
    if (isRadioCluster(t.kind)) {
        // The cluster's value names the button that is on.
        t.value = value;
        int self = indexOf(d, &t);
        // Buttons are matched by parent index, so only direct children of the cluster change. A
        // value that names none of them turns them all off.
        for (auto &b : d.tiles)
            if (b->kind == "radio_button" && b->parent == self)
                b->value = b->key == value ? "1" : "0";
        return;
    }
    t.value = value;
}

// Copies everything, so the history outlives the dialog and later changes do not alter it. Tiles
// without a key are left out.
DialogSnapshot snapshot(const Dialog &d, bool closing) {
    DialogSnapshot s;
    s.name = d.name;
    s.closing = closing;
    s.status = d.status;
    s.focus = d.focus;
    for (const auto &t : d.tiles)
        if (!t->key.empty())
            s.values.emplace_back(t->key, t->value);
    return s;
}

// Acts on a tile as if the user had worked it. With a callback, closing is left entirely to that
// callback through ads_done_dialog; the is_cancel and is_default attributes count only without
// one.
void fire(Dialog &d, RunTile &t) {
    if (d.callback) {
        // The callback gets a copy, so pkt.value stays readable even if it calls ads_set_tile on
        // this same tile. The buffer ends with the call.
        std::vector<char> value(t.value.begin(), t.value.end());
        value.push_back('\0');
        ads_callback_packet pkt{};
        pkt.dialog = &d;
        pkt.tile = &t;
        pkt.value = value.data();
        pkt.reason = 1;
        d.callback(&pkt);
        return;
    }
    // No callback: OK and Cancel still close the dialog.
    if (t.def.flag("is_cancel")) {
        d.done = true;
        d.status = 0;
    } else if (t.def.flag("is_default") || t.key == "accept") {
        d.done = true;
        d.status = 1;
    }
}

// Esc: the cancel button acts; a dialog still open then is closed.
void cancelDialog(Dialog &d) {
    for (auto &t : d.tiles)
        if (t->def.flag("is_cancel") && !t->disabled) {
            // Only the first enabled cancel button fires. Its callback may decline to close the
            // dialog, which is why done is tested afterwards.
            fire(d, *t);
            break;
        }
    if (!d.done) {
        d.done = true;
        d.status = 0;
    }
}

// What a person at the keyboard sees of a dialog: its tiles, their values
// and how to work them.
void showOnCommandLine(const Dialog &d) {
    // Radio clusters are not listed because their buttons already show which one is on; push
    // buttons are gathered on a line of their own.
    std::string text = "\n[Dialog " + d.name + "]";
    std::string buttons;
    for (const auto &t : d.tiles) {
        if (t->key.empty() || isRadioCluster(t->kind) || t->kind == "text")
            continue;
        if (isButton(t->kind))
            buttons += " " + t->key;
        else
            text += "\n  " + t->key + " (" + t->kind + "): " + t->value;
    }
    if (!buttons.empty())
        text += "\n  buttons:" + buttons;
    text += "\n  > tile KEY VALUE, > press KEY, > cancel\n";
    hostOut(text);
}

// ok reports whether the file opened, so an empty file still counts as read.
std::string readWhole(const std::string &path, bool &ok) {
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

const std::string *DialogSnapshot::value(const std::string &key) const {
    for (const auto &v : values)
        if (v.first == key)
            return &v.second;
    return nullptr;
}

// Both return the live lists, which grow as dialogs run; pointers to their elements do not outlast
// a later addition or a reset.
const std::vector<DialogSnapshot> &dialogHistory() { return history; }
const std::vector<std::string> &modeTileLog() { return modeLog; }

void resetDialogHistory() {
    history.clear();
    modeLog.clear();
}

// Tries the path as spelled, then walks it part by part from the root or the current folder.
// "Support/Plot.DCL" finds support/plot.dcl on disk by matching "support" and then "plot.dcl" in
// lower case.
std::string findFileAnyCase(const std::string &path) {
    std::error_code ec;
    if (path.empty())
        return "";
    if (fs::is_regular_file(path, ec))
        return path;
    fs::path p(path);
    fs::path at = p.is_absolute() ? p.root_path() : fs::path(".");
    bool first = true;
    for (const auto &part : p.relative_path()) {
        std::string want = part.string();
        fs::path exact = at / part;
        // An exact spelling is preferred to a match by case, and "." and ".." must be taken as
        // they are because a directory listing does not contain them.
        if (want == "." || want == ".." || fs::exists(exact, ec)) {
            at = exact;
        } else {
            std::string lower = want;
            for (auto &c : lower)
                c = char(std::tolower((unsigned char)c));
            bool found = false;
            // With ec a folder that cannot be listed yields no entries instead of throwing, and
            // the search ends as not found.
            for (const auto &e : fs::directory_iterator(at, ec)) {
                std::string name = e.path().filename().string();
                std::string ln = name;
                for (auto &c : ln)
                    c = char(std::tolower((unsigned char)c));
                if (ln == lower) {
                    at = at / name;
                    found = true;
                    break;
                }
            }
            if (!found)
                return "";
        }
        first = false;
    }
    (void)first;
    // The walk may have ended on a folder, which is no answer.
    if (!fs::is_regular_file(at, ec))
        return "";
    std::string out = at.string();
    // The walk of a relative path began at ".", so "./support/plot.dcl" is returned as
    // "support/plot.dcl".
    if (!p.is_absolute() && out.rfind("./", 0) == 0)
        out = out.substr(2);
    return out;
}

} // namespace platform

using namespace platform;

// Looks for the file under the name given, then in the support folders, then by its bare name in
// the resource folders. The id stays -1 unless the file was found, read and parsed.
extern "C" int ads_load_dialog(const char *dclfile, int *dcl_id) {
    if (dcl_id)
        *dcl_id = -1;
    if (!dclfile || !dcl_id || !*dclfile)
        return RTERROR;
    std::string name = dclfile;
    // The host adds the extension when the name has none.
    std::string base = fs::path(name).filename().string();
    // Only the last part of the path is tested, so "v1.2/plot" still becomes "v1.2/plot.dcl".
    if (base.find('.') == std::string::npos)
        name += ".dcl";
    std::string found = findFileAnyCase(name);
    // An absolute name is not tried here, since joining it to a folder would just give the same
    // absolute path again.
    if (found.empty() && !fs::path(name).is_absolute())
        for (const std::string &folder : supportFolders()) {
            found = findFileAnyCase((fs::path(folder) / name).string());
            if (!found.empty())
                break;
        }
    if (found.empty()) {
        // An installed or copied program: its resources live in a folder
        // of their own.
        std::string bare = fs::path(name).filename().string();
        for (const std::string &folder : resourceFolders()) {
            found = findFileAnyCase((fs::path(folder) / bare).string());
            if (!found.empty())
                break;
        }
    }
    if (found.empty()) {
        std::string looked;
        for (const std::string &folder : resourceFolders())
            looked += " " + folder;
        hostError("\nmeravi: cannot find the dialog file " + fs::path(name).filename().string() + " (looked at " +
                  name + " and in" + (looked.empty() ? std::string(" no resource folder") : looked) + ")\n");
        return RTERROR;
    }
    bool ok;
    std::string text = readWhole(found, ok);
    if (!ok)
        return RTERROR;
    auto file = std::make_unique<DclFile>();
    std::vector<std::string> errors;
    // A file with errors is not registered; each error is shown and the partly filled DclFile is
    // dropped.
    if (!parseDcl(text, found, *file, errors)) {
        for (const std::string &e : errors)
            hostOut("\nDCL error: " + e);
        hostOut("\n");
        return RTERROR;
    }
    int id = nextDclId++;
    loadedFiles[id] = std::move(file);
    *dcl_id = id;
    return RTNORM;
}

extern "C" int ads_unload_dialog(int dcl_id) {
    return loadedFiles.erase(dcl_id) ? RTNORM : RTERROR;
}

// Builds the dialog without showing it. Between this call and ads_start_dialog the program can
// fill and enable tiles through the handle.
extern "C" int ads_new_dialog(const char *dlgname, int dcl_id, CLIENTFUNC def_callback,
                              ads_hdlg *hdlg) {
    if (hdlg)
        *hdlg = nullptr;
    if (!dlgname || !hdlg)
        return RTERROR;
    auto f = loadedFiles.find(dcl_id);
    if (f == loadedFiles.end())
        return RTERROR;
    const DclTile *def = f->second->dialog(dlgname);
    if (!def)
        return RTERROR;
    auto d = std::make_unique<Dialog>();
    d->name = dlgname;
    d->callback = def_callback;
    flatten(*def, -1, *d);
    if (const std::string *f = def->attr("initial_focus"))
        d->focus = *f;
    *hdlg = d.get();
    dialogs.push_back(std::move(d));
    return RTNORM;
}

// Runs the dialog until something sets done, then records it, hands back the status and destroys
// it, after which the handle is no longer valid. A dialog can be started only once, which also
// stops a callback from starting its own dialog again.
extern "C" int ads_start_dialog(ads_hdlg hdlg, int *status) {
    Dialog *d = dialogOf(hdlg);
    if (!d || d->started)
        return RTERROR;
    d->started = true;
    noteDialogShown(true);
    history.push_back(snapshot(*d, false));
    if (!batchSession())
        showOnCommandLine(*d);
    while (!d->done) {
        // Peeked at, not taken, because the item may belong to a prompt that comes after the
        // dialog.
        const InputItem &next = peekInput();
        if (next.kind != InputKind::Tile && next.kind != InputKind::Press) {
            if (!batchSession() && next.kind != InputKind::Cancel &&
                next.kind != InputKind::End) {
                // A person typed something else: the dialog stays open.
                takeInput();
                hostOut("\n*The dialog " + d->name +
                        " is open: > tile KEY VALUE, > press KEY or > cancel*\n");
                continue;
            }
            // Only the cancel itself is used up; any other item that ends the dialog stays in the
            // input.
            if (next.kind == InputKind::Cancel)
                takeInput();
            cancelDialog(*d);
            break;
        }
        InputItem it = takeInput();
        RunTile *t = tileOf(*d, it.text);
        if (!t) {
            hostOut("\n*Dialog \"" + d->name + "\" has no tile \"" + it.text + "\"*\n");
            continue;
        }
        if (t->disabled) {
            hostOut("\n*Tile \"" + it.text + "\" is disabled*\n");
            continue;
        }
        // A press, or a tile action on a button, leaves the value alone and goes straight to the
        // callback.
        if (it.kind == InputKind::Tile && !isButton(t->kind)) {
            std::string value = it.value;
            if (t->kind == "edit_box") {
                int limit = kDefaultEditLimit;
                // With edit_limit "4", "123456" is cut to "1234". Text that is no number reads as
                // 0 and is raised to 1.
                if (const std::string *l = t->def.attr("edit_limit"))
                    limit = std::max(1, std::atoi(l->c_str()));
                if (int(value.size()) > limit)
                    value.resize(size_t(limit));
            }
            // Noted after the cut, so the value noted is the one the tile receives.
            noteTileAnswer(it.text, value);
            setValue(*d, *t, value);
        }
        // The callback may make and run further dialogs; d and t stay valid because the lists hold
        // pointers, not the objects themselves.
        fire(*d, *t);
        history.push_back(snapshot(*d, false));
        history.back().action = it.text;
    }
    history.push_back(snapshot(*d, true));
    noteDialogShown(false);
    if (status)
        *status = d->status;
    // Searched for by address, since a dialog made in a callback but not started may lie above
    // this one.
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it)
        if (it->get() == d) {
            dialogs.erase(it);
            break;
        }
    return RTNORM;
}

// Safe to call from within a callback because it only sets marks; the loop in ads_start_dialog
// sees them once the callback returns.
extern "C" int ads_done_dialog(ads_hdlg hdlg, int status) {
    Dialog *d = dialogOf(hdlg);
    if (!d)
        return RTERROR;
    d->done = true;
    d->status = status;
    return RTNORM;
}

// Fires no callback, so a callback can set tiles, its own included, without being entered again.
extern "C" int ads_set_tile(ads_hdlg hdlg, const char *key, const char *value) {
    Dialog *d = dialogOf(hdlg);
    if (!d || !key || !value)
        return RTERROR;
    RunTile *t = tileOf(*d, key);
    if (!t)
        return RTERROR;
    setValue(*d, *t, value);
    return RTNORM;
}

extern "C" int ads_get_tile(ads_hdlg hdlg, const char *key, char *value, int maxlen) {
    Dialog *d = dialogOf(hdlg);
    if (!d || !key || !value || maxlen < 1)
        return RTERROR;
    RunTile *t = tileOf(*d, key);
    if (!t)
        return RTERROR;
    // One byte is kept for the terminator: "12.50" with maxlen 4 comes back as "12.", and the call
    // still succeeds.
    size_t n = std::min(t->value.size(), size_t(maxlen - 1));
    std::memcpy(value, t->value.data(), n);
    value[n] = '\0';
    return RTNORM;
}

extern "C" int ads_get_attr_string(ads_htile tile, const char *attr, char *value, int len) {
    if (!tile || !attr || !value || len < 1 || !liveTile(tile))
        return RTERROR;
    const RunTile *t = static_cast<const RunTile *>(tile);
    // Attributes come as the DCL file gave them, so "value" yields the starting value;
    // ads_get_tile gives the current one.
    const std::string *v = std::strcmp(attr, "key") == 0 ? &t->key : t->def.attr(attr);
    if (!v)
        return RTERROR;
    size_t n = std::min(v->size(), size_t(len - 1));
    std::memcpy(value, v->data(), n);
    value[n] = '\0';
    return RTNORM;
}

extern "C" int ads_mode_tile(ads_hdlg hdlg, const char *key, short mode) {
    Dialog *d = dialogOf(hdlg);
    if (!d || !key)
        return RTERROR;
    RunTile *t = tileOf(*d, key);
    if (!t)
        return RTERROR;
    switch (mode) {
    case MODE_ENABLE: t->disabled = false; break;
    case MODE_DISABLE: t->disabled = true; break;
    case MODE_SETFOCUS: d->focus = key; break;
    // Accepted and logged, with no effect on the tile.
    case MODE_SETSEL:
    case MODE_FLIP: break;
    // Returns before the log line, so an unknown mode leaves no trace there.
    default: return RTERROR;
    }
    modeLog.push_back(d->name + " " + key + " " + std::to_string(mode));
    return RTNORM;
}
