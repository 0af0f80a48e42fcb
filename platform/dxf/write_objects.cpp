/*
 * write_objects.cpp - the OBJECTS section of a release 2000 DXF file.
 */
#include "platform/dxf/writer.h"

namespace platform {
namespace dxf {

// The objects a release 2000 file needs: the root dictionary with the
// group and layout dictionaries, and the two layouts.
//   0 DICTIONARY 5 h 330 0 100 AcDbDictionary 281 1 3 ACAD_GROUP 350 h 3 ACAD_LAYOUT 350 h
//   0 DICTIONARY 5 h 330 root 100 AcDbDictionary 281 1   (groups)
//   0 DICTIONARY 5 h 330 root 100 AcDbDictionary 281 1 3 Model 350 h 3 Layout1 350 h
//   0 LAYOUT 5 h 330 layouts 100 AcDbPlotSettings ... 100 AcDbLayout 1 name ... 330 block record
void Writer::writeObjects() {
    o_.lit(0, "SECTION");
    o_.lit(2, "OBJECTS");
    for (const RawSection &s : d_.extraSections) {
        if (s.name != "OBJECTS") continue;
        for (const auto &p : s.pairs) o_.kept(p.first, p.second);
    }
    if (ownObjects_) {
        // A dictionary's head (owner 0 is the root's "no owner").
        auto dictionary = [this](uint64_t handle, uint64_t owner) {
            o_.lit(0, "DICTIONARY");
            o_.hex(5, handle);
            o_.hex(330, owner);
            o_.lit(100, "AcDbDictionary");
            o_.integer(281, 1);
        };
        dictionary(rootDict_, 0);
        o_.lit(3, "ACAD_GROUP");
        o_.hex(350, groupDict_);
        o_.lit(3, "ACAD_LAYOUT");
        o_.hex(350, layoutDict_);
        dictionary(groupDict_, rootDict_);
        dictionary(layoutDict_, rootDict_);
        o_.lit(3, "Layout1");
        o_.hex(350, psLayout_);
        o_.lit(3, "Model");
        o_.hex(350, msLayout_);
        for (int paper = 0; paper < 2; paper++) {
            o_.lit(0, "LAYOUT");
            o_.hex(5, paper ? psLayout_ : msLayout_);
            o_.hex(330, layoutDict_);
            o_.lit(100, "AcDbPlotSettings");
            o_.lit(1, "");
            o_.lit(2, "none_device");
            o_.lit(4, "");
            o_.lit(6, "");
            for (int c = 40; c <= 49; c++) o_.real(c, 0);
            o_.real(140, 0);
            o_.real(141, 0);
            o_.real(142, 1);
            o_.real(143, 1);
            o_.integer(70, paper ? 688 : 1712);
            o_.integer(72, 0);
            o_.integer(73, 0);
            o_.integer(74, 5);
            o_.lit(7, "");
            o_.integer(75, 16);
            o_.real(147, 1);
            o_.real(148, 0);
            o_.real(149, 0);
            o_.lit(100, "AcDbLayout");
            o_.lit(1, paper ? "Layout1" : "Model");
            o_.integer(70, 1);
            o_.integer(71, paper ? 1 : 0);
            o_.point(10, 0, 0, 0, true);
            o_.point(11, 12, 9, 0, true);
            o_.point(12, 0, 0, 0);
            if (extents_.empty() || paper) {
                o_.point(14, 1e20, 1e20, 1e20);
                o_.point(15, -1e20, -1e20, -1e20);
            } else {
                o_.point(14, extents_.lo[0], extents_.lo[1], extents_.lo[2]);
                o_.point(15, extents_.hi[0], extents_.hi[1], extents_.hi[2]);
            }
            o_.real(146, 0);
            o_.point(13, 0, 0, 0);
            o_.point(16, 1, 0, 0);
            o_.point(17, 0, 1, 0);
            o_.integer(76, 0);
            o_.hex(330, paper ? psRecord_ : msRecord_);
        }
    }
    o_.lit(0, "ENDSEC");
}

} // namespace dxf
} // namespace platform
