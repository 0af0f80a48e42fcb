/*
 * solidfill.cpp - closed rings (an area and its holes) as SOLID strips: a sweep from the
 * lowest vertex to the highest cuts the area into trapezoids between the
 * y levels of consecutive vertices; inside each band the edges crossing it
 * pair up left to right (even-odd rule, as the plotter fills); where edges
 * cross inside a band (a polygon over itself) the band is cut at the
 * crossings.  The strips cover exactly the polygon's area and do not
 * overlap.
 *
 * Drawing units in and out.
 */
#include <algorithm>
#include <cmath>

#include "hpgl/plot_settings.h"
#include "hpgl/solidfill.h"

namespace {

const size_t MAX_CROSSING_EDGES = 512;   // edges of one band searched for crossings
const size_t MAX_STRIPS = 1000000;       // more: no strips (the caller hatches instead)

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
    // One band between two levels that no edge crosses inside: the edges
    // pair up left to right.
    auto band = [&strips](std::vector<const Edge *> &edgesIn, double y0, double y1) {
        double ym = (y0 + y1) / 2.0;
        std::sort(edgesIn.begin(), edgesIn.end(),
                  [ym](const Edge *a, const Edge *b) { return a->xAt(ym) < b->xAt(ym); });
        for (size_t i = 0; i + 1 < edgesIn.size(); i += 2) {
            const Edge *l = edgesIn[i], *r = edgesIn[i + 1];
            strips.push_back({PathPoint{l->xAt(y0), y0}, PathPoint{r->xAt(y0), y0}, PathPoint{r->xAt(y1), y1},
                              PathPoint{l->xAt(y1), y1}});
        }
    };
    for (size_t k = 0; k + 1 < levels.size(); ++k) {
        double y0 = levels[k], y1 = levels[k + 1], ym = (y0 + y1) / 2.0;
        active.erase(std::remove_if(active.begin(), active.end(), [y0](const Edge *e) { return e->high.y <= y0; }),
                     active.end());
        while (next < edges.size() && edges[next].low.y <= y0) {
            if (edges[next].high.y > y0) active.push_back(&edges[next]);
            ++next;
        }
        std::vector<const Edge *> inBand(active);
        std::sort(inBand.begin(), inBand.end(), [ym](const Edge *a, const Edge *b) { return a->xAt(ym) < b->xAt(ym); });
        // Edges that cross inside the band (a polygon that runs over
        // itself) put their crossings in as further levels.
        // (Past a few hundred edges in one band the pairs are not searched:
        // the bands stay as they are rather than take quadratic time.)
        bool crossing = false;
        for (size_t i = 1; i < inBand.size() && inBand.size() <= MAX_CROSSING_EDGES && !crossing; ++i)
            crossing = inBand[i - 1]->xAt(y0) > inBand[i]->xAt(y0) || inBand[i - 1]->xAt(y1) > inBand[i]->xAt(y1);
        if (!crossing) {
            band(inBand, y0, y1);
            if (strips.size() > MAX_STRIPS) return {};
            continue;
        }
        std::vector<double> cuts = {y0, y1};
        for (size_t i = 0; i < inBand.size(); ++i)
            for (size_t j = i + 1; j < inBand.size(); ++j) {
                const Edge *a = inBand[i], *b = inBand[j];
                double d0 = a->xAt(y0) - b->xAt(y0), d1 = a->xAt(y1) - b->xAt(y1);
                if ((d0 < 0) == (d1 < 0) || d0 == d1) continue;
                double y = y0 + (y1 - y0) * d0 / (d0 - d1);
                if (y > y0 && y < y1) cuts.push_back(y);
            }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (size_t c = 0; c + 1 < cuts.size(); ++c) band(inBand, cuts[c], cuts[c + 1]);
        if (strips.size() > MAX_STRIPS) return {};
    }
    return strips;
}
