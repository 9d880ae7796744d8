// Batches of small files read through an io_uring: three requests to the kernel for a whole
// batch and two looks per file, where reading the files one by one asks five calls of it per file.
//
//   1. every file opened, relative to its folder's kept descriptor, as OpenFileIn opens it
//   2. every file opened looked at (statx): only a regular file is read
//   3. every part read, without waiting for the disk
//   4. every file read looked at again (statx): its state after the last read
//   5. every file closed
//
// 1, 3 and 5 go through the ring, one request each for the whole batch; the looks are asked
// directly, as the ring hands every statx to a worker thread of its own, and the batch would sleep
// until it is done. Where the kernel grants no ring, or refuses one of these steps, or descriptors
// run short, the file is opened and read just as OpenFileIn and FileReader would.

#include "keptfolders.h"
#include "linuxfiles.h"
#include "linuxfilesystem.h"

#include <liburing.h>

#include <sys/uio.h>

#include <cerrno>
#include <string>
#include <vector>

namespace twinsift {
namespace {

constexpr unsigned kRingEntries = 256;
constexpr unsigned kStateMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME;

// What a completion answers for its file: the step, in the low bits of its user data.
enum Step : std::uint64_t { kOpen, kLook, kState, kClose, kRead };
constexpr unsigned kStepBits = 16;

// The kernel lacks the operation, or will not do it here: the file is read the ordinary way.
bool Refused(int error)
{
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

class RingBatchReader final : public BatchReader {
public:
    RingBatchReader(FileSystem& fs, std::shared_ptr<KeptFolders> kept) : m_oneByOne(fs), m_kept(std::move(kept)) {}
    ~RingBatchReader() override
    {
        if (m_ready)
            ::io_uring_queue_exit(&m_ring);
    }
    RingBatchReader(const RingBatchReader&) = delete;
    RingBatchReader& operator=(const RingBatchReader&) = delete;

    // 0 once the ring is set up with every step it needs, else the kernel's error number.
    int Setup(int refusal)
    {
        if (refusal != 0)
            return refusal;
        // Completions are gathered only when this thread asks for them: no interruptions between.
        struct io_uring_params params {};
        params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
        int result = ::io_uring_queue_init_params(kRingEntries, &m_ring, &params);
        if (result == -EINVAL) {  // a kernel before 6.1
            params = {};
            result = ::io_uring_queue_init_params(kRingEntries, &m_ring, &params);
        }
        if (result < 0)
            return -result;
        m_ready = true;
        io_uring_probe* probe = ::io_uring_get_probe_ring(&m_ring);
        const bool all = probe && ::io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                         ::io_uring_opcode_supported(probe, IORING_OP_READ) &&
                         ::io_uring_opcode_supported(probe, IORING_OP_CLOSE);
        if (probe)
            ::io_uring_free_probe(probe);
        return all ? 0 : EOPNOTSUPP;
    }

    void Add(const FolderHandle* folder, const std::string& folderPath, const char* name,
             std::span<Part> parts) override
    {
        if (m_ran)
            Forget();
        Entry& e = m_entries.emplace_back();
        e.parts = parts;
        const auto* handle = dynamic_cast<const LinuxFolderHandle*>(folder);
        if (handle && !m_broken)
            e.folder = handle->Descriptor();  // the share taken keeps it open until Run is done
        if (!e.folder) {  // reached by its path, as OpenFileIn does
            m_oneByOne.Add(folder, folderPath, name, parts);
            e.oneByOne = m_oneByOneCount++;
            return;
        }
        e.name = m_names.size();
        m_names.append(name).push_back('\0');
    }

    std::span<const Outcome> Run() override
    {
        if (m_ran)
            Forget();
        m_ran = true;
        m_outcomes.assign(m_entries.size(), Outcome{});
        if (!m_broken) {
            Open();
            Look();
            ReadAndClose();
        }
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].folder && (m_entries[i].ordinary || m_broken))
                ReadOrdinarily(i);
        }
        if (m_oneByOneCount > 0) {
            const std::span<const Outcome> theirs = m_oneByOne.Run();
            for (std::size_t i = 0; i < m_entries.size(); ++i) {
                if (!m_entries[i].folder)
                    m_outcomes[i] = theirs[m_entries[i].oneByOne];
            }
        }
        // The folders' shares go now: a folder let go meanwhile is closed, and makes room.
        for (Entry& e : m_entries)
            e.folder.reset();
        return m_outcomes;
    }

private:
    struct Entry {
        std::shared_ptr<const Fd> folder;  // none: read by m_oneByOne, as its oneByOne-th file
        std::size_t oneByOne = 0;
        std::size_t name = 0;  // where its name starts in m_names
        std::span<Part> parts;
        int fd = -1;
        bool regular = false;
        bool ordinary = false;  // the ring could not take it: opened and read the ordinary way
        struct statx look {};
        struct statx state {};
    };

    void Forget()
    {
        m_entries.clear();
        m_names.clear();
        m_oneByOneCount = 0;
        m_ran = false;
    }

    const char* NameOf(const Entry& e) const { return m_names.c_str() + e.name; }
    bool InRing(const Entry& e) const { return e.folder && !e.ordinary; }

    // A free entry of the submission queue, with room for `chain` entries in a row.
    io_uring_sqe* Queue(std::size_t index, Step step, unsigned chain = 1)
    {
        if (::io_uring_sq_space_left(&m_ring) < chain)
            Complete();
        io_uring_sqe* sqe = ::io_uring_get_sqe(&m_ring);
        ::io_uring_sqe_set_data64(sqe, (static_cast<std::uint64_t>(index) << kStepBits) | step);
        ++m_inFlight;
        return sqe;
    }

    // Submits what is queued and takes every answer.
    void Complete()
    {
        while (m_inFlight > 0 && !m_broken) {
            const int submitted = ::io_uring_submit_and_wait(&m_ring, 1);
            if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN && submitted != -EBUSY) {
                // Never seen once the ring was set up; the files not done yet are read the
                // ordinary way, and the ring is not used again.
                m_broken = true;
                break;
            }
            io_uring_cqe* cqe = nullptr;
            unsigned head = 0;
            unsigned seen = 0;
            io_uring_for_each_cqe(&m_ring, head, cqe)
            {
                Answered(::io_uring_cqe_get_data64(cqe), cqe->res);
                ++seen;
            }
            ::io_uring_cq_advance(&m_ring, seen);
            m_inFlight -= seen;
        }
    }

    void Answered(std::uint64_t data, int result)
    {
        Entry& e = m_entries[static_cast<std::size_t>(data >> kStepBits)];
        Outcome& outcome = m_outcomes[static_cast<std::size_t>(data >> kStepBits)];
        const auto step = data & ((std::uint64_t{1} << kStepBits) - 1);
        switch (step) {
        case kOpen:
            if (result >= 0)
                e.fd = result;
            else if (OutOfDescriptors(-result) || Refused(-result))
                e.ordinary = true;  // the ordinary way lets kept folders go to make room
            else
                outcome.error = -result;
            break;
        case kLook:
            if (result == 0) {
                e.regular = S_ISREG(e.look.stx_mode);
                outcome.sizeWhenOpened = e.look.stx_size;
            } else if (Refused(-result)) {
                e.ordinary = true;
            }
            break;
        case kState:
            if (result == 0)
                outcome.stateAfter =
                    FileReader::State{e.state.stx_size, ToFileTime(e.state.stx_mtime), ToFileTime(e.state.stx_ctime)};
            break;
        case kClose:
            if (result < 0 && result != -EBADF)
                ::close(e.fd);
            e.fd = -1;
            break;
        default: {
            Part& part = e.parts[step - kRead];
            if (result >= 0) {
                part.got = result;
                // Part of it in memory, the rest still on the disk (the end of the file is no
                // gap): it is read whole by a thread that may wait.
                if (static_cast<std::size_t>(result) < part.into.size() &&
                    part.offset + static_cast<std::uint64_t>(result) < outcome.sizeWhenOpened)
                    part.got = FileReader::kNotCached;
            } else if (result == -EAGAIN || result == -EOPNOTSUPP) {
                part.got = FileReader::kNotCached;
            } else {
                part.got = -1;
            }
            break;
        }
        }
    }

    void Open()
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            if (InRing(e))
                ::io_uring_prep_openat(Queue(i, kOpen), e.folder->get(), NameOf(e), kReadFlags | O_CLOEXEC, 0);
        }
        Complete();
    }

    void Look()
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            Entry& e = m_entries[i];
            if (InRing(e) && e.fd >= 0)
                Answered((static_cast<std::uint64_t>(i) << kStepBits) | kLook,
                         ::statx(e.fd, "", AT_EMPTY_PATH, kStateMask, &e.look) == 0 ? 0 : -errno);
        }
    }

    void ReadAndClose()
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            Entry& e = m_entries[i];
            if (!InRing(e) || e.fd < 0 || !e.regular)
                continue;
            m_outcomes[i].opened = true;
            for (std::size_t k = 0; k < e.parts.size(); ++k) {
                Part& part = e.parts[k];
                io_uring_sqe* sqe = Queue(i, static_cast<Step>(kRead + k));
                ::io_uring_prep_read(sqe, e.fd, part.into.data(), static_cast<unsigned>(part.into.size()), part.offset);
                sqe->rw_flags = RWF_NOWAIT;
            }
        }
        Complete();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            Entry& e = m_entries[i];
            if (!InRing(e) || e.fd < 0)
                continue;
            if (e.regular)
                Answered((static_cast<std::uint64_t>(i) << kStepBits) | kState,
                         ::statx(e.fd, "", AT_EMPTY_PATH, kStateMask, &e.state) == 0 ? 0 : -errno);
            ::io_uring_prep_close(Queue(i, kClose), e.fd);
        }
        Complete();
    }

    // The ordinary way, as OpenFileIn and FileReader go: for a file the ring could not take.
    void ReadOrdinarily(std::size_t i)
    {
        Entry& e = m_entries[i];
        Outcome& outcome = m_outcomes[i];
        outcome = Outcome{};
        Fd fd(std::exchange(e.fd, -1));
        if (!fd) {
            KeptFolders::Opened opened = m_kept->MakingRoom(
                [&] { return Fd(::openat(e.folder->get(), NameOf(e), kReadFlags | O_CLOEXEC)); });
            outcome.ranShort = opened.outOfDescriptors;
            outcome.error = opened.error;
            fd = std::move(opened.fd);
        }
        if (const std::unique_ptr<FileReader> reader = RegularFileReader(std::move(fd)))
            outcome = ReadOne(*reader, e.parts);
    }

    OneByOneBatchReader m_oneByOne;
    std::size_t m_oneByOneCount = 0;
    std::shared_ptr<KeptFolders> m_kept;
    io_uring m_ring {};
    bool m_ready = false;
    bool m_broken = false;  // the ring failed once: not used again
    bool m_ran = false;     // the entries are the last Run's
    unsigned m_inFlight = 0;
    std::vector<Entry> m_entries;
    std::string m_names;
    std::vector<Outcome> m_outcomes;
};

}  // namespace

std::unique_ptr<BatchReader> LinuxFileSystem::NewBatchReader()
{
    auto ring = std::make_unique<RingBatchReader>(*this, m_kept);
    if (ring->Setup(m_ringRefusal) == 0)
        return ring;
    return FileSystem::NewBatchReader();
}

}  // namespace twinsift
