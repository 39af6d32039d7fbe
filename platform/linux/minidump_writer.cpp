#include "platform/linux/minidump_writer.h"

#include "platform/linux/minidump_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

namespace crashdump {
namespace {

// ---- format constants -------------------------------------------------------
constexpr uint32_t kSignature = 0x504d444d;  // "MDMP"
constexpr uint32_t kVersion = 0xa793;
constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kMemoryListStream = 5;
constexpr uint32_t kExceptionStream = 6;
constexpr uint32_t kSystemInfoStream = 7;
constexpr uint32_t kMiscInfoStream = 15;
constexpr uint16_t kArchAmd64 = 9;
constexpr uint32_t kPlatformLinux = 0x8201;
constexpr uint32_t kContextAmd64 = 0x00100000;
constexpr uint32_t kContextFull = kContextAmd64 | 0x1 | 0x2 | 0x4;  // control, integer, segments
constexpr size_t kMaxStack = 64 * 1024;
constexpr int kMaxModules = 512;
constexpr int kMaxPath = 512;

// ---- output ---------------------------------------------------------------------
struct Out
{
    int fd;
    uint32_t offset = 0;
    bool ok = true;

    uint32_t write(const void* data, size_t size)
    {
        const uint32_t at = offset;
        const char* p = static_cast<const char*>(data);
        size_t left = size;
        while (left > 0 && ok) {
            const ssize_t n = ::pwrite(fd, p, left, off_t(offset));
            if (n <= 0) {
                ok = false;
                break;
            }
            p += n;
            left -= size_t(n);
            offset += uint32_t(n);
        }
        return at;
    }
    // Copies process memory that may not all be readable (a stack that
    // overflowed into its guard page): unreadable pages at the start are
    // skipped, the copy stops at the first unreadable page after them, and
    // neither ends the dump. *start and *size say what was copied.
    uint32_t writeMemory(uint64_t* start, uint64_t* size)
    {
        constexpr uint64_t kPage = 4096;
        uint64_t from = *start;
        const uint64_t end = *start + *size;
        uint64_t copied = 0;
        const uint32_t at = offset;
        while (from < end && ok) {
            const uint64_t pageEnd = (from / kPage + 1) * kPage;
            const size_t chunk = size_t((pageEnd < end ? pageEnd : end) - from);
            const ssize_t n =
                ::pwrite(fd, reinterpret_cast<const void*>(from), chunk, off_t(offset));
            if (n != ssize_t(chunk)) {
                if (copied > 0)
                    break;       // the rest is not readable
                from = pageEnd;  // not there yet: try the next page
                *start = from;
                continue;
            }
            offset += uint32_t(n);
            copied += uint64_t(n);
            from += uint64_t(n);
        }
        *size = copied;
        return copied > 0 ? at : 0;
    }
    void writeAt(uint32_t at, const void* data, size_t size)
    {
        if (ok && ::pwrite(fd, data, size, off_t(at)) != ssize_t(size))
            ok = false;
    }
};

// A MINIDUMP_STRING: byte length, UTF-16 text, terminator (ASCII/UTF-8
// bytes are widened one by one; paths from /proc are taken as they are).
uint32_t writeString(Out& out, const char* text)
{
    static uint16_t wide[kMaxPath + 1];
    size_t n = 0;
    while (text[n] && n < size_t(kMaxPath)) {
        wide[n] = static_cast<unsigned char>(text[n]);
        ++n;
    }
    wide[n] = 0;
    const uint32_t bytes = uint32_t(n * 2);
    const uint32_t at = out.write(&bytes, 4);
    out.write(wide, (n + 1) * 2);
    return at;
}

// ---- /proc/self/maps -----------------------------------------------------------------
struct Mapping
{
    uint64_t start, end, offset;
    char path[kMaxPath];
};

struct Module
{
    uint64_t base, end;
    char path[kMaxPath];
};

Module g_modules[kMaxModules];
char g_mapsBuffer[256 * 1024];

uint64_t parseHex(const char*& p)
{
    uint64_t v = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + uint64_t(c - 'a' + 10);
        else
            break;
    }
    return v;
}

// Reads the whole maps file into the static buffer; returns its length.
size_t readMaps()
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t len = 0;
    while (len < sizeof(g_mapsBuffer) - 1) {
        const ssize_t n = ::read(fd, g_mapsBuffer + len, sizeof(g_mapsBuffer) - 1 - len);
        if (n <= 0)
            break;
        len += size_t(n);
    }
    ::close(fd);
    g_mapsBuffer[len] = 0;
    return len;
}

// Walks the maps lines; calls `fn(mapping)` for each.
template <typename Fn>
void forEachMapping(size_t len, Fn fn)
{
    const char* p = g_mapsBuffer;
    const char* end = g_mapsBuffer + len;
    static Mapping m;
    while (p < end) {
        const char* line = p;
        const char* eol = line;
        while (eol < end && *eol != '\n')
            ++eol;
        m.start = parseHex(p);
        if (*p == '-')
            ++p;
        m.end = parseHex(p);
        while (p < eol && *p == ' ')
            ++p;
        while (p < eol && *p != ' ')
            ++p;  // permissions
        while (p < eol && *p == ' ')
            ++p;
        m.offset = parseHex(p);
        // device, inode, then the path (if any)
        for (int field = 0; field < 2; ++field) {
            while (p < eol && *p == ' ')
                ++p;
            while (p < eol && *p != ' ')
                ++p;
        }
        while (p < eol && *p == ' ')
            ++p;
        size_t n = 0;
        while (p < eol && n < size_t(kMaxPath) - 1)
            m.path[n++] = *p++;
        m.path[n] = 0;
        fn(m);
        p = eol + 1;
        (void)line;
    }
}

int collectModules(size_t len)
{
    int count = 0;
    forEachMapping(len, [&](const Mapping& m) {
        if (m.path[0] != '/')
            return;
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(g_modules[i].path, m.path) == 0) {
                if (m.end > g_modules[i].end)
                    g_modules[i].end = m.end;
                return;
            }
        }
        if (count >= kMaxModules || m.offset != 0)
            return;  // a module starts where its file offset is 0
        g_modules[count].base = m.start;
        g_modules[count].end = m.end;
        std::memcpy(g_modules[count].path, m.path, sizeof m.path);
        ++count;
    });
    return count;
}

// The end of the mapping that holds `address` (0 when none does).
uint64_t mappingEnd(size_t len, uint64_t address)
{
    uint64_t found = 0;
    forEachMapping(len, [&](const Mapping& m) {
        if (address >= m.start && address < m.end)
            found = m.end;
    });
    return found;
}

// ---- the register context -------------------------------------------------------------------
void fillContext(Amd64ContextRecord& c, const ucontext_t* uc)
{
    std::memset(&c, 0, sizeof c);
    const greg_t* g = uc->uc_mcontext.gregs;
    c.contextFlags = kContextFull;
    c.segCs = uint16_t(g[REG_CSGSFS] & 0xffff);
    c.segFs = uint16_t((g[REG_CSGSFS] >> 32) & 0xffff);
    c.segGs = uint16_t((g[REG_CSGSFS] >> 16) & 0xffff);
    c.eFlags = uint32_t(g[REG_EFL]);
    c.rax = uint64_t(g[REG_RAX]);
    c.rcx = uint64_t(g[REG_RCX]);
    c.rdx = uint64_t(g[REG_RDX]);
    c.rbx = uint64_t(g[REG_RBX]);
    c.rsp = uint64_t(g[REG_RSP]);
    c.rbp = uint64_t(g[REG_RBP]);
    c.rsi = uint64_t(g[REG_RSI]);
    c.rdi = uint64_t(g[REG_RDI]);
    c.r8 = uint64_t(g[REG_R8]);
    c.r9 = uint64_t(g[REG_R9]);
    c.r10 = uint64_t(g[REG_R10]);
    c.r11 = uint64_t(g[REG_R11]);
    c.r12 = uint64_t(g[REG_R12]);
    c.r13 = uint64_t(g[REG_R13]);
    c.r14 = uint64_t(g[REG_R14]);
    c.r15 = uint64_t(g[REG_R15]);
    c.rip = uint64_t(g[REG_RIP]);
    if (uc->uc_mcontext.fpregs)
        std::memcpy(c.floatingPointSave, uc->uc_mcontext.fpregs, sizeof c.floatingPointSave);
}

}  // namespace

bool writeMinidump(int fd, int signal, const siginfo_t* info, const ucontext_t* uc)
{
    // Records live in static storage: a crash may have left little stack.
    constexpr uint32_t kStreams = 6;
    Out out{fd};
    static HeaderRecord header;
    std::memset(&header, 0, sizeof header);
    out.write(&header, sizeof header);
    static DirectoryRecord directory[kStreams];
    std::memset(directory, 0, sizeof directory);
    const uint32_t directoryRva = out.write(directory, sizeof directory);
    size_t slot = 0;
    auto record = [&](uint32_t type, uint32_t rva, uint32_t size) {
        directory[slot].streamType = type;
        directory[slot].location = {size, rva};
        ++slot;
    };

    const size_t mapsLength = readMaps();
    const uint32_t tid = uint32_t(::syscall(SYS_gettid));

    // Register context.
    static Amd64ContextRecord context;
    fillContext(context, uc);
    const LocationRecord contextLocation{sizeof context, out.write(&context, sizeof context)};

    // Stack memory, from just below the stack pointer (red zone) upward.
    const uint64_t rsp = uint64_t(uc->uc_mcontext.gregs[REG_RSP]);
    const uint64_t requestedStart = rsp >= 128 ? rsp - 128 : 0;
    uint64_t stackEnd = mappingEnd(mapsLength, rsp);
    if (stackEnd == 0 || stackEnd - requestedStart > kMaxStack)
        stackEnd = requestedStart + kMaxStack;
    if (stackEnd < requestedStart)
        stackEnd = requestedStart;
    uint64_t stackSize = stackEnd - requestedStart;
    {
        // The stack may end before our bound; stop where memory does.
        const uint64_t mapped = mappingEnd(mapsLength, requestedStart);
        if (mapped && mapped < stackEnd)
            stackSize = mapped - requestedStart;
    }
    // Copied as far as it can be read: after a stack overflow the stack
    // pointer lies in the guard page, and the dump must stay whole.
    uint64_t stackStart = requestedStart;
    const uint32_t stackRva = out.writeMemory(&stackStart, &stackSize);
    const MemoryRecord stack{stackStart, {uint32_t(stackSize), stackRva}};

    // System information.
    static SystemInfoRecord system;
    std::memset(&system, 0, sizeof system);
    system.processorArchitecture = kArchAmd64;
    system.numberOfProcessors = uint8_t(::sysconf(_SC_NPROCESSORS_ONLN));
    system.platformId = kPlatformLinux;
    system.versionTextRva = writeString(out, "");
    record(kSystemInfoStream, out.write(&system, sizeof system), sizeof system);

    // Exception: the signal and the faulting address.
    static ExceptionRecord exception;
    std::memset(&exception, 0, sizeof exception);
    exception.threadId = tid;
    exception.exceptionCode = uint32_t(signal);
    exception.exceptionFlags = info ? uint32_t(info->si_code) : 0;
    exception.exceptionAddress = info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
    exception.threadContext = contextLocation;
    record(kExceptionStream, out.write(&exception, sizeof exception), sizeof exception);

    // The crashing thread.
    static OneThreadListRecord threads;
    std::memset(&threads, 0, sizeof threads);
    threads.count = 1;
    threads.thread.threadId = tid;
    threads.thread.stack = stack;
    threads.thread.threadContext = contextLocation;
    record(kThreadListStream, out.write(&threads, sizeof threads), sizeof threads);

    // Memory list: the stack.
    static OneMemoryListRecord memory;
    memory.count = 1;
    memory.range = stack;
    record(kMemoryListStream, out.write(&memory, sizeof memory), sizeof memory);

    // Modules: names first, then the list that points at them.
    const int moduleCount = collectModules(mapsLength);
    static uint32_t nameRva[kMaxModules];
    for (int i = 0; i < moduleCount; ++i)
        nameRva[i] = writeString(out, g_modules[i].path);
    const uint32_t count = uint32_t(moduleCount);
    const uint32_t listRva = out.write(&count, 4);
    static ModuleRecord module;
    for (int i = 0; i < moduleCount; ++i) {
        std::memset(&module, 0, sizeof module);
        module.baseOfImage = g_modules[i].base;
        module.sizeOfImage = uint32_t(g_modules[i].end - g_modules[i].base);
        module.moduleNameRva = nameRva[i];
        out.write(&module, sizeof module);
    }
    record(kModuleListStream, listRva, 4 + count * uint32_t(sizeof module));

    // The process identifier.
    static MiscInfoRecord misc;
    std::memset(&misc, 0, sizeof misc);
    misc.sizeOfInfo = sizeof misc;
    misc.flags = 1;  // the process id is set
    misc.processId = uint32_t(::getpid());
    record(kMiscInfoStream, out.write(&misc, sizeof misc), sizeof misc);

    // Header and directory last, when every place is known.
    header.signature = kSignature;
    header.version = kVersion;
    header.streamCount = kStreams;
    header.streamDirectoryRva = directoryRva;
    header.timeDateStamp = uint32_t(::time(nullptr));
    out.writeAt(0, &header, sizeof header);
    out.writeAt(directoryRva, directory, sizeof directory);
    return out.ok;
}

}  // namespace crashdump
