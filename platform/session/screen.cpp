/*
 * screen.cpp - ads_grvecs on the screen model and ads_grread on the
 * user's input (see screen.h and platform/session/input.h).
 *
 * ads_grread hands out, by input item:
 *   Move   type 5 (drag sample), only when track bit 1 asks for samples;
 *          otherwise the move is passed over, as a real pointer's would be
 *   Pick   type 3 with the point
 *   Key    type 2 with the character code
 *   Text   type 2, one call per character, then Enter (13)
 *   Enter  type 2, 13
 *   Cancel, Break, end of input: RTCAN (the user left the prompt)
 * A dialog action (tile, press) cannot answer a pointer prompt: in a batch
 * session RTERROR, and the item stays for whoever waits for it; a person at
 * the keyboard is told so and goes on.
 */
#include "platform/session/screen.h"

#include <cmath>
#include <deque>
#include <string>

#include "host/ads.h"
#include "platform/session/input.h"
#include "platform/session/session.h"

namespace platform {

namespace {

std::vector<ScreenVector> shown;
long calls = 0;
std::deque<int> pendingKeys;   // characters of a typed token not yet handed out

bool sameVector(const ScreenVector &a, const ScreenVector &b) {
    auto eq = [](const double *p, const double *q) {
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    };
    return (eq(a.from, b.from) && eq(a.to, b.to)) || (eq(a.from, b.to) && eq(a.to, b.from));
}

void draw(const ScreenVector &v) {
    if (v.color == 256) {
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (it->color == 256 && sameVector(*it, v)) {
                shown.erase(it);
                return;
            }
    }
    shown.push_back(v);
}

void transform(const ads_matrix m, double p[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
    double w = m[3][0] * p[0] + m[3][1] * p[1] + m[3][2] * p[2] + m[3][3];
    if (w != 0 && w != 1)
        for (double &c : r)
            c /= w;
    p[0] = r[0];
    p[1] = r[1];
    p[2] = r[2];
}

} // namespace

const std::vector<ScreenVector> &shownVectors() { return shown; }
long grvecsCalls() { return calls; }

void clearScreen() {
    shown.clear();
    calls = 0;
    pendingKeys.clear();
}

} // namespace platform

using namespace platform;

extern "C" int ads_grvecs(const struct resbuf *vlist, ads_matrix mat) {
    ++calls;
    int color = 7;
    const double *first = nullptr;
    for (const resbuf *rb = vlist; rb; rb = rb->rbnext) {
        switch (rb->restype) {
        case RTSHORT:
            color = rb->resval.rint;
            break;
        case RTPOINT:
        case RT3DPOINT:
            if (!first) {
                first = rb->resval.rpoint;
                break;
            }
            {
                ScreenVector v;
                v.color = color;
                for (int i = 0; i < 3; ++i) {
                    v.from[i] = first[i];
                    v.to[i] = rb->resval.rpoint[i];
                }
                if (mat) {
                    transform(mat, v.from);
                    transform(mat, v.to);
                }
                draw(v);
                first = nullptr;
            }
            break;
        case RTNONE:
            break;
        default:
            return RTERROR;
        }
    }
    // An odd point left over is not a vector.
    return first ? RTERROR : RTNORM;
}

extern "C" int ads_grread(int track, int *type, struct resbuf *result) {
    if (!type || !result)
        return RTERROR;
    auto key = [&](int code) {
        *type = 2;
        result->restype = RTSHORT;
        result->resval.rint = short(code);
        return RTNORM;
    };
    if (!pendingKeys.empty()) {
        int c = pendingKeys.front();
        pendingKeys.pop_front();
        return key(c);
    }
    for (;;) {
        const InputItem &next = peekInput();
        switch (next.kind) {
        case InputKind::Move:
            if (!(track & 1)) {
                takeInput();
                continue;
            }
            // fall through
        case InputKind::Pick: {
            InputItem it = takeInput();
            *type = it.kind == InputKind::Move ? 5 : 3;
            result->restype = RT3DPOINT;
            for (int i = 0; i < 3; ++i)
                result->resval.rpoint[i] = it.pt[i];
            return RTNORM;
        }
        case InputKind::Key:
            return key(takeInput().key);
        case InputKind::Enter:
            takeInput();
            return key(13);
        case InputKind::Text: {
            InputItem it = takeInput();
            for (unsigned char c : it.text)
                pendingKeys.push_back(c);
            pendingKeys.push_back(13);
            int c = pendingKeys.front();
            pendingKeys.pop_front();
            return key(c);
        }
        case InputKind::Cancel:
        case InputKind::Break:
            takeInput();
            return RTCAN;
        case InputKind::End:
            return RTCAN;
        case InputKind::Tile:
        case InputKind::Press:
            hostOut("\n*No dialog is open for this action*\n");
            if (!batchSession()) {
                takeInput();   // a person just tries again
                continue;
            }
            return RTERROR;
        default:
            // Session directives are applied by the session itself.
            takeInput();
            continue;
        }
    }
}
