/*
 * resbuf_nodes.h - the nodes of resbuf lists (resbuf_nodes.cpp): made by
 * ads_buildlist and ads_newrb, and by ads_entget and ads_tblsearch
 * (entities.cpp), freed by ads_relrb; and the value kind of a node's type
 * and of a group code.  Used by the entity operations only.
 */
#ifndef MERAVI_PLATFORM_RESBUF_NODES_H
#define MERAVI_PLATFORM_RESBUF_NODES_H

#include <cstddef>

#include "host/ads.h"
#include "platform/drawing/database.h"

namespace platform {

// A node of that type, its value zero; nullptr when out of memory.
resbuf *allocNode(short type);
// A node whose string (or binary data) is not its own any more.
void freeNode(resbuf *rb);
// Gives the node a copy of text (in the node when it fits).  False when
// out of memory.
bool setNodeString(resbuf *rb, const char *text, size_t len);

// Value kind of a node's type: group codes by their range, result types by
// themselves.
enum class NodeKind { None, Str, Real, Point, Short, Long, Name, Binary, Bad };

NodeKind nodeKindSlow(int type);

// What slow says of a code: codes 0..1071 from a table made at the first
// call, the rest by asking slow.
template <class Kind, Kind (*slow)(int)>
inline Kind byTable(int code) {
    struct Table {
        Kind kind[1072];
        Table() {
            for (int c = 0; c < 1072; c++) kind[c] = slow(c);
        }
    };
    static const Table table;
    if (code >= 0 && code < 1072) return table.kind[code];
    return slow(code);
}

inline NodeKind nodeKind(int type) { return byTable<NodeKind, nodeKindSlow>(type); }

// The value kind of group codes, by table for the common range.
inline GKind groupKind(int code) { return byTable<GKind, kindOfCode>(code); }

} // namespace platform

#endif
