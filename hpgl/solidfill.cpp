/*
 * solidfill.cpp - closed rings (an area and its holes) as SOLID strips: a sweep from the
 * lowest vertex to the highest cuts the area into trapezoids between the
 * y levels of consecutive vertices; inside each band the edges crossing it
 * pair up left to right (even-odd rule, as the plotter fills).  The strips
 * cover exactly the polygon's area and do not overlap.
 *
 * Drawing units in and out.
 */
#include <algorithm>
#include <cmath>

#include "hpgl/plotcmds.h"

namespace {

struct Edge {
    PathPoint low, high;   // low.y < high.y
    double xAt(double y) const {
        return low.x + (high.x - low.x) * (y - low.y) / (high.y - low.y);
    }
};

}  // namespace

std::vector<std::array<PathPoint, 4>> solidStrips(const std::vector<PointList> &rings) {
    std::vector<std::array<PathPoint, 4>> strips;
    std::vector<Edge> edges;
    std::vector<double> levels;
    for (const PointList &ring : rings) {
        PointList p = ring;
        if (p.size() >= 2 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
        if (p.size() < 3) continue;
        for (size_t i = 0; i < p.size(); ++i) {
            const PathPoint &a = p[i], &b = p[(i + 1) % p.size()];
            if (!std::isfinite(a.x) || !std::isfinite(a.y)) return {};
            levels.push_back(a.y);
            if (a.y == b.y) continue;   // horizontal edges bound no band
            edges.push_back(a.y < b.y ? Edge{a, b} : Edge{b, a});
        }
    }
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.low.y < b.low.y; });
    std::vector<const Edge *> active;
    size_t next = 0;
    for (size_t k = 0; k + 1 < levels.size(); ++k) {
        double y0 = levels[k], y1 = levels[k + 1], ym = (y0 + y1) / 2.0;
        active.erase(std::remove_if(active.begin(), active.end(), [y0](const Edge *e) { return e->high.y <= y0; }),
                     active.end());
        while (next < edges.size() && edges[next].low.y <= y0) {
            if (edges[next].high.y > y0) active.push_back(&edges[next]);
            ++next;
        }
        std::vector<const Edge *> band(active);
        std::sort(band.begin(), band.end(), [ym](const Edge *a, const Edge *b) { return a->xAt(ym) < b->xAt(ym); });
        for (size_t i = 0; i + 1 < band.size(); i += 2) {
            const Edge *l = band[i], *r = band[i + 1];
            strips.push_back({PathPoint{l->xAt(y0), y0}, PathPoint{r->xAt(y0), y0}, PathPoint{r->xAt(y1), y1},
                              PathPoint{l->xAt(y1), y1}});
        }
    }
    return strips;
}
