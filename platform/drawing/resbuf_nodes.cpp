/*
 * resbuf_nodes.cpp - the nodes of resbuf lists: ads_newrb, ads_relrb,
 * ads_buildlist, and the node allocator entities.cpp makes ads_entget's
 * lists with.
 *
 * A converted plot builds and frees a list for every entity it makes, so
 * nodes come from a free list carved out of chunks of 1024, and a short
 * string lives inside its node ("LINE", "PEN_1" need no allocation of
 * their own).  Every build runs this allocator, sanitizer builds and the
 * fuzzers too: under AddressSanitizer a node on the free list is poisoned
 * (reading or writing a freed node, or freeing it twice, is reported as
 * "use-after-poison"), and so are the bytes of a node's inline text behind
 * its terminating zero.
 *
 * What AddressSanitizer cannot see here: a node used through a stale
 * pointer after the free list handed it out again (there is no
 * quarantine: a freed node is the next one made), an overrun from one
 * node's fields into a neighbouring node that is in use, and lists never
 * given back to ads_relrb (the chunks stay reachable, so LeakSanitizer
 * does not call them leaks).  For those, build with -DMERAVI_PLAIN_NODES=ON:
 * every node and every string is then a malloc of its own.
 */
#include "platform/drawing/resbuf_nodes.h"

#include <sanitizer/asan_interface.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

struct FatNode {
    resbuf rb;
    char inlineText[24];
};

#ifndef MERAVI_PLAIN_NODES
std::vector<FatNode *> nodeChunks;
FatNode *freeNodes = nullptr;
const size_t chunkNodes = 1024;
#endif

void freeNodeString(resbuf *rb) {
    char *s = rb->resval.rstring;
    if (!s) return;
#ifndef MERAVI_PLAIN_NODES
    if (s == ((FatNode *)rb)->inlineText) return;
#endif
    std::free(s);
}

} // namespace

resbuf *allocNode(short type) {
#ifdef MERAVI_PLAIN_NODES
    FatNode *n = (FatNode *)std::calloc(1, sizeof(FatNode));
    if (!n) return nullptr;
#else
    if (!freeNodes) {
        FatNode *chunk = (FatNode *)std::malloc(sizeof(FatNode) * chunkNodes);
        if (!chunk) return nullptr;
        nodeChunks.push_back(chunk);
        for (size_t i = 0; i < chunkNodes; i++) {
            chunk[i].rb.rbnext = (resbuf *)(i + 1 < chunkNodes ? &chunk[i + 1] : nullptr);
        }
        ASAN_POISON_MEMORY_REGION(chunk, sizeof(FatNode) * chunkNodes);
        freeNodes = chunk;
    }
    FatNode *n = freeNodes;
    ASAN_UNPOISON_MEMORY_REGION(n, sizeof(FatNode));
    freeNodes = (FatNode *)n->rb.rbnext;
    std::memset(n, 0, sizeof(resbuf));
#endif
    n->rb.restype = type;
    return &n->rb;
}

void freeNode(resbuf *rb) {
#ifdef MERAVI_PLAIN_NODES
    std::free(rb);
#else
    FatNode *n = (FatNode *)rb;
    n->rb.rbnext = (resbuf *)freeNodes;
    ASAN_POISON_MEMORY_REGION(n, sizeof(FatNode));
    freeNodes = n;
#endif
}

bool setNodeString(resbuf *rb, const char *text, size_t len) {
#ifndef MERAVI_PLAIN_NODES
    FatNode *n = (FatNode *)rb;
    if (len < sizeof n->inlineText) {
        std::memcpy(n->inlineText, text, len);
        n->inlineText[len] = '\0';
        rb->resval.rstring = n->inlineText;
        // Nothing behind the zero is the string's.
        ASAN_POISON_MEMORY_REGION(n->inlineText + len + 1, sizeof n->inlineText - len - 1);
        return true;
    }
#endif
    char *s = (char *)std::malloc(len + 1);
    if (!s) return false;
    std::memcpy(s, text, len);
    s[len] = '\0';
    rb->resval.rstring = s;
    return true;
}

NodeKind nodeKindSlow(int type) {
    switch (type) {
    case RTSTR: case RTDXF0: return NodeKind::Str;
    case RTREAL: case RTANG: case RTORINT: return NodeKind::Real;
    case RTPOINT: case RT3DPOINT: return NodeKind::Point;
    case RTSHORT: return NodeKind::Short;
    case RTLONG: return NodeKind::Long;
    case RTENAME: case RTPICKS: return NodeKind::Name;
    case RTLB: case RTLE: case RTDOTE: case RTNIL: case RTT: case RTVOID: return NodeKind::None;
    }
    if (type >= 5000) return NodeKind::Bad;
    if (type == -1 || type == -2) return NodeKind::Name;
    if (type == -3) return NodeKind::None;
    if (type == -4) return NodeKind::Str;
    if (type < 0) return NodeKind::Bad;
    if (type == 1004 || (type >= 310 && type <= 319)) return NodeKind::Binary;
    switch (kindOfCode(type)) {
    case GKind::Str: return NodeKind::Str;
    case GKind::Real: return NodeKind::Real;
    case GKind::Point: return NodeKind::Point;
    case GKind::Short: return NodeKind::Short;
    case GKind::Long: return NodeKind::Long;
    }
    return NodeKind::Bad;
}

} // namespace platform

using namespace platform;

struct resbuf *ads_newrb(int type) { return allocNode((short)type); }

int ads_relrb(struct resbuf *list) {
    while (list) {
        resbuf *next = list->rbnext;
        NodeKind k = nodeKind(list->restype);
        if (k == NodeKind::Str) freeNodeString(list);
        else if (k == NodeKind::Binary) std::free(list->resval.rbinary.buf);
        freeNode(list);
        list = next;
    }
    return RTNORM;
}

struct resbuf *ads_buildlist(int code, ...) {
    va_list ap;
    va_start(ap, code);
    resbuf *head = nullptr, *tail = nullptr;
    int t = code;
    while (t != RTNONE) {
        NodeKind kind = nodeKind(t);
        if (kind == NodeKind::Bad || kind == NodeKind::Binary) {
            ads_relrb(head);
            va_end(ap);
            return nullptr;
        }
        resbuf *rb = allocNode((short)t);
        if (!rb) {
            ads_relrb(head);
            va_end(ap);
            return nullptr;
        }
        switch (kind) {
        case NodeKind::Str: {
            const char *s = va_arg(ap, const char *);
            if (!s) s = "";
            if (!setNodeString(rb, s, std::strlen(s))) {
                freeNode(rb);
                ads_relrb(head);
                va_end(ap);
                return nullptr;
            }
            break;
        }
        case NodeKind::Real: rb->resval.rreal = va_arg(ap, double); break;
        case NodeKind::Point: {
            const ads_real *p = va_arg(ap, const ads_real *);
            if (p) {
                rb->resval.rpoint[0] = p[0];
                rb->resval.rpoint[1] = p[1];
                rb->resval.rpoint[2] = p[2];
            }
            break;
        }
        case NodeKind::Short: rb->resval.rint = (short)va_arg(ap, int); break;
        case NodeKind::Long: rb->resval.rlong = va_arg(ap, long); break;
        case NodeKind::Name: {
            const long *n = va_arg(ap, const long *);
            if (n) {
                rb->resval.rlname[0] = n[0];
                rb->resval.rlname[1] = n[1];
            }
            break;
        }
        default: break;
        }
        if (tail) tail->rbnext = rb;
        else head = rb;
        tail = rb;
        t = va_arg(ap, int);
    }
    va_end(ap);
    return head;
}
