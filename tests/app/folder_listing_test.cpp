// The Browse tab's folder view: listed off the window thread, so a folder whose disk does not
// answer leaves the windows answering; and a folder whose entries change all the time is listed
// about once a second, its last change always shown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/control_panel/folder_listing.h"
#include "app/main_push_rig.h"
#include "support/held_io.h"
#include "support/temp_dir.h"

namespace {

using testsupport::HeldIo;
using testsupport::IoCalls;

void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

TEST(FolderListingOffWindowThread, AHeldFolderLeavesTheWindowThreadAnsweringAndIsShownOnceItAnswers) {
    testsupport::TempDir dir;
    const std::string field = (dir.path() / "field").string();
    std::filesystem::create_directories(field + "/Site A");
    touch(field + "/P1.lif.raw.bin");
    HeldIo disk(field);
    disk.hold(IoCalls::reads());
    const auto window = std::this_thread::get_id();
    app::FolderListing listing;
    int shown = 0;
    listing.changed = [&] { ++shown; };
    int ticks = 0;
    QTimer clock;  // events the window thread runs while the folder is held
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(1);
    listing.show(field, QStringLiteral("*.raw.bin"));
    ASSERT_TRUE(apptest::runWithin([&] { return disk.heldNow() > 0 && ticks >= 50; }));
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(listing.files().empty());
    disk.answer(IoCalls::reads());
    ASSERT_TRUE(apptest::runWithin([&] { return shown > 0; }));
    EXPECT_EQ(listing.files(), std::vector<std::string>{"P1.lif.raw.bin"});
    EXPECT_EQ(listing.subfolders(), std::vector<std::string>{field + "/Site A"});
    for (const auto& c : disk.callsOn(window, IoCalls::all() | IoCalls::reads()))
        ADD_FAILURE() << c.function << " " << c.path;
}

TEST(FolderListingOffWindowThread, AFolderChangingOftenIsListedAboutOnceASecondWithItsLastChangeShown) {
    testsupport::TempDir dir;
    const std::string folder = dir.path().string();
    app::FolderListing listing;
    listing.show(folder, QStringLiteral("*.raw.bin"));
    ASSERT_TRUE(apptest::runWithin([&] { return listing.listed(); }));
    const int listedBefore = listing.listings();
    // Forty files made one after the other, each change told before the next is made.
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i) {
        const int changes = listing.changes();
        touch(dir.path() / ("F" + std::to_string(100 + i) + ".lif.raw.bin"));
        ASSERT_TRUE(apptest::runWithin([&] { return listing.changes() > changes; }));
    }
    ASSERT_TRUE(apptest::runWithin([&] { return listing.files().size() == kFiles; }));
    const int listings = listing.listings() - listedBefore;
    RecordProperty("listings", listings);
    RecordProperty("changes", listing.changes());
    EXPECT_GE(listing.changes(), kFiles);
    // Listed far less often than it changed, and the last change shown.
    EXPECT_LT(listings, kFiles / 2) << listings << " listings for " << listing.changes() << " changes";
    EXPECT_EQ(listing.files().back(), "F" + std::to_string(100 + kFiles - 1) + ".lif.raw.bin");
}

}  // namespace
