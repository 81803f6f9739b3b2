#include "logfiles/raw_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "core/file_system.h"
#include "core/parallel.h"
#include "core/sync_worker.h"
#include "logfiles/file_io.h"
#include "logfiles/file_watch.h"
#include "logfiles/hd_record_layout.h"

namespace logfiles {

namespace {

constexpr int64_t kMarkerSize = static_cast<int64_t>(kDataMarkerLine.size());

[[maybe_unused]] uint32_t byteSwap32(uint32_t v) {
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

// Writes floats in file order without changing the caller's array.
bool writeFloatsLE(BinaryFile& file, const float* values, size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        return count == 0 || file.append(values, count * sizeof(float));
    } else {
        std::vector<float> copy(values, values + count);
        floatsFromFileOrder(copy.data(), copy.size());  // the swap is its own inverse
        return count == 0 || file.append(copy.data(), count * sizeof(float));
    }
}

bool markerEndsAt(BinaryFile& file, int64_t textLength) {
    if (textLength < kMarkerSize) return false;
    const int64_t start = textLength - kMarkerSize;
    std::string bytes(static_cast<size_t>(kMarkerSize) + 1, '\0');
    if (start == 0) {
        if (!file.readAt(0, bytes.data(), static_cast<size_t>(kMarkerSize))) return false;
        return std::string_view(bytes.data(), static_cast<size_t>(kMarkerSize)) == kDataMarkerLine;
    }
    if (!file.readAt(start - 1, bytes.data(), bytes.size())) return false;
    return bytes[0] == '\n' &&
           std::string_view(bytes.data() + 1, static_cast<size_t>(kMarkerSize)) == kDataMarkerLine;
}

}  // namespace

std::string systemError(int err) {
    return core::modTools::SystemErrorText(err);
}

bool PathIsWhole(std::string_view path) { return path.find('\0') == std::string_view::npos; }

std::string regularFileProblem(const std::string& path) {
    if (path.empty()) return "no file named";
    if (!PathIsWhole(path)) return "the name holds a NUL character";
    BinaryFile file;
    if (file.open(path, BinaryFile::Mode::Read)) return {};
    if (errno == EISDIR) return "a folder, not a regular file";
    if (errno == EINVAL) return "not a regular file";
    return systemError(errno);
}

std::optional<std::string> JoinFolderName(const std::string& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || !PathIsWhole(folder)) return std::nullopt;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\') return std::nullopt;
    }
    return folder.empty() ? name : folder + "/" + name;
}

// ---------------------------------------------------------------------------
// BinaryFile

BinaryFile::BinaryFile(BinaryFile&& other) noexcept : f_(other.f_) {
    other.f_ = nullptr;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        close();
        f_ = other.f_;
        other.f_ = nullptr;
    }
    return *this;
}

bool BinaryFile::open(const std::string& path, Mode mode) {
    close();
    // The system would take the name only up to the NUL: another file.
    if (!PathIsWhole(path)) {
        errno = EINVAL;
        return false;
    }
    // Every mode that writes refuses a link at the name, so a link placed there
    // never receives our bytes (nor, dangling, makes us create its target).
    int flags = O_CLOEXEC;
    const char* m = "rb";
    switch (mode) {
        case Mode::Read:
            flags |= O_RDONLY;
            m = "rb";
            break;
        case Mode::ReadWrite:
            flags |= O_RDWR | O_NOFOLLOW;
            m = "r+b";
            break;
        case Mode::Append:
            flags |= O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW;
            m = "ab";
            break;
        case Mode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
            m = "w+b";
            break;
        case Mode::CreateNew:
            flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
            m = "w+b";
            break;
    }
    int fd;
    if (mode == Mode::Read) {
        // Without waiting: a FIFO at the name would hold the open up until a
        // writer comes. Only a regular file is read.
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            ::close(fd);
            errno = err;
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        f_ = ::fdopen(fd, m);
        if (f_ == nullptr) {
            const int err = errno;
            ::close(fd);
            errno = err;
        }
        return f_ != nullptr;
    }
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    f_ = ::fdopen(fd, m);
    if (f_ == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f_ != nullptr;
}

bool BinaryFile::close() {
    if (f_ == nullptr) return true;
    const bool ok = std::fclose(f_) == 0;
    f_ = nullptr;
    return ok;
}

int64_t BinaryFile::length() {
    if (f_ == nullptr) return -1;
    if (std::fflush(f_) != 0) return -1;
    struct stat st {};
    if (::fstat(::fileno(f_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool BinaryFile::readAt(int64_t offset, void* buffer, size_t bytes) {
    if (f_ == nullptr || offset < 0) return false;
    if (::fseeko(f_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, bytes, f_) == bytes;
}

bool BinaryFile::readAtInPieces(int64_t offset, void* buffer, size_t bytes) {
    // A piece under this size is not worth a thread.
    constexpr size_t kPieceBytes = size_t{4} << 20;
    const int pieces = static_cast<int>(std::min<size_t>(static_cast<size_t>(core::parallel::workers()),
                                                         bytes / kPieceBytes));
    if (f_ == nullptr || offset < 0 || pieces < 2) return readAt(offset, buffer, bytes);
    const int fd = ::fileno(f_);
    auto* const out = static_cast<char*>(buffer);
    std::vector<char> ok(static_cast<size_t>(pieces), 0);
    core::parallel::runPieces(pieces, [&](int k) {
        // Piece boundaries on 4 KiB steps of the block.
        const auto boundary = [&](int i) {
            return i == pieces ? bytes : (bytes / static_cast<size_t>(pieces) * static_cast<size_t>(i)) & ~size_t{4095};
        };
        size_t at = boundary(k);
        const size_t end = boundary(k + 1);
        while (at < end) {
            const ssize_t got = ::pread(fd, out + at, end - at, static_cast<off_t>(offset) + static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            at += static_cast<size_t>(got);
        }
        ok[static_cast<size_t>(k)] = 1;
    });
    return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
}

namespace {
// In pieces (a large block goes by one system call otherwise): each that returns shows the thread's
// progress on a disk without counters of its own.
bool writePieces(std::FILE* f, const void* buffer, size_t bytes) {
    const auto* p = static_cast<const char*>(buffer);
    while (bytes > 0) {
        const size_t piece = std::min(bytes, core::modTools::kWritePieceBytes);
        if (std::fwrite(p, 1, piece, f) != piece || std::fflush(f) != 0) return false;
        p += piece;
        bytes -= piece;
    }
    return true;
}
}  // namespace

bool BinaryFile::writeAt(int64_t offset, const void* buffer, size_t bytes) {
    if (f_ == nullptr || offset < 0) return false;
    if (::fseeko(f_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return writePieces(f_, buffer, bytes) && std::fflush(f_) == 0;
}

bool BinaryFile::append(const void* buffer, size_t bytes) {
    if (f_ == nullptr) return false;
    if (::fseeko(f_, 0, SEEK_END) != 0) return false;
    if (bytes <= core::modTools::kWritePieceBytes) return std::fwrite(buffer, 1, bytes, f_) == bytes;
    return writePieces(f_, buffer, bytes);
}

bool BinaryFile::sync() {
    if (f_ == nullptr) return false;
    if (std::fflush(f_) != 0) return false;
    const int err = core::SyncFile(::fileno(f_), core::SyncKind::Full);
    errno = err;
    return err == 0;
}

// ---------------------------------------------------------------------------
// Byte order

int32_t readInt32LE(const unsigned char* b) {
    const uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return static_cast<int32_t>(v);
}

void writeInt32LE(unsigned char* b, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    b[0] = static_cast<unsigned char>(v & 0xFFu);
    b[1] = static_cast<unsigned char>((v >> 8) & 0xFFu);
    b[2] = static_cast<unsigned char>((v >> 16) & 0xFFu);
    b[3] = static_cast<unsigned char>((v >> 24) & 0xFFu);
}

void floatsFromFileOrder(float* values, size_t count) {
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t u;
            std::memcpy(&u, values + i, 4);
            u = byteSwap32(u);
            std::memcpy(values + i, &u, 4);
        }
    } else {
        (void)values;
        (void)count;
    }
}

// ---------------------------------------------------------------------------
// Marker search

std::optional<int64_t> findTextEnd(BinaryFile& file, int64_t from, size_t window) {
    const int64_t length = file.length();
    if (length < 0) return std::nullopt;
    // One byte before the window start is kept so a line start can be checked;
    // windows overlap by the marker's length so a marker across an edge is found.
    window = std::max<size_t>(window, static_cast<size_t>(kMarkerSize) * 2);
    int64_t pos = std::max<int64_t>(from, 0);
    if (pos >= length) return std::nullopt;
    // Left uninitialised: every byte searched has been read into it.
    const auto room = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(window) + 1, length - pos + 1));
    const std::unique_ptr<char[]> memory(new char[room]);
    while (pos < length) {
        const int64_t lead = pos > 0 ? 1 : 0;
        const int64_t bytes = std::min<int64_t>(static_cast<int64_t>(window) + lead, length - pos + lead);
        const std::string_view buffer(memory.get(), static_cast<size_t>(bytes));
        if (!file.readAt(pos - lead, memory.get(), buffer.size())) return std::nullopt;
        size_t hit = static_cast<size_t>(lead);
        while ((hit = buffer.find(kDataMarkerLine, hit)) != std::string_view::npos) {
            const int64_t at = pos - lead + static_cast<int64_t>(hit);
            if (at == 0 || buffer[hit - 1] == '\n') return at + kMarkerSize;
            ++hit;
        }
        if (pos - lead + bytes >= length) break;
        pos += static_cast<int64_t>(window) - kMarkerSize;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Ordinary block

OrdinaryBlock locateOrdinaryBlock(const std::string& path, int64_t wavePoints, int64_t dataPoints) {
    OrdinaryBlock r;
    BinaryFile file(path, BinaryFile::Mode::Read);
    if (!file.isOpen()) return r;
    r.fileLength = file.length();
    if (r.fileLength < 0) return r;

    const std::optional<int64_t> first = findTextEnd(file);
    if (!first) {
        r.status = OrdinaryBlock::Status::MarkerMissing;
        return r;
    }
    r.textLength = *first;

    if (r.fileLength >= 4) {
        unsigned char t[4];
        if (file.readAt(r.fileLength - 4, t, 4)) r.trailer = readInt32LE(t);
    }

    if (wavePoints < 0 || dataPoints < 0 || wavePoints >= std::numeric_limits<int32_t>::max() ||
        dataPoints >= std::numeric_limits<int32_t>::max()) {
        r.status = OrdinaryBlock::Status::BadCounts;
        return r;
    }
    const int64_t perPoint = wavePoints + 1;
    const int64_t points = dataPoints + 1;
    const int64_t room = (r.fileLength - 4) / 4;  // floats the file could hold at most
    if (room <= 0 || perPoint > room || points > room / perPoint) {
        r.status = OrdinaryBlock::Status::LengthMismatch;
        return r;
    }
    r.values = perPoint * points;
    const int64_t expected = r.fileLength - 4 - 4 * r.values;
    if (expected != r.textLength) {
        // A marker text earlier in the header: the line that ends the text part
        // is the one the counts and the file length agree on.
        if (expected > r.textLength && markerEndsAt(file, expected)) {
            r.textLength = expected;
        } else {
            r.status = OrdinaryBlock::Status::LengthMismatch;
            return r;
        }
    }
    r.trailerStale = r.trailer != r.textLength;
    r.status = OrdinaryBlock::Status::Ok;
    return r;
}

bool rewriteTrailer(const std::string& path, const OrdinaryBlock& block) {
    if (block.status != OrdinaryBlock::Status::Ok || block.textLength > std::numeric_limits<int32_t>::max())
        return false;
    BinaryFile file(path, BinaryFile::Mode::ReadWrite);
    if (!file.isOpen() || file.length() != block.fileLength) return false;
    unsigned char t[4];
    writeInt32LE(t, static_cast<int32_t>(block.textLength));
    const bool ok = file.writeAt(block.fileLength - 4, t, 4);
    return file.close() && ok;
}

bool readFloatsInto(const std::string& path, int64_t offset, int64_t count, float* out, FileWatch* watch) {
    if (offset < 0 || count < 0) return false;
    BinaryFile file(path, BinaryFile::Mode::Read);
    if (!file.isOpen()) return false;
    const int64_t length = file.length();
    if (length < offset || (length - offset) / 4 < count) return false;
    // One stream, not pieces on several threads: a log's block is read into
    // fresh memory, whose pages the system clears as the read reaches them, so
    // each page is cleared and filled while it is in the cache; and threads
    // copying side by side cost more processor time than they save. It comes
    // in pieces that stay in the processor's cache while the watch digests them.
    constexpr size_t kPiece = size_t{512} << 10;
    const size_t bytes = static_cast<size_t>(count) * sizeof(float);
    auto* const into = reinterpret_cast<unsigned char*>(out);
    for (size_t at = 0; at < bytes; at += kPiece) {
        const size_t n = std::min(kPiece, bytes - at);
        if (!file.readAt(offset + static_cast<int64_t>(at), into + at, n)) return false;
        if (watch != nullptr) watch->witness(offset + static_cast<int64_t>(at), into + at, n);
    }
    floatsFromFileOrder(out, static_cast<size_t>(count));
    return true;
}

bool readFloats(const std::string& path, int64_t offset, int64_t count, std::vector<float>& out) {
    if (offset < 0 || count < 0) return false;
    {
        // Checked before the allocation.
        BinaryFile file(path, BinaryFile::Mode::Read);
        const int64_t length = file.isOpen() ? file.length() : -1;
        if (length < offset || (length - offset) / 4 < count) return false;
    }
    std::vector<float> values(static_cast<size_t>(count));
    if (!readFloatsInto(path, offset, count, values.data())) return false;
    out = std::move(values);
    return true;
}

// ---------------------------------------------------------------------------
// HD records

int hdFieldCount(int32_t header) {
    return HdRecordLayout::ofHeader(header).columns;
}

HdRecords readHdRecords(const std::string& path, int64_t offset) {
    HdRecords r;
    BinaryFile file(path, BinaryFile::Mode::Read);
    if (!file.isOpen()) return r;
    const int64_t length = file.length();
    unsigned char h[4];
    if (length < 0 || offset < 0 || length - offset < 4 || !file.readAt(offset, h, 4)) {
        r.status = HdRecords::Status::NoHeader;
        return r;
    }
    r.header = readInt32LE(h);
    r.fields = hdFieldCount(r.header);
    if (r.fields == 0) {
        r.status = HdRecords::Status::NoFields;
        return r;
    }
    r.records = (length - offset - 4) / (4 * static_cast<int64_t>(r.fields));
    if (r.records == 0) {
        r.status = HdRecords::Status::NoRecord;
        return r;
    }
    r.values.resize(static_cast<size_t>(r.records * r.fields));
    if (!file.readAt(offset + 4, r.values.data(), r.values.size() * sizeof(float))) {
        r.values.clear();
        r.records = 0;
        r.status = HdRecords::Status::CannotOpen;
        return r;
    }
    floatsFromFileOrder(r.values.data(), r.values.size());
    r.status = HdRecords::Status::Ok;
    return r;
}

HdRecords readHdStream(const std::string& path) {
    HdRecords r = readHdRecords(path, 0);
    if (r.status != HdRecords::Status::Ok) return r;
    // Records of nothing but zeros at the end are what a power cut leaves of a file whose length
    // reached the disk before its last pages did: no board sends a record without its time, depth
    // or integrator values.
    const auto fields = static_cast<size_t>(r.fields);
    while (r.records > 0) {
        const auto from = r.values.begin() + static_cast<std::ptrdiff_t>((r.records - 1) * r.fields);
        if (!std::all_of(from, from + static_cast<std::ptrdiff_t>(fields),
                         [](float v) { return v == 0.0f && !std::signbit(v); }))
            break;
        --r.records;
    }
    r.values.resize(static_cast<size_t>(r.records) * fields);
    if (r.records == 0) r.status = HdRecords::Status::NoRecord;
    return r;
}

// ---------------------------------------------------------------------------
// Writing

bool appendOrdinaryBlock(const std::string& path, const float* values, size_t count, std::string* error) {
    BinaryFile file(path, BinaryFile::Mode::Append);
    auto fail = [&](const std::string& what) {
        if (error) *error = what + " " + path + ": " + systemError(errno);
        return false;
    };
    if (!file.isOpen()) return fail("cannot open");
    const int64_t textLength = file.length();
    if (textLength < 0) return fail("cannot read the length of");
    if (textLength > std::numeric_limits<int32_t>::max()) {
        if (error) *error = "header too long in " + path;
        return false;
    }
    unsigned char t[4];
    writeInt32LE(t, static_cast<int32_t>(textLength));
    if (!writeFloatsLE(file, values, count) || !file.append(t, 4)) return fail("cannot write");
    if (!file.close()) return fail("cannot write");
    return true;
}

bool appendHdBlock(const std::string& path, const HdRecords& records, std::string* error) {
    BinaryFile file(path, BinaryFile::Mode::Append);
    auto fail = [&](const std::string& what) {
        if (error) *error = what + " " + path + ": " + systemError(errno);
        return false;
    };
    if (!file.isOpen()) return fail("cannot open");
    unsigned char h[4];
    writeInt32LE(h, records.header);
    if (!file.append(h, 4) || !writeFloatsLE(file, records.values.data(), records.values.size()))
        return fail("cannot write");
    if (!file.close()) return fail("cannot write");
    return true;
}

namespace {
void appendFloatsLE(std::string& bytes, const float* values, size_t count) {
    const size_t at = bytes.size();
    bytes.resize(at + count * sizeof(float));
    if (count == 0) return;
    std::memcpy(bytes.data() + at, values, count * sizeof(float));
    if constexpr (std::endian::native != std::endian::little)
        floatsFromFileOrder(reinterpret_cast<float*>(bytes.data() + at), count);  // the swap is its own inverse
}
}  // namespace

bool appendOrdinaryBlock(std::string& bytes, const float* values, size_t count, std::string* error) {
    const auto textLength = static_cast<std::uint64_t>(bytes.size());
    if (textLength > static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max())) {
        if (error) *error = "header too long";
        return false;
    }
    bytes.reserve(bytes.size() + count * sizeof(float) + 4);
    appendFloatsLE(bytes, values, count);
    unsigned char t[4];
    writeInt32LE(t, static_cast<int32_t>(textLength));
    bytes.append(reinterpret_cast<const char*>(t), 4);
    return true;
}

void appendHdBlock(std::string& bytes, const HdRecords& records) {
    unsigned char h[4];
    writeInt32LE(h, records.header);
    bytes.reserve(bytes.size() + 4 + records.values.size() * sizeof(float));
    bytes.append(reinterpret_cast<const char*>(h), 4);
    appendFloatsLE(bytes, records.values.data(), records.values.size());
}

// ---------------------------------------------------------------------------
// HD record stream

// The stream's file as its writer has it: touched only on the thread that writes it.
// A plain descriptor, with nothing kept in this process's memory for the file: whatever happens to
// its disk, nothing of it is left for the process's end (or a destructor) to write.
struct HdStreamWriter::Disk {
    int fd = -1;
    int64_t whole = 0;  // bytes of whole records (and the header) in the file
    int failed = 0;     // the errno of the first append that failed: the stream takes no more

    Disk() = default;
    ~Disk() { closeFile(); }
    Disk(const Disk&) = delete;
    Disk& operator=(const Disk&) = delete;
    // 0, or the errno of the close.
    int closeFile() {
        if (fd < 0) return 0;
        const int rc = ::close(std::exchange(fd, -1));
        return rc == 0 || errno == EINTR ? 0 : errno;  // after EINTR the descriptor is gone all the same
    }
};

namespace {

// Writes all of bytes at offset: 0 or the errno.
int writeAllAt(int fd, const void* data, size_t bytes, int64_t offset) {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(fd, p, std::min(bytes, core::modTools::kWritePieceBytes), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno != 0 ? errno : EIO;
        if (n == 0) return EIO;
        p += n;
        bytes -= static_cast<size_t>(n);
        offset += n;
    }
    return 0;
}

// What making the stream's file found, for the stream's own thread.
struct HdStreamMade {
    bool made = false;       // the file was made (its header may still have failed)
    std::string why;         // of a failure
    std::string movedAside;  // where a file of the name went first
    int fd = -1;             // the file's descriptor (the disk's)
    int folderFd = -1;       // its folder, for the folder's sync (handed to the stream's thread)
    int folderErr = 0;       // why the folder could not be opened
};

// Makes the stream's file with its header word, moving whatever has the name aside first: 0 or the
// errno. With `folder`, the folder is opened as well for its sync.
int makeHdStream(HdStreamWriter::Disk& d, const std::string& path, int32_t header, bool folder, HdStreamMade& r) {
    std::error_code ec;
    const auto taken = [&ec](const std::string& p) {
        return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
    };
    // The stream of a push whose log was saved whole elsewhere while this disk did not answer is no
    // interrupted push: it goes once proven that log's (a note in the data root says where it went).
    if (taken(path) && !modFileIO::DropHdStreamOfSavedLog(path)) {
        // Keep what an earlier, interrupted log left behind (a link is moved, never followed): under
        // a name Temp File Recovery takes ("<title>_Interrupted[n].lif.raw.hd"), with the ".part" of
        // its end where a cut left one, so that the log can still be rebuilt from them.
        constexpr std::string_view kHdTail = ".lif.raw.hd";
        std::string aside, part, partAside;
        if (path.size() > kHdTail.size() && path.ends_with(kHdTail)) {
            const std::string base = path.substr(0, path.size() - kHdTail.size());
            part = base + ".lif.raw.bin.part";
            for (int n = 1; aside.empty() || taken(aside) || taken(partAside); ++n) {
                const std::string title = base + "_Interrupted" + (n > 1 ? std::to_string(n) : std::string());
                aside = title + std::string(kHdTail);
                partAside = title + ".lif.raw.bin.part";
            }
        } else {
            aside = path + ".old";
            for (int n = 2; taken(aside); ++n) aside = path + ".old" + std::to_string(n);
        }
        std::filesystem::rename(path, aside, ec);
        if (ec) {
            r.why = "cannot move " + path + " aside: " + ec.message();
            return ec.value() != 0 ? ec.value() : EIO;
        }
        r.movedAside = aside;
        modFileIO::ForgetHdSavedElsewhere(path);  // a note on the stream at the name is about no file now
        // A cut end's, never one a save still writes (its disk only slow): that one becomes the log.
        if (!part.empty() && std::filesystem::symlink_status(part, ec).type() == std::filesystem::file_type::regular) {
            if (const int held = core::modTools::HoldIfWriterGone(part); held >= 0) {
                std::filesystem::rename(part, partAside, ec);
                ::close(held);
                if (!ec) r.movedAside += "\r\n" + partAside;
            }
        }
    }
    // Made only here, never through a link at the name.
    if (!PathIsWhole(path)) {
        r.why = "cannot create " + path + ": " + systemError(EINVAL);
        return EINVAL;
    }
    do {
        d.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (d.fd < 0 && errno == EINTR);
    if (d.fd < 0) {
        const int err = errno != 0 ? errno : EIO;
        r.why = "cannot create " + path + ": " + systemError(err);
        return err;
    }
    r.made = true;
    unsigned char h[4];
    writeInt32LE(h, header);
    if (const int err = writeAllAt(d.fd, h, 4, 0); err != 0) {
        r.why = "cannot write " + path + ": " + systemError(err);
        d.closeFile();
        return err;
    }
    d.whole = 4;
    r.fd = d.fd;
    if (folder) {
        const std::string parent = std::filesystem::path(path).parent_path().string();
        r.folderFd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (r.folderFd < 0) r.folderErr = errno != 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace

bool HdStreamWriter::open(const std::string& path, int32_t header, std::string* error) {
    close();
    path_ = path;
    movedAside_.clear();
    notAnswering_ = false;
    auto disk = std::make_shared<Disk>();
    auto made = std::make_shared<HdStreamMade>();
    if (writer_) {
        // Made where it is written: this thread hands the making over and waits for its result as
        // the writer waits (the windows kept going where a wait scope is alive).
        writer_->submit(path, [disk, made, path, header](const core::FileWriter::Sync&) {
            return makeHdStream(*disk, path, header, true, *made);
        });
        if (writer_->waitIdle() == ETIMEDOUT) {
            // Its disk does not answer: the making is left to the writer, and what it makes goes
            // again there once it has (nobody records into it).
            notAnswering_ = true;
            writer_->submit(path, [disk, made, path](const core::FileWriter::Sync&) {
                if (made->folderFd >= 0) ::close(made->folderFd);
                if (made->made) {
                    disk->closeFile();
                    ::unlink(path.c_str());
                }
                return 0;
            });
            if (error)
                *error = core::DiskNotAnsweringText(std::filesystem::path(path).parent_path().string()) + ": " +
                         path + " could not be made";
            errno = ETIMEDOUT;
            return false;
        }
    } else if (makeHdStream(*disk, path, header, false, *made) != 0) {
        if (error) *error = made->why;
        return false;
    }
    if (writer_ && made->fd < 0) {
        // The writer could not make it (its result is read only now that the writer has returned).
        if (error) *error = made->why;
        return false;
    }
    movedAside_ = made->movedAside;
    lastPath_ = path;
    lastWriter_ = writer_;
    file_ = disk;
    fileWriter_ = writer_;
    alive_ = std::make_shared<const bool>(true);
    fd_ = made->fd;
    // The records go on disk about a second after the sync before began, on the worker where there
    // is one; a failure it finds is told through failed_ (which may close the stream), and one
    // that comes back while the stream closes is that close's.
    written_ = 4;
    closing_ = false;
    lateError_ = 0;
    sync_.begin(fd_, core::SyncKind::Full, written_, worker_, {}, [this](int err) {
        if (closing_) {
            if (lateError_ == 0) lateError_ = err;
            return;
        }
        if (failed_) failed_(err);
    });
    // The new name (and the old stream's new one) on disk, so records put on disk are never lost
    // with the folder entry. A folder that cannot be put on disk stops nothing: the records are
    // written all the same (and kept in memory for the log); the owner tells it once.
    folderProblem_.clear();
    const auto folderFailed = [this, path](int err) {
        folderProblem_ = "the folder of the HD record file " + path + " could not be put on disk: " + systemError(err);
    };
    if (!fileWriter_) {
        sync_.syncFolderOf(path, folderFailed);
    } else if (made->folderFd >= 0) {
        sync_.syncFolder(made->folderFd, folderFailed);
        // The sync took a copy; the descriptor is closed where the disk is written.
        fileWriter_->submit(path, [fd = made->folderFd](const core::FileWriter::Sync&) {
            ::close(fd);
            return 0;
        });
    } else {
        folderFailed(made->folderErr);
    }
    return true;
}

namespace {
// Appends whole records to the stream's file: 0 or the errno; a failed append is cut back to the
// last whole record, and the stream takes no more.
int appendRecords(HdStreamWriter::Disk& d, std::vector<float>& values) {
    if (d.failed != 0) return d.failed;
    if (d.fd < 0) return d.failed = EBADF;
    floatsFromFileOrder(values.data(), values.size());  // to file order (the swap is its own inverse)
    const size_t bytes = values.size() * sizeof(float);
    const int err = writeAllAt(d.fd, values.data(), bytes, d.whole);
    if (err == 0) {
        d.whole += static_cast<int64_t>(bytes);
        return 0;
    }
    d.failed = err;
    // What went of a record is taken back.
    while (::ftruncate(d.fd, static_cast<off_t>(d.whole)) != 0 && errno == EINTR) {
    }
    return d.failed;
}
}  // namespace

bool HdStreamWriter::append(const float* values, size_t count, std::function<void(int err)> done) {
    if (!file_) {
        errno = EBADF;
        return false;
    }
    std::vector<float> copy(values, values + count);
    const auto bytes = static_cast<int64_t>(count * sizeof(float));
    if (!fileWriter_) {
        // Each append goes to the file at once, so a crash loses at most the record being written.
        const int err = appendRecords(*file_, copy);
        if (err == 0) {
            written_ += bytes;
            const int e = sync_.appended(written_);
            errno = e;
            return e == 0;
        }
        errno = err;
        return false;
    }
    fileWriter_->submit(
        path_,
        [disk = file_, copy = std::move(copy)](const core::FileWriter::Sync&) mutable { return appendRecords(*disk, copy); },
        [this, alive = std::weak_ptr<const bool>(alive_), bytes, done = std::move(done)](int err) {
            if (!alive.lock()) return;  // the stream was closed meanwhile
            if (err == 0) {
                written_ += bytes;
                err = sync_.appended(written_);
            }
            if (done) done(err);
        });
    return true;
}

int64_t HdStreamWriter::syncDueInMs() const {
    return file_ ? sync_.dueInMs() : -1;
}

bool HdStreamWriter::sync() {
    if (!file_) return true;
    const int err = sync_.syncWhenDue();
    errno = err;
    return err == 0;
}

bool HdStreamWriter::close() {
    if (!file_) {
        sync_.end();
        return true;
    }
    // The last records on disk, whatever the worker still has; a sync of the worker that failed
    // meanwhile fails the close. With a writer, what it was handed goes to the file first and the
    // writer puts it on disk (or its disk does not answer: nothing more is asked of it here);
    // without one that is done here.
    closing_ = true;
    int err = 0;
    if (fileWriter_) {
        auto synced = std::make_shared<int>(0);
        fileWriter_->submit(path_, [disk = file_, synced](const core::FileWriter::Sync& sync) {
            *synced = disk->fd >= 0 ? sync(disk->fd, core::SyncKind::Full) : EBADF;
            return *synced;
        });
        err = fileWriter_->waitIdle();
        if (err == 0) err = *synced;  // read once the writer has returned it
    } else {
        err = core::SyncFile(fd_, core::SyncKind::Full);
    }
    if (err == 0 && lateError_ != 0) err = lateError_;
    sync_.end();
    closing_ = false;
    lateError_ = 0;
    bool closed = true;
    if (fileWriter_) {
        // Closed where it is written.
        fileWriter_->submit(path_, [disk = std::move(file_)](const core::FileWriter::Sync&) mutable {
            disk.reset();
            return 0;
        });
    } else {
        closed = file_->closeFile() == 0;
    }
    forget();
    if (err != 0) errno = err;
    return err == 0 && closed;
}

void HdStreamWriter::closeBehind() {
    if (!file_ || !fileWriter_) {
        close();
        return;
    }
    sync_.end();
    fileWriter_->submit(path_, [disk = std::move(file_)](const core::FileWriter::Sync& sync) mutable {
        const int err = disk->fd >= 0 ? sync(disk->fd, core::SyncKind::Full) : EBADF;
        disk.reset();  // closed where it is written
        return err;
    });
    forget();
}

void HdStreamWriter::discard() {
    if (file_) {
        sync_.end();
        if (fileWriter_) {
            // Closed and removed where it is written; nobody waits for that disk.
            fileWriter_->submit(path_, [disk = std::move(file_), path = path_](const core::FileWriter::Sync&) mutable {
                disk.reset();
                ::unlink(path.c_str());
                return 0;
            });
        } else {
            file_->closeFile();
            ::unlink(path_.c_str());
        }
    }
    sync_.end();
    forget();
}

int HdStreamWriter::removeFile() {
    if (file_) close();
    const std::string path = std::exchange(lastPath_, {});
    const std::shared_ptr<core::FileWriter> writer = std::exchange(lastWriter_, nullptr);
    if (path.empty()) return 0;
    const auto unlinkIt = [path] { return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno; };
    if (!writer) return unlinkIt();
    auto removed = std::make_shared<int>(0);
    writer->submit(path, [unlinkIt, removed](const core::FileWriter::Sync&) {
        *removed = unlinkIt();
        return *removed;
    });
    const int err = writer->waitIdle();
    return err != 0 ? err : *removed;  // read once the writer has returned it
}

void HdStreamWriter::forget() {
    file_.reset();
    fileWriter_.reset();
    alive_.reset();
    fd_ = -1;
}

}  // namespace logfiles
