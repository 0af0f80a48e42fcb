/*
 * dxf_objects.h - a DXF text cut into what it holds, for tests that look
 * a group up in the header variable, table, table entry, block, entity or
 * section it belongs to instead of anywhere in the file:
 *
 *   harness::DxfObjects f(text);
 *   EXPECT_EQ(f.header("$ACADVER").value(1), "AC1009");
 *   EXPECT_EQ(f.first("SEQEND", "ENTITIES").value(8), "PEN_2");
 *
 * An object is a 0 group and the groups up to the next 0 (in the HEADER
 * section, a 9 group and those up to the next 9 or 0), with the section it
 * stands in.  SECTION, TABLE, ENDTAB and ENDSEC are objects too (the
 * groups of a section nobody knows are those of its SECTION).  A lookup
 * that finds nothing gives an empty object (type ""), whose values are
 * all "", so that a test fails on the value, naming it.
 */
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace harness {

struct DxfGroup {
    int code;
    std::string value;
};

struct DxfObject {
    std::string section;   // HEADER, TABLES, BLOCKS, ENTITIES, OBJECTS ... ("" before any)
    std::string type;      // the 0 group's value; a header variable's name ($ACADVER)
    std::vector<DxfGroup> groups;   // the groups after it, in file order

    // The value of the nth group of that code, "" when there is none.
    std::string value(int code, int nth = 0) const {
        for (const DxfGroup &g : groups)
            if (g.code == code && nth-- == 0) return g.value;
        return "";
    }
    bool has(int code) const {
        for (const DxfGroup &g : groups)
            if (g.code == code) return true;
        return false;
    }
    // Whether the groups hold this run of groups, one after the other.
    bool holds(const std::vector<DxfGroup> &run) const {
        for (size_t i = 0; i + run.size() <= groups.size(); i++) {
            size_t k = 0;
            while (k < run.size() && groups[i + k].code == run[k].code && groups[i + k].value == run[k].value) k++;
            if (k == run.size()) return true;
        }
        return false;
    }
};

class DxfObjects {
public:
    explicit DxfObjects(const std::string &text) {
        size_t at = 0;
        std::string section;
        while (at < text.size()) {
            std::string code = line(text, at), value = line(text, at);
            int c = std::atoi(code.c_str());
            bool starts = c == 0 || (c == 9 && section == "HEADER");
            if (starts || objects_.empty()) {
                objects_.push_back({section, starts ? value : "", {}});
                if (c == 0 && value == "ENDSEC") section.clear();
                if (starts) continue;
            }
            DxfObject &o = objects_.back();
            o.groups.push_back({c, value});
            if (o.type == "SECTION" && c == 2 && o.groups.size() == 1) {
                section = value;
                o.section = value;
            }
        }
    }

    const std::vector<DxfObject> &all() const { return objects_; }

    // The objects of that type, in that section when one is named.
    std::vector<const DxfObject *> all(const std::string &type, const std::string &section = "") const {
        std::vector<const DxfObject *> out;
        for (const DxfObject &o : objects_)
            if (o.type == type && (section.empty() || o.section == section)) out.push_back(&o);
        return out;
    }
    const DxfObject &first(const std::string &type, const std::string &section = "") const {
        for (const DxfObject &o : objects_)
            if (o.type == type && (section.empty() || o.section == section)) return o;
        return none_;
    }
    // The first object of that type whose group 2 is that name: a table, a
    // table entry, a block, a section.
    const DxfObject &named(const std::string &type, const std::string &name) const {
        for (const DxfObject &o : objects_)
            if (o.type == type && o.value(2) == name) return o;
        return none_;
    }
    const DxfObject &header(const std::string &variable) const { return first(variable, "HEADER"); }

private:
    // The next line, without its line end (\n or \r\n).
    static std::string line(const std::string &text, size_t &at) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        at = end + 1;
        return l;
    }

    std::vector<DxfObject> objects_;
    DxfObject none_;
};

} // namespace harness
