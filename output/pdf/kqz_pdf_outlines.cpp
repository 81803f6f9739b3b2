// kqzPDF: bookmarks recorded while the pages are built, linked into a tree by
// their levels and written as outline items at the end of the document.
#include <algorithm>

#include "output/pdf/kqz_pdf.h"
#include "output/pdf/pdf_format.h"

namespace output {

// Stores the bookmark with the number of the page being built; its object is written later by
// PutOutlines. A y of -1 stands for the current position mY.
void kqzPDF::PDFSetBookmark(const std::string& title, int16_t level, double y) {
    if (y == -1) y = mY;
    OutlineRecord rec;
    rec.title = title;
    rec.level = level;
    rec.y = y;
    rec.page = mPage;
    mOutlines.push_back(rec);
}

// Works in two passes: the first links the records by index, the second writes one object per
// record. Index m, one past the last record, stands for the root, which is written after the
// items.
void kqzPDF::PutOutlines() {
    const int m = static_cast<int>(mOutlines.size());
    if (m == 0) return;
    // Linking. A level deeper than one below the bookmark before (or a first
    // bookmark below level 0) is attached at the nearest level that has a parent.
    std::vector<int> lastAtLevel;
    int previousLevel = 0;
    for (int i = 0; i < m; ++i) {
        OutlineRecord& o = mOutlines[static_cast<std::size_t>(i)];
        int level = std::max(0, o.level);
        // lastAtLevel has one entry for each level from 0 to that of the bookmark before, so its
        // size is the deepest level possible here. Levels 0, 2, 1 become 0, 1, 1: the second
        // record is the first child of record 0, the third its next sibling.
        level = std::min(level, static_cast<int>(lastAtLevel.size()));
        o.level = level;
        if (level == 0) {
            o.parent = m;
        } else {
            const int parent = lastAtLevel[static_cast<std::size_t>(level - 1)];
            OutlineRecord& p = mOutlines[static_cast<std::size_t>(parent)];
            o.parent = parent;
            // Overwritten by each further child, so it ends at the last one.
            p.last = i;
            p.hasLast = true;
            if (level > previousLevel) {
                p.first = i;
                p.hasFirst = true;
            }
        }
        if (level <= previousLevel && i > 0) {
            const int sibling = lastAtLevel[static_cast<std::size_t>(level)];
            mOutlines[static_cast<std::size_t>(sibling)].next = i;
            mOutlines[static_cast<std::size_t>(sibling)].hasNext = true;
            o.prev = sibling;
            o.hasPrev = true;
        }
        // Drops the deeper levels, so that a later child is not linked to a sibling under another
        // parent.
        lastAtLevel.resize(static_cast<std::size_t>(level) + 1);
        lastAtLevel[static_cast<std::size_t>(level)] = i;
        previousLevel = level;
    }
    // Items refer to objects not yet written, so beginObject has to number them base, base + 1 and
    // so on, with the root at base + m.
    const int base = mObjectNumber + 1;
    int lastTop = 0;
    for (int i = 0; i < m; ++i) {
        const OutlineRecord& o = mOutlines[static_cast<std::size_t>(i)];
        if (o.level == 0) lastTop = i;
        beginObject();
        OutLine(mObjectBuffer, "<</Title " + pdf::pdfTextString(o.title));
        OutLine(mObjectBuffer, "/Parent " + std::to_string(base + o.parent) + " 0 R");
        if (o.hasPrev) OutLine(mObjectBuffer, "/Prev " + std::to_string(base + o.prev) + " 0 R");
        if (o.hasNext) OutLine(mObjectBuffer, "/Next " + std::to_string(base + o.next) + " 0 R");
        if (o.hasFirst) OutLine(mObjectBuffer, "/First " + std::to_string(base + o.first) + " 0 R");
        if (o.hasLast) OutLine(mObjectBuffer, "/Last " + std::to_string(base + o.last) + " 0 R");
        const int page = std::clamp(o.page, 1, static_cast<int>(mPageObjects.size()));
        const double h = mPageHeights[idx(std::min(page, static_cast<int>(mPageHeights.size())))];
        // y counts down from the top in user units, the target up from the bottom in points:
        // height 842, y 100 and scale 2 give 642. The null keeps the reader's zoom.
        OutLine(mObjectBuffer, "/Dest [" + std::to_string(mPageObjects[idx(page)]) + " 0 R /XYZ 0 " +
                                   FormatNum(h - o.y * mScale, 2) + " null]");
        OutLine(mObjectBuffer, "/Count 0>>");
        OutLine(mObjectBuffer, "endobj");
        writeLine(mObjectBuffer, true);
    }
    const int root = beginObject();
    // The first record is always at level 0, so base is the first top item.
    OutLine(mObjectBuffer, "<</Type /Outlines /First " + std::to_string(base) + " 0 R");
    OutLine(mObjectBuffer, "/Last " + std::to_string(base + lastTop) + " 0 R>>");
    OutLine(mObjectBuffer, "endobj");
    writeLine(mObjectBuffer, true);
    mOutlineRoot = root;
}

}  // namespace output
