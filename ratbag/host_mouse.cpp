#include "ratbag/host_mouse.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hxratbag {
namespace {

// The first version held the modes and the memory; the second adds the
// buttons' memory after them: a count, then five bytes a button.
const char kMagic[4] = {'T', 'R', 'B', '2'};
const char kFirstMagic[4] = {'T', 'R', 'B', '1'};
constexpr size_t kModeBytes = 1 + kMaxDpiStages * 3;
constexpr size_t kFixedSize = sizeof kMagic + kModeCount * kModeBytes + kMemorySize;
constexpr size_t kButtonBytes = 5;
constexpr size_t kMaxButtonsKept = size_t(kMaxProfiles) * kMaxButtons;

// Makes each missing folder of `path`, one level at a time.
void makeFolders(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/')
            ::mkdir(path.substr(0, at).c_str(), 0700);
    }
}

std::vector<uint8_t> encode(const HostMouse& mouse)
{
    std::vector<uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
    for (const HostMode& mode : mouse.modes) {
        bytes.push_back(mode.lift);
        for (const auto& color : mode.colors)
            bytes.insert(bytes.end(), color.begin(), color.end());
    }
    bytes.insert(bytes.end(), mouse.memory.begin(), mouse.memory.end());
    const size_t count = std::min(mouse.buttons.size(), kMaxButtonsKept);
    bytes.push_back(uint8_t(count & 0xff));
    bytes.push_back(uint8_t(count >> 8));
    size_t written = 0;
    for (const auto& [key, memory] : mouse.buttons) {
        if (written++ == count)
            break;
        bytes.insert(bytes.end(),
                     {key.first, key.second, uint8_t(memory.disabled), memory.slot, memory.repeat});
    }
    return bytes;
}

std::string plainName(const std::string& text)
{
    std::string name;
    for (char c : text)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    return name;
}

}  // namespace

std::string hostStoreFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/tesk/ratbag";
    std::string home;
    const char* given = std::getenv("HOME");
    if (given && given[0] == '/') {
        home = given;
    } else {
        // The account's own home, when it is there and the user's: never a
        // folder everyone shares, where another user could plant a record.
        struct passwd entry;
        struct passwd* found = nullptr;
        std::vector<char> text(16384);
        struct stat st;
        if (::getpwuid_r(::getuid(), &entry, text.data(), text.size(), &found) == 0 && found
            && found->pw_dir && found->pw_dir[0] == '/' && ::stat(found->pw_dir, &st) == 0
            && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            home = found->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.local/share/tesk/ratbag";
}

std::string hostMouseFile(const std::string& folder, const std::string& model,
                          const std::string& place)
{
    if (folder.empty())
        return std::string();
    // The model ("usb:046d:c08b:0") and the place ("usb-1-2") as a plain
    // file name.
    std::string name = plainName(model.empty() ? std::string("unknown") : model);
    if (!place.empty())
        name += "@" + plainName(place);
    return folder + "/" + name + ".mouse";
}

std::string modelFile(const std::string& folder, const std::string& model)
{
    if (folder.empty())
        return std::string();
    return folder + "/" + plainName(model.empty() ? std::string("unknown") : model) + ".mouse";
}

HostMouse loadHostMouse(const std::string& file)
{
    HostMouse mouse;
    if (file.empty())
        return mouse;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return mouse;
    struct stat st;
    const size_t largest = kFixedSize + 2 + kMaxButtonsKept * kButtonBytes;
    std::vector<uint8_t> bytes;
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) >= kFixedSize
                && size_t(st.st_size) <= largest;
    if (read) {
        bytes.resize(size_t(st.st_size));
        read = ::read(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    ::close(fd);
    const bool first = read && std::memcmp(bytes.data(), kFirstMagic, sizeof kMagic) == 0
                       && bytes.size() == kFixedSize;
    const bool second = read && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0
                        && bytes.size() >= kFixedSize + 2;
    if (!first && !second)
        return mouse;
    const uint8_t* p = bytes.data() + sizeof kMagic;
    for (HostMode& mode : mouse.modes) {
        mode.lift = *p++;
        for (auto& color : mode.colors)
            for (uint8_t& c : color)
                c = *p++;
    }
    std::memcpy(mouse.memory.data(), p, kMemorySize);
    p += kMemorySize;
    if (second) {
        const size_t count = size_t(p[0] | (p[1] << 8));
        p += 2;
        if (bytes.size() != kFixedSize + 2 + count * kButtonBytes)
            return HostMouse();
        for (size_t i = 0; i < count; ++i, p += kButtonBytes)
            mouse.buttons[{p[0], p[1]}] = ButtonMemory{p[2] != 0, p[3], p[4]};
    }
    return mouse;
}

bool saveHostMouse(const std::string& file, const HostMouse& mouse)
{
    if (file.empty())
        return true;  // the store is off: what the mouse needs lives until the program quits
    makeFolders(file.substr(0, file.rfind('/')));
    const std::string temporary = file + ".tmp";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const std::vector<uint8_t> bytes = encode(mouse);
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace hxratbag
