// main() of every test program: a Qt application on the offscreen platform (one screen of a
// desktop's size, test_screen.h), a temporary folder of the run's own that goes with it
// (run_folder.h) holding a private, empty data root and home folder, the right to mount a small
// disk also for a normal user (mount_rights.h), the stack of a crash written out (crash_stack.h),
// and no host but this one reached, down to the socket (other_hosts.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/platform/font_language.h"
#include "crash_stack.h"
#include "mount_rights.h"
#include "other_hosts.h"
#include "private_home.h"
#include "run_folder.h"
#include "stale_serial_locks.h"
#include "test_screen.h"

namespace testsupport {
// What a test program keeps for the whole process and whose threads read the environment (the
// USB program's emulated bus): made once the environment is set, before any other thread starts.
// It lasts while what it returns is held. Programs without one leave it undefined.
[[gnu::weak]] std::shared_ptr<void> makeProcessFixtures();
}  // namespace testsupport

int main(int argc, char** argv) {
    // Named by their real owner while the process is still in the login's user namespace.
    testsupport::tellStaleSerialLocks();
    // First, while the process has one thread.
    testsupport::takeMountRights();
    const testsupport::RunFolder runFolder;
    testsupport::printStackOnCrash();
    // Simulators listen on 127.0.0.1; nothing here may reach any other host.
    setenv("RYN_LOOPBACK_ONLY", "1", 1);
    QTemporaryDir dataRoot;
    setenv("RYN_DATA_ROOT", dataRoot.path().toLocal8Bit().constData(), 1);
    QTemporaryDir home;
    testsupport::usePrivateHome(home.path().toStdString());
    QTemporaryDir screenDir;
    testsupport::useTestScreen(screenDir.path().toStdString());
    // The program's start chooses its faces as for English (app/platform/font_language.h).
    app::chooseFacesForEnglish();
    // The environment is not written from here on: a thread started now may read it at any time.
    const std::shared_ptr<void> fixtures =
        testsupport::makeProcessFixtures != nullptr ? testsupport::makeProcessFixtures() : nullptr;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (testsupport::otherHostAttempts() > 0) {
        std::fprintf(stderr,
                     "test program: %d attempt(s) to reach hosts other than this one were stopped, the "
                     "last %s\n",
                     testsupport::otherHostAttempts(), testsupport::lastOtherHost().c_str());
        return 1;
    }
    return result;
}
