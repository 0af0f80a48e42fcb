/*
 * preview.cpp - draws the drawing database as a picture (PNG, SVG, PDF).
 *
 * The frame is the drawing's extents (platform/drawing/extents.h, the
 * walker ZOOM Extents and the DXF header use) or its view; the walker
 * (walker.cpp) then draws model space through the cairo painter
 * (painter.cpp).  This file sets the picture's frame and size and writes
 * the file.
 */
#include "platform/preview/preview.h"
#include "platform/session/signals.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drawing/budget.h"
#include "platform/drawing/extents.h"
#include "platform/preview/cairo_lib.h"
#include "platform/preview/painter.h"
#include "platform/preview/walker.h"

namespace platform {

using namespace preview;

namespace {

// ---- the picture's frame and size

// The entities a picture may draw: what options allow, and within the
// conversion's work budget (budget.h) no more than the drawing's own
// records (twice: a block's box is measured before it is drawn) plus that
// budget, so inserts of blocks that insert each other
// many times over (or a MINSERT of a million copies) cost no more than
// the conversion could have made itself.
uint64_t drawLimit(const Drawing &d, const PreviewOptions &o) {
    uint64_t budget = budgetLimit();
    if (budget == 0) return o.entityLimit;
    // Each record once for the picture, once more for the box of its block.
    uint64_t records = 2 * (uint64_t)d.records.size();
    uint64_t most = budget > UINT64_MAX - records ? UINT64_MAX : budget + records;
    return std::min(o.entityLimit, most);
}

std::string tooComplex(uint64_t limit) {
    return "drawing too complex to preview (its inserts make more than " + std::to_string(limit) +
           " entities; --max-entities N raises the limit, 0 for none)";
}

bool computeFrame(const Drawing &d, const PreviewOptions &o, PreviewFrameBox &f, std::string &error) {
    if (o.width < 1 || o.width > kPreviewMaxSide || o.height < 0 || o.height > kPreviewMaxSide) {
        error = "picture size out of range (1 to " + std::to_string(kPreviewMaxSide) + " pixels a side)";
        return false;
    }
    double cx, cy, fw, fh;
    if (o.frame == PreviewFrame::View) {
        if (!(o.viewSize > 0) || !std::isfinite(o.viewSize) || !std::isfinite(o.viewCenter[0]) ||
            !std::isfinite(o.viewCenter[1])) {
            error = "no view to frame (VIEWSIZE must be above 0)";
            return false;
        }
        double aspect = o.viewAspect > 0 && std::isfinite(o.viewAspect)
                            ? o.viewAspect
                            : (o.height > 0 ? (double)o.width / o.height : 4.0 / 3);
        cx = o.viewCenter[0];
        cy = o.viewCenter[1];
        fh = o.viewSize;
        fw = fh * aspect;
    } else {
        // What ZOOM Extents and the DXF header's extents measure too.
        Extents ext = modelSpaceExtents(d);
        if (ext.empty()) {
            cx = cy = 0.5;
            fw = fh = 1;
        } else {
            cx = (ext.lo[0] + ext.hi[0]) / 2;
            cy = (ext.lo[1] + ext.hi[1]) / 2;
            double bw = ext.hi[0] - ext.lo[0], bh = ext.hi[1] - ext.lo[1];
            double big = std::max(bw, bh);
            if (!(big > 0)) big = std::max(1.0, std::max(std::fabs(cx), std::fabs(cy)) * 1e-3);
            double margin = big * std::max(0.0, o.margin);
            fw = std::max(bw, big * 1e-3) + 2 * margin;
            fh = std::max(bh, big * 1e-3) + 2 * margin;
        }
        if (!std::isfinite(fw) || !std::isfinite(fh)) {
            error = "drawing extents are too large to preview";
            return false;
        }
    }
    f.width = o.width;
    f.height = o.height;
    if (f.height == 0) {
        double h = std::round(o.width * fh / fw);
        f.height = (int)std::min<double>(kPreviewMaxSide, std::max(1.0, h));
    }
    // Fit the frame to the picture, centred.
    double s = std::min(f.width / fw, f.height / fh);
    fw = f.width / s;
    fh = f.height / s;
    f.x0 = cx - fw / 2;
    f.x1 = cx + fw / 2;
    f.y0 = cy - fh / 2;
    f.y1 = cy + fh / 2;
    return true;
}

std::string lowerExtension(const std::string &path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char &c : ext) c = (char)std::tolower((unsigned char)c);
    return ext;
}

// A fresh file beside path, for writing the picture before renaming it.
// The temporary picture beside path, known to the signal handlers until
// it is renamed or removed (signals.h).
bool makeTempName(const std::string &path, std::string &tmp, std::string &error) {
    tmp = path + ".tmpXXXXXX";
    int fd = makeTemporaryFile(tmp);
    if (fd >= 0) {
        // The mode a new file gets, as the picture had before.
        mode_t mask = ::umask(0);
        ::umask(mask);
        (void)::fchmod(fd, 0666 & ~mask);
        close(fd);
        return true;
    }
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}


} // namespace

bool writePreview(const Drawing &d, const std::string &path, std::string &error) {
    return writePreview(d, path, PreviewOptions(), error);
}

bool writePreview(const Drawing &d, const std::string &path, const PreviewOptions &options,
                  std::string &error) {
    std::string ext = lowerExtension(path);
    if (ext != ".png" && ext != ".svg" && ext != ".pdf") {
        error = "cannot tell the picture format of " + path + " (name it .png, .svg or .pdf)";
        return false;
    }
    PreviewFrameBox f;
    if (!computeFrame(d, options, f, error)) return false;
    if (!cairo_lib::load(error)) return false;
    std::string tmp;
    TemporaryFileScope scope;
    if (!makeTempName(path, tmp, error)) return false;

    cairo_surface_t *surface;
    if (ext == ".png")
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, f.width, f.height);
    else if (ext == ".svg")
        surface = cairo_svg_surface_create(tmp.c_str(), f.width, f.height);
    else
        surface = cairo_pdf_surface_create(tmp.c_str(), f.width, f.height);
    cairo_status_t status = cairo_surface_status(surface);
    bool complete = true;
    if (status == CAIRO_STATUS_SUCCESS) {
        cairo_t *cr = cairo_create(surface);
        PreviewOptions bounded = options;
        bounded.entityLimit = drawLimit(d, options);
        bool memory = true;
        try {
            complete = draw(d, cr, ext == ".png" ? surface : nullptr, f, bounded);
        } catch (const std::bad_alloc &) {
            memory = false;   // the drawing saved before stays; only the picture fails
        }
        status = memory ? cairo_status(cr) : CAIRO_STATUS_NO_MEMORY;
        cairo_destroy(cr);
    }
    if (!complete) {
        cairo_surface_destroy(surface);
        std::remove(tmp.c_str());
        error = tooComplex(drawLimit(d, options));
        return false;
    }
    if (status == CAIRO_STATUS_SUCCESS) {
        if (ext == ".png") {
            cairo_surface_flush(surface);
            status = cairo_surface_write_to_png(surface, tmp.c_str());
        } else {
            cairo_surface_finish(surface);
            status = cairo_surface_status(surface);
        }
    }
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::remove(tmp.c_str());
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool previewFrame(const Drawing &d, const PreviewOptions &options, PreviewFrameBox &frame,
                  std::string &error) {
    return computeFrame(d, options, frame, error);
}

bool previewViewFromHeader(const Drawing &d, PreviewOptions &options) {
    // $VIEWCTR is a 10/20 point (as one point group or as two numbers);
    // $VIEWSIZE a 40.
    bool haveX = false, haveY = false, haveSize = false;
    double cx = 0, cy = 0, size = 0;
    for (const auto &var : d.headerVars) {
        if (var.first == "$VIEWCTR") {
            for (const Group &g : var.second) {
                if ((g.code == 10 || g.code == 12) && g.kind == GKind::Point) {
                    cx = g.v[0];
                    cy = g.v[1];
                    haveX = haveY = true;
                } else if ((g.code == 10 || g.code == 12) && g.kind == GKind::Real) {
                    cx = g.v[0];
                    haveX = true;
                } else if ((g.code == 20 || g.code == 22) && g.kind == GKind::Real) {
                    cy = g.v[0];
                    haveY = true;
                }
            }
        } else if (var.first == "$VIEWSIZE") {
            for (const Group &g : var.second)
                if (g.code == 40 && g.kind == GKind::Real) {
                    size = g.v[0];
                    haveSize = true;
                }
        }
    }
    if (!haveX || !haveY || !haveSize || !(size > 0) || !std::isfinite(size) || !std::isfinite(cx) ||
        !std::isfinite(cy))
        return false;
    options.viewCenter[0] = cx;
    options.viewCenter[1] = cy;
    options.viewSize = size;
    return true;
}

} // namespace platform
