#include "core/file_view.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/point_table.h"
#include "support/temp_dir.h"

namespace {

// A file of n floats 0, 1, 2, ... after `lead` bytes of text.
std::string writeFloats(const testsupport::TempDir& dir, const std::string& name, size_t lead, size_t n) {
    const std::string path = dir.file(name);
    std::ofstream out(path, std::ios::binary);
    out << std::string(lead, 'h');
    for (size_t i = 0; i < n; ++i) {
        const float v = static_cast<float>(i);
        out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return path;
}

float floatAt(const core::FileView& v, size_t i) {
    float f;
    std::memcpy(&f, v.data() + i * sizeof f, sizeof f);
    return f;
}

TEST(FileView, ReadsTheRangeAndWritesOnlyItsOwnCopy) {
    testsupport::TempDir dir;
    const size_t n = 300000;  // about 1.2 MB: many pages
    const std::string path = writeFloats(dir, "block.bin", 4100, n);
    const auto view = core::FileView::open(path, 4100, n * sizeof(float));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->size(), n * sizeof(float));
    EXPECT_EQ(floatAt(*view, 0), 0.0f);
    EXPECT_EQ(floatAt(*view, n - 1), static_cast<float>(n - 1));
    EXPECT_FALSE(view->cut());

    // Written through the view: the file keeps its bytes.
    const float nine = 9.0f;
    std::memcpy(view->data(), &nine, sizeof nine);
    EXPECT_EQ(floatAt(*view, 0), 9.0f);
    const auto again = core::FileView::open(path, 4100, sizeof(float));
    ASSERT_TRUE(again);
    EXPECT_EQ(floatAt(*again, 0), 0.0f);

    // Refused: a range past the end, an empty one, a folder, a missing file.
    std::string why;
    EXPECT_FALSE(core::FileView::open(path, 4100, n * sizeof(float) + 1, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(core::FileView::open(path, 0, 0));
    EXPECT_FALSE(core::FileView::open(path, -4, 4));
    EXPECT_FALSE(core::FileView::open(dir.path().string(), 0, 4));
    EXPECT_FALSE(core::FileView::open(dir.file("none.bin"), 0, 4));
}

// Runs f in a child process (another program, as far as the view can tell)
// and returns its exit status.
template <class F>
int inAnotherProcess(F&& f) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(f() ? 0 : 1);
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileView, KeepsItsBytesWhenTheFileIsCutRewrittenOrReplaced) {
    testsupport::TempDir dir;
    const size_t n = 300000;
    const std::string path = writeFloats(dir, "block.bin", 100, n);
    const auto sameAsWritten = [&](const core::FileView& v) {
        for (size_t i = 0; i < n; ++i)
            if (floatAt(v, i) != static_cast<float>(i)) return false;
        return true;
    };

    // Cut short by another program, then by this one: the view copied its
    // pages first and reads what it was opened on.
    for (const bool here : {false, true}) {
        SCOPED_TRACE(here ? "cut by this program" : "cut by another program");
        const auto view = core::FileView::open(path, 100, n * sizeof(float));
        ASSERT_TRUE(view);
        const auto cutFile = [&] { return ::truncate(path.c_str(), 100 + 1000 * sizeof(float)) == 0; };
        if (here)
            ASSERT_TRUE(cutFile());
        else
            ASSERT_EQ(inAnotherProcess(cutFile), 0);
        EXPECT_TRUE(sameAsWritten(*view));
        EXPECT_TRUE(view->ownCopy());
        EXPECT_FALSE(view->cut());
        writeFloats(dir, "block.bin", 100, n);
    }

    // Two viewed files cut by two programs at once (their signals may arrive as one).
    {
        const std::string second = writeFloats(dir, "second.bin", 100, n);
        const auto a = core::FileView::open(path, 100, n * sizeof(float));
        const auto b = core::FileView::open(second, 100, n * sizeof(float));
        ASSERT_TRUE(a && b);
        std::vector<pid_t> children;
        for (const std::string* file : {&path, &second}) {
            const pid_t child = ::fork();
            if (child == 0) ::_exit(::truncate(file->c_str(), 100) == 0 ? 0 : 1);
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = -1;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_TRUE(sameAsWritten(*a));
        EXPECT_TRUE(sameAsWritten(*b));
        writeFloats(dir, "block.bin", 100, n);
    }

    // Rewritten in place (same file, other bytes), as a copy over it by name does.
    {
        const auto view = core::FileView::open(path, 100, n * sizeof(float));
        ASSERT_TRUE(view);
        ASSERT_EQ(inAnotherProcess([&] {
                      std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
                      out.seekp(100);
                      out << std::string(n * sizeof(float), '\x7f');
                      return static_cast<bool>(out.flush());
                  }),
                  0);
        EXPECT_TRUE(sameAsWritten(*view));
        writeFloats(dir, "block.bin", 100, n);
    }

    // A file renamed over a viewed one: the view keeps the bytes it was opened on.
    {
        const auto kept = core::FileView::open(path, 100, n * sizeof(float));
        ASSERT_TRUE(kept);
        const std::string newer = writeFloats(dir, "newer.bin", 0, n + 25);
        std::filesystem::rename(newer, path);
        EXPECT_TRUE(sameAsWritten(*kept));
        EXPECT_FALSE(kept->ownCopy());
        EXPECT_FALSE(kept->cut());
    }

    // A file someone has open for writing is not viewed: nothing would tell
    // the view before it changes.
    {
        const std::string busy = writeFloats(dir, "busy.bin", 100, n);
        const int writer = ::open(busy.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        std::string why;
        EXPECT_FALSE(core::FileView::open(busy, 100, n * sizeof(float), &why));
        EXPECT_FALSE(why.empty());
        ::close(writer);
        EXPECT_TRUE(core::FileView::open(busy, 100, n * sizeof(float)));
    }
}

TEST(FileView, AFileCutShortWithoutACopyDoesNotEndTheProcessAndSaysSo) {
    testsupport::TempDir dir;
    const size_t n = 300000;
    const std::string path = writeFloats(dir, "block.bin", 100, n);
    const auto view = core::FileView::open(path, 100, n * sizeof(float));
    ASSERT_TRUE(view);

    // No memory for the copy: what is gone reads as zeros, the rest as
    // before, and the view says it was cut.
    core::FileView::failCopiesForTesting(true);
    ASSERT_EQ(::truncate(path.c_str(), 100 + 1000 * sizeof(float)), 0);
    core::FileView::failCopiesForTesting(false);
    EXPECT_FALSE(core::FileView::cutAt(view->data()));
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) sum += floatAt(*view, i) == 0.0f ? 0.0f : 1.0f;
    EXPECT_TRUE(view->cut());
    EXPECT_TRUE(core::FileView::cutAt(view->data()));
    EXPECT_FALSE(view->ownCopy());
    EXPECT_EQ(floatAt(*view, 999), 999.0f);
    EXPECT_EQ(floatAt(*view, n - 1), 0.0f);
    EXPECT_GE(sum, 999.0f);
    EXPECT_LT(sum, static_cast<float>(n - 1));
}

TEST(PointTable, AViewingTableBehavesAsAValue) {
    testsupport::TempDir dir;
    const std::string path = writeFloats(dir, "block.bin", 8, 12);
    auto view = core::FileView::open(path, 8, 12 * sizeof(float));
    ASSERT_TRUE(view);
    core::PointTable<float> t;
    auto* values = reinterpret_cast<float*>(view->data());
    t.adoptView(std::move(view), values, 3, 4);
    ASSERT_TRUE(t.isView());
    EXPECT_EQ(t(2, 3), 11.0f);
    EXPECT_EQ(t.point(1)[0], 3.0f);

    // A copy holds its own memory; a change to it leaves the original alone.
    core::PointTable<float> copy = t;
    EXPECT_FALSE(copy.isView());
    copy(0, 0) = -1.0f;
    EXPECT_EQ(t(0, 0), 0.0f);
    EXPECT_EQ(copy.values(), (std::vector<float>{-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // A trim keeps the view; a growth moves the contents into the table's own memory.
    t.resizePoints(2);
    EXPECT_TRUE(t.isView());
    EXPECT_EQ(t.size(), 6u);
    t.resizePoints(5, 7.0f);
    EXPECT_FALSE(t.isView());
    EXPECT_EQ(t.values(), (std::vector<float>{0, 1, 2, 3, 4, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7}));

    // A move hands the view over and leaves an empty table.
    auto again = core::FileView::open(path, 8, 12 * sizeof(float));
    ASSERT_TRUE(again);
    auto* more = reinterpret_cast<float*>(again->data());
    t.adoptView(std::move(again), more, 4, 3);
    core::PointTable<float> moved = std::move(t);
    EXPECT_TRUE(moved.isView());
    EXPECT_EQ(moved(3, 2), 11.0f);
    EXPECT_TRUE(t.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_EQ(t.itemCount(), 0);
    t = moved;
    EXPECT_FALSE(t.isView());
    EXPECT_EQ(t.values(), moved.values());
    moved.assign(2, 2, 1.0f);
    EXPECT_FALSE(moved.isView());
    EXPECT_EQ(moved.values(), (std::vector<float>(4, 1.0f)));
}

}  // namespace
