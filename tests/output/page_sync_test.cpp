// A page the operator keeps (a JPG, a PDF) is put on disk with its folder; where the caller waits
// for the disk on a sync worker (SyncWaitScope), both syncs run there, and a folder the disk does
// not take is told as the save's failure, never dropped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/scripted_prompter.h"
#include "core/sync_worker.h"
#include "output/jpeg/jpeg_writer.h"
#include "output/pdf/kqz_pdf.h"
#include "output/pdf_test_support.h"
#include "support/temp_dir.h"

namespace {

TEST(PageSync, TheFileAndItsFolderGoOnDiskOnTheWorkerAndAFolderTheDiskRefusesIsTold) {
    struct Case {
        const char* what;
        std::string file;
        // Writes the page; "" when it was saved, else why not.
        std::function<std::string(const std::string& file, core::ScriptedPrompter&)> save;
    };
    testsupport::TempDir dir;
    const std::vector<Case> cases = {
        {"JPG", dir.file("page.jpg"),
         [](const std::string& file, core::ScriptedPrompter& prompter) {
             QImage picture(24, 16, QImage::Format_RGB32);
             picture.fill(qRgb(200, 30, 30));
             return output::SaveJPG(picture, file, 80, prompter) ? std::string() : prompter.lastMessage();
         }},
        {"PDF", dir.file("page.pdf"),
         [&dir](const std::string& file, core::ScriptedPrompter& prompter) {
             output::kqzPDF pdf(prompter, dir.path().string());
             pdf.PDFFileName(file);
             pdf.PDFBeginDoc();
             pdf.PDFDrawLine(1, 1, 2, 2);
             try {
                 pdf.PDFEndDoc();
             } catch (const std::runtime_error& e) {
                 return std::string(e.what());
             }
             return std::string();
         }},
    };
    for (const Case& c : cases) {
        for (const bool folderRefused : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (folderRefused ? ", folder refused" : ""));
            core::ScriptedPrompter prompter;
            std::atomic<int> files{0}, folders{0};
            const std::thread::id asker = std::this_thread::get_id();
            std::atomic<int> onAsker{0};
            core::SyncWorker worker;
            worker.setSyncFunction([&](int fd, core::SyncKind kind) {
                if (std::this_thread::get_id() == asker) ++onAsker;
                struct stat st {};
                if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                    ++folders;
                    if (folderRefused) return EIO;
                } else {
                    ++files;
                }
                return core::syncDescriptor(fd, kind);
            });
            std::string why;
            {
                core::SyncWaitScope wait(worker, [&](const std::function<bool()>& done) {
                    while (!done()) {
                        worker.deliver();
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                });
                why = c.save(c.file, prompter);
            }
            EXPECT_EQ(files.load(), 1);
            EXPECT_EQ(folders.load(), 1);
            EXPECT_EQ(onAsker.load(), 0);
            // The page is whole under its name either way.
            EXPECT_GT(std::filesystem::file_size(c.file), 100u);
            if (folderRefused) {
                EXPECT_NE(why.find(std::strerror(EIO)), std::string::npos) << why;
            } else {
                EXPECT_EQ(why, "");
            }
            std::filesystem::remove(c.file);
        }
    }
}

}  // namespace

namespace {

// A page kept while the disk of another folder holds a sync that never comes back: the page's
// syncs are not queued behind it for good; once the dead disk has been quiet for the worker's limit
// its thread is left to it and the page is put on disk by another.
//
// The dead disk is a device of its own (a pipe's: no disk holds it), quiet for good; every other
// device shows progress at each look, so that only the dead disk can reach the limit however long
// a busy machine takes to put the page on its real disk.
TEST(PageSync, APageIsNotQueuedBehindADeadDisk) {
    testsupport::TempDir dir;
    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    struct Fds {  // closed on every path out
        int* fds;
        ~Fds() {
            ::close(fds[0]);
            ::close(fds[1]);
        }
    } fds{pipeFds};
    struct stat pipeSt {};
    ASSERT_EQ(::fstat(pipeFds[0], &pipeSt), 0);
    const auto deadDevice = static_cast<std::uint64_t>(pipeSt.st_dev);
    // Shared with the worker's threads: the one left to the dead disk outlives the test's scope.
    struct Dead {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        int held = 0;
        std::atomic<std::uint64_t> ticks{0};
        void release() {
            {
                std::lock_guard lock(m);
                open = true;
            }
            cv.notify_all();
        }
        int heldNow() {
            std::lock_guard lock(m);
            return held;
        }
    };
    const auto dead = std::make_shared<Dead>();
    struct Release {  // the dead disk answers on every path out
        std::shared_ptr<Dead> d;
        ~Release() { d->release(); }
    } release{dead};
    core::ScriptedPrompter prompter;
    {
        core::SyncWorker worker;
        worker.setSyncFunction([dead](int fd, core::SyncKind kind) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
                std::unique_lock lock(dead->m);
                ++dead->held;
                dead->cv.wait(lock, [&] { return dead->open; });
                --dead->held;
                return 0;
            }
            return core::syncDescriptor(fd, kind);
        });
        worker.setProgressFunction([dead, deadDevice](std::uint64_t device) -> std::optional<std::uint64_t> {
            return device == deadDevice ? 0 : ++dead->ticks;
        });
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        worker.setLeaveAfter(std::chrono::milliseconds(0));
        ASSERT_TRUE(worker.submit(pipeFds[1], core::SyncKind::Data, {}));
        for (int i = 0; i < 120000 && dead->heldNow() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(dead->heldNow(), 1);
        bool saved = false;
        {
            core::SyncWaitScope wait(worker, [&](const std::function<bool()>& done) {
                while (!done()) {
                    worker.deliver();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            QImage picture(24, 16, QImage::Format_RGB32);
            picture.fill(qRgb(30, 30, 200));
            saved = output::SaveJPG(picture, dir.file("kept.jpg"), 80, prompter);
        }
        EXPECT_TRUE(saved) << prompter.lastMessage();
        EXPECT_GT(std::filesystem::file_size(dir.file("kept.jpg")), 100u);
        EXPECT_EQ(dead->heldNow(), 1);  // the dead disk still holds its sync
        EXPECT_EQ(worker.leftThreads(), 1u);
    }  // the worker ends while the dead disk still holds its sync
    dead->release();
    for (int i = 0; i < 120000 && dead->heldNow() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace
