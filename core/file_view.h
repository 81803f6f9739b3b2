#pragma once
// A private, writable view of a byte range of a file: the file's pages as the
// system already holds them, read without a copy. Writes go to private copies
// of the pages written (copy on write); the file is never changed through it.
//
// The view keeps the bytes it was opened on whatever happens to the file
// afterwards. A file replaced under the same name (a new file renamed over
// it) leaves the view on the old file. Before any program (this one included)
// can open the viewed file for writing or cut it shorter, the view copies its
// pages into memory of its own: it holds a read lease on the file, which the
// system breaks (SIGIO) and waits on first. A file whose lease cannot be had
// (open for writing elsewhere, another user's, a file system without leases)
// is not viewed. Should a copy fail all the same (no memory left) and the file
// be cut, a read past the new end would end the process (SIGBUS); the guard
// puts a page of zeros there instead and the view reports cut().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace core {

class FileView {
  public:
    // Maps bytes [offset, offset + bytes) of the file at path. Null (and why in
    // *error) when the file cannot be opened, is shorter than the range, is not
    // a regular file, or the system refuses the mapping; bytes must not be 0.
    static std::shared_ptr<FileView> open(const std::string& path, std::int64_t offset, std::size_t bytes,
                                          std::string* error = nullptr);
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    std::byte* data() const { return data_; }
    std::size_t size() const { return bytes_; }
    // Part of the file went away while viewed and could not be copied first:
    // those pages read as zeros.
    bool cut() const;
    // The file was about to change and the pages were copied into the view's
    // own memory.
    bool ownCopy() const;
    // Whether address lies in a live view that was cut.
    static bool cutAt(const void* address);
    // Makes every copy fail (as when no memory is left), for tests of cut().
    static void failCopiesForTesting(bool fail);

  private:
    FileView() = default;
    void* base_ = nullptr;        // start of the mapping (page boundary)
    std::size_t mapped_ = 0;      // length of the mapping
    std::byte* data_ = nullptr;   // the first byte asked for
    std::size_t bytes_ = 0;
    int slot_ = -1;               // entry in the guard's table
    int fd_ = -1;                 // the open file, holding the lease
};

}  // namespace core
