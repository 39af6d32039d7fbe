#pragma once
// The records of a minidump as the crash tools read them: little-endian,
// packed on 4-byte boundaries (64-bit fields may sit at offsets that are not
// multiples of 8). Every size and every offset the tools depend on is held by
// a static_assert, so a field added or moved stops the build instead of
// shifting the rest of a dump. Only what this writer fills is named; the rest
// is reserved space that stays zero.

#include <cstddef>
#include <cstdint>

namespace crashdump {

#pragma pack(push, 4)

// Where a block of the file is: its size and its offset (relative virtual
// address) from the start of the file.
struct LocationRecord
{
    uint32_t dataSize;
    uint32_t rva;
};
static_assert(sizeof(LocationRecord) == 8);

struct HeaderRecord
{
    uint32_t signature;
    uint32_t version;
    uint32_t streamCount;
    uint32_t streamDirectoryRva;
    uint32_t checksum;
    uint32_t timeDateStamp;
    uint64_t flags;
};
static_assert(sizeof(HeaderRecord) == 32);
static_assert(offsetof(HeaderRecord, streamDirectoryRva) == 12);
static_assert(offsetof(HeaderRecord, timeDateStamp) == 20);

struct DirectoryRecord
{
    uint32_t streamType;
    LocationRecord location;
};
static_assert(sizeof(DirectoryRecord) == 12);

struct SystemInfoRecord
{
    uint16_t processorArchitecture;
    uint16_t processorLevel;
    uint16_t processorRevision;
    uint8_t numberOfProcessors;
    uint8_t productType;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    uint32_t versionTextRva;
    uint16_t suiteMask;
    uint16_t reserved;
    uint8_t cpuInformation[24];
};
static_assert(sizeof(SystemInfoRecord) == 56);
static_assert(offsetof(SystemInfoRecord, numberOfProcessors) == 6);
static_assert(offsetof(SystemInfoRecord, platformId) == 20);
static_assert(offsetof(SystemInfoRecord, versionTextRva) == 24);

// The crashing thread, what stopped it (the signal in the code, the signal's
// own code in the flags) and where its registers are.
struct ExceptionRecord
{
    uint32_t threadId;
    uint32_t alignment;
    uint32_t exceptionCode;
    uint32_t exceptionFlags;
    uint64_t nestedRecord;
    uint64_t exceptionAddress;
    uint32_t numberOfParameters;
    uint32_t parameterAlignment;
    uint64_t parameters[15];
    LocationRecord threadContext;
};
static_assert(sizeof(ExceptionRecord) == 168);
static_assert(offsetof(ExceptionRecord, exceptionCode) == 8);
static_assert(offsetof(ExceptionRecord, exceptionFlags) == 12);
static_assert(offsetof(ExceptionRecord, exceptionAddress) == 24);
static_assert(offsetof(ExceptionRecord, threadContext) == 160);

// A copy of process memory: the address it was at and where it is in the file.
struct MemoryRecord
{
    uint64_t startOfMemoryRange;
    LocationRecord memory;
};
static_assert(sizeof(MemoryRecord) == 16);

struct ThreadRecord
{
    uint32_t threadId;
    uint32_t suspendCount;
    uint32_t priorityClass;
    uint32_t priority;
    uint64_t threadEnvironmentBlock;
    MemoryRecord stack;
    LocationRecord threadContext;
};
static_assert(sizeof(ThreadRecord) == 48);
static_assert(offsetof(ThreadRecord, stack) == 24);
static_assert(offsetof(ThreadRecord, threadContext) == 40);

// This writer lists one thread and one block of memory: the crashing
// thread and its stack.
struct OneThreadListRecord
{
    uint32_t count;
    ThreadRecord thread;
};
static_assert(sizeof(OneThreadListRecord) == 4 + 48);

struct OneMemoryListRecord
{
    uint32_t count;
    MemoryRecord range;
};
static_assert(sizeof(OneMemoryListRecord) == 4 + 16);

// A module list is a 32-bit count followed by this many records.
struct ModuleRecord
{
    uint64_t baseOfImage;
    uint32_t sizeOfImage;
    uint32_t checksum;
    uint32_t timeDateStamp;
    uint32_t moduleNameRva;
    uint32_t versionInfo[13];
    LocationRecord codeViewRecord;
    LocationRecord miscRecord;
    uint64_t reserved0;
    uint64_t reserved1;
};
static_assert(sizeof(ModuleRecord) == 108);
static_assert(offsetof(ModuleRecord, moduleNameRva) == 20);
static_assert(offsetof(ModuleRecord, codeViewRecord) == 76);

struct MiscInfoRecord
{
    uint32_t sizeOfInfo;
    uint32_t flags;
    uint32_t processId;
    uint32_t processCreateTime;
    uint32_t processUserTime;
    uint32_t processKernelTime;
};
static_assert(sizeof(MiscInfoRecord) == 24);

#pragma pack(pop)

// The x86-64 register context. Naturally aligned: its 16-byte register
// blocks start on 16-byte offsets in the file's layout as well.
struct Amd64ContextRecord
{
    uint64_t parameterHome[6];
    uint32_t contextFlags;
    uint32_t mxCsr;
    uint16_t segCs, segDs, segEs, segFs, segGs, segSs;
    uint32_t eFlags;
    uint64_t debugRegisters[6];
    uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip;
    uint8_t floatingPointSave[512];
    uint8_t vectorRegisters[26 * 16];
    uint64_t vectorControl;
    uint64_t debugControl;
    uint64_t lastBranchToRip;
    uint64_t lastBranchFromRip;
    uint64_t lastExceptionToRip;
    uint64_t lastExceptionFromRip;
};
static_assert(sizeof(Amd64ContextRecord) == 1232);
static_assert(offsetof(Amd64ContextRecord, contextFlags) == 48);
static_assert(offsetof(Amd64ContextRecord, segCs) == 56);
static_assert(offsetof(Amd64ContextRecord, segFs) == 62);
static_assert(offsetof(Amd64ContextRecord, segGs) == 64);
static_assert(offsetof(Amd64ContextRecord, eFlags) == 68);
static_assert(offsetof(Amd64ContextRecord, rax) == 120);
static_assert(offsetof(Amd64ContextRecord, rip) == 248);
static_assert(offsetof(Amd64ContextRecord, floatingPointSave) == 256);

}  // namespace crashdump
