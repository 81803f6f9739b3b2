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
TEST(PageSync, APageIsNotQueuedBehindADeadDisk) {
    testsupport::TempDir dir;
    const std::string dead = dir.file("dead.temp");
    const int deadFd = ::open(dead.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(deadFd, 0);
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> held{0};
    core::ScriptedPrompter prompter;
    {
        core::SyncWorker worker;
        worker.setSyncFunction([&](int fd, core::SyncKind kind) {
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            std::error_code ec;
            if (std::filesystem::read_symlink(link, ec).filename() == "dead.temp") {
                std::unique_lock lock(m);
                ++held;
                cv.wait(lock, [&] { return open; });
                --held;
                return 0;
            }
            return core::syncDescriptor(fd, kind);
        });
        worker.setNotAnsweringAfter(std::chrono::milliseconds(100));
        worker.setLeaveAfter(std::chrono::milliseconds(0));
        ASSERT_TRUE(worker.submit(deadFd, core::SyncKind::Data, {}));
        for (int i = 0; i < 10000 && held == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(held.load(), 1);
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
        EXPECT_EQ(held.load(), 1);  // the dead disk still holds its sync
        EXPECT_EQ(worker.leftThreads(), 1u);
    }
    {
        std::lock_guard lock(m);
        open = true;
    }
    cv.notify_all();
    for (int i = 0; i < 10000 && held > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    { std::lock_guard lock(m); }
    ::close(deadFd);
}

}  // namespace
